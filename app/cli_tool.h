// The command-line tool inside the grooveledger program:
//   grooveledger export CATALOGUE [--to FILE] [--force]
//   grooveledger import FILE [--to CATALOGUE] [--force]
//   grooveledger check CATALOGUE [--repair]
//   grooveledger backup CATALOGUE [--to DIR]
//   grooveledger list CATALOGUE [--key KEYNAME] [--all]
//   grooveledger --help | --version, and --help after each command.
// Export and import are TOCSV and FROMCSV with the dialog's choice taken from
// the command line and console forms of their windows. Exit status: 0 done,
// 1 failed or refused (check: the catalogue is not sound), 2 a usage error
// (check: the catalogue cannot be read).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace gl::os {
class FaultPlan;
}

namespace gl::app {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct CliStreams {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    bool showProgress = false;        // redraw a record count on `err` during conversions
    os::FaultPlan* faults = nullptr;  // failures injected into the conversions' files (tests)
};

// Runs the command in `args` (the arguments after the program name, at
// least one) and returns the exit status.
int runCommandLine(const std::vector<std::string>& args, const CliStreams& streams);

// The usage text for the whole program.
void printUsage(std::FILE* to);

}  // namespace gl::app
