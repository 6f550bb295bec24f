#include "app/entry.h"

#include <cctype>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/cli_report.h"
#include "app/cli_tool.h"
#include "app/desktop_start.h"

namespace gl::app {

namespace {

bool isCatalogueName(const std::string& argument) {
    if (argument.size() <= 4 || argument.front() == '-') return false;
    std::string extension = argument.substr(argument.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".grv";
}

}  // namespace

int runProgram(int argc, char** argv) {
    // Without arguments the desktop program starts; "screenshot" renders a
    // window offscreen; every other first word is a command-line tool.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.empty()) return runDesktop(argc, argv, {});
    // A catalogue named alone (as a file manager starts the program): the
    // desktop program opens it.
    if (args.size() == 1 && isCatalogueName(args.front())) return runDesktop(argc, argv, args.front());
    if (args.front() == "report") return runReportProgram(argc, argv, std::vector<std::string>(args.begin() + 1, args.end()));
    if (args.front() == "screenshot") return runScreenshots(argc, argv, std::vector<std::string>(args.begin() + 1, args.end()));
    const CliStreams streams{stdout, stderr, ::isatty(STDERR_FILENO) == 1};
    return runCommandLine(args, streams);
}

}  // namespace gl::app
