#include "app/entry.h"

#include <cstdio>
#include <cstring>

#include "app/version.h"

namespace gl::app {

int runProgram(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-v") == 0)) {
        std::printf("grooveledger %s\n", kVersion);
        return 0;
    }
    std::fprintf(stderr, "usage: grooveledger --version\n");
    return 2;
}

}  // namespace gl::app
