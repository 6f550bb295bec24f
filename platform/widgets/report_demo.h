// A small demonstration report, with made-up albums: a header with a title
// and column captions, one detail band per album, a footer with the page
// number on every page and a totals band with running sums. It exercises
// every kind of band control and serves the print command-line tool, the
// end-to-end printer test and the benchmark.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/report_engine.h"

namespace gl::platform {

ReportLayout demoReportLayout();

// Lays out the given number of demo albums and the totals band, and ends the
// last page. false (with report.lastError()) when a page could not be kept.
bool layOutDemoReport(Report& report, int albums);

// The print-demo command line:
//   [--albums N] [--from N --to M] [--pdf FILE | --keep-images-pdf FILE] [--job NAME]
// With --pdf the pages go straight into a PDF file; otherwise they are kept
// as page images and printed on the default printer (or, with
// --keep-images-pdf, replayed into a PDF file). Needs a QGuiApplication.
// Returns the process exit status: 0 done, 1 failed, 2 bad arguments.
int runPrintDemo(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace gl::platform
