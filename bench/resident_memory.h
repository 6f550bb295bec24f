// The resident memory of this process, now and at its highest, read from
// /proc, for benchmarks that follow memory while they run.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace gl::bench {

// The kilobytes of the /proc/self/status line that starts with `field`.
inline long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
    }
    return 0;
}

inline long residentKilobytes() { return statusKilobytes("VmRSS:"); }
// The highest resident size the process has had.
inline long peakResidentKilobytes() { return statusKilobytes("VmHWM:"); }

}  // namespace gl::bench
