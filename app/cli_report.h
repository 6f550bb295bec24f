// The report command of the command-line tool:
//   grooveledger report NAME CATALOGUE --pdf OUT.pdf [--pages FROM-TO] [--settings INI] [--force]
//   grooveledger report CUSTOMREPORT2 CATALOGUE --pdf OUT.pdf --fields F1,F2,... [--sort FIELD]
//                       [--range LOW..HIGH] [--pages FROM-TO] [--settings INI] [--force]
//   grooveledger report --list [--settings INI]
// runs one of the list reports or label layouts by its procedure name
// (JUSTARTISTREPORT, AVERY5160, ...), or the custom report with the fields,
// sort field and range named by their captions, without any window and
// writes the pages it keeps to a PDF file, with the field captions of the
// given settings file or of the usual one. Albums the main window would
// purge when it opens the catalogue (superseded versions, discarded entries,
// albums with a blank title) are left out. --list prints every name with its
// menu text.
// Exit status: 0 written, 1 nothing written (no album passes the report's
// filter, no page in the range, the target exists and --force was not
// given, the catalogue could not be read to its end, the PDF file could not
// be written); then no file is left behind. 2 a usage error.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace gl::os {
class FaultPlan;
}

namespace gl::app {

// args are the arguments after the word "report". Needs a Qt application
// object (pages are drawn with Qt's fonts). faults: failures injected into
// the files the run reads and writes (tests).
int runReportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
                     os::FaultPlan* faults = nullptr);

// The program entry's form: makes a window-less Qt application for the run
// and writes to the standard streams.
int runReportProgram(int argc, char** argv, const std::vector<std::string>& args);

}  // namespace gl::app
