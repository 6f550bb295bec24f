// Bytes this process has passed through read and write calls so far (the
// rchar and wchar lines of /proc/self/io), for benchmarks that compare how
// much a store writes for the data it keeps.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace gl::bench {

struct ProcessIo {
    std::uint64_t read = 0;
    std::uint64_t written = 0;
};

inline ProcessIo processIo() {
    std::ifstream io("/proc/self/io");
    ProcessIo counts;
    std::string line;
    while (std::getline(io, line)) {
        if (line.rfind("rchar:", 0) == 0) counts.read = std::strtoull(line.c_str() + 6, nullptr, 10);
        if (line.rfind("wchar:", 0) == 0) counts.written = std::strtoull(line.c_str() + 6, nullptr, 10);
    }
    return counts;
}

}  // namespace gl::bench
