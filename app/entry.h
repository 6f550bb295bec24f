// Program entry: decides from the command line whether to run a command-line
// tool or the desktop program, and returns the process exit status.
#pragma once

#include <string>
#include <vector>

namespace gl::app {

// What a command line (the arguments after the program name) asks for.
struct ProgramRequest {
    enum class Kind {
        Desktop,      // no arguments, or one catalogue named alone (as a file manager starts it)
        Screenshot,   // "screenshot ..."
        Report,       // "report ..."
        CommandLine,  // any other first word: a command-line tool (or its usage)
    };
    Kind kind = Kind::Desktop;
    std::string catalogue;           // Desktop: the catalogue named; empty: the last one
    std::vector<std::string> words;  // Screenshot, Report: the words after the first; CommandLine: all
};

ProgramRequest parseProgramRequest(const std::vector<std::string>& arguments);

int runProgram(int argc, char** argv);

}  // namespace gl::app
