// The report command of the command-line tool:
//   grooveledger report NAME CATALOGUE --pdf OUT.pdf [--pages FROM-TO] [--settings INI]
//   grooveledger report --list [--settings INI]
// runs one of the list reports or label layouts by its procedure name
// (JUSTARTISTREPORT, AVERY5160, ...) without any window and writes the pages
// it keeps to a PDF file, with the field captions of the given settings file
// or of the usual one. --list prints every name with its menu text.
// Exit status: 0 written, 1 nothing written (no album passes the report's
// filter, no page in the range, the catalogue or the PDF file failed), 2 a
// usage error.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace gl::app {

// args are the arguments after the word "report". Needs a Qt application
// object (pages are drawn with Qt's fonts).
int runReportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// The program entry's form: makes a window-less Qt application for the run
// and writes to the standard streams.
int runReportProgram(int argc, char** argv, const std::vector<std::string>& args);

}  // namespace gl::app
