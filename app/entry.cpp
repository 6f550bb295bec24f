/*
 * Sorts a command line into one of four kinds and runs the matching part of the program.
 * parseProgramRequest only looks at the words and starts nothing, and runProgram acts on its
 * answer. The status of whichever part ran becomes the process exit status.
 */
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

// Judges by the name alone, not by whether the file exists. Case is ignored, so Jazz.GRV counts,
// while a bare .grv is too short and a leading dash marks an option.
bool isCatalogueName(const std::string& argument) {
    if (argument.size() <= 4 || argument.front() == '-') return false;
    std::string extension = argument.substr(argument.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".grv";
}

}  // namespace

ProgramRequest parseProgramRequest(const std::vector<std::string>& arguments) {
    using Kind = ProgramRequest::Kind;
    // This test must come first, since the lines below take the first word and the range after it.
    // A catalogue followed by more words is not a desktop start: it falls through to CommandLine
    // with all its words.
    if (arguments.empty()) return {Kind::Desktop, {}, {}};
    if (arguments.size() == 1 && isCatalogueName(arguments.front())) return {Kind::Desktop, arguments.front(), {}};
    const std::vector<std::string> after(arguments.begin() + 1, arguments.end());
    if (arguments.front() == "report") return {Kind::Report, {}, after};
    if (arguments.front() == "screenshot") return {Kind::Screenshot, {}, after};
    return {Kind::CommandLine, {}, arguments};
}

int runProgram(int argc, char** argv) {
    // argc may be 0, and then the range is empty instead of starting past its end.
    const ProgramRequest request =
        parseProgramRequest(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    switch (request.kind) {
    case ProgramRequest::Kind::Desktop: return runDesktop(argc, argv, request.catalogue);
    case ProgramRequest::Kind::Report: return runReportProgram(argc, argv, request.words);
    case ProgramRequest::Kind::Screenshot: return runScreenshots(argc, argv, request.words);
    case ProgramRequest::Kind::CommandLine: break;
    }
    // The running record count is shown only if stderr is a terminal, which keeps it out of
    // redirected logs.
    const CliStreams streams{stdout, stderr, ::isatty(STDERR_FILENO) == 1};
    return runCommandLine(request.words, streams);
}

}  // namespace gl::app
