// The resident memory of this process now, read from /proc, for benchmarks
// that follow memory while they run.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace gl::bench {

inline long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

}  // namespace gl::bench
