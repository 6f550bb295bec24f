// Program entry: decides from the command line whether to run a command-line
// tool or the desktop program, and returns the process exit status.
#pragma once

namespace gl::app {

int runProgram(int argc, char** argv);

}  // namespace gl::app
