#include "app/entry.h"

#include <string>
#include <unistd.h>
#include <vector>

#include "app/cli_tool.h"

namespace gl::app {

int runProgram(int argc, char** argv) {
    // Without arguments the desktop program is to start; until it exists the
    // usage is shown.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CliStreams streams{stdout, stderr, ::isatty(STDERR_FILENO) == 1};
    return runCommandLine(args, streams);
}

}  // namespace gl::app
