// print_demo: lays out the demonstration report and prints it on the default
// printer, or writes it to a PDF file (see platform/report_demo.h for the
// options). Used by the end-to-end printer test.
#include <QApplication>
#include <cstdlib>
#include <iostream>

#include "platform/widgets/report_demo.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no window is shown
    QApplication app(argc, argv);
    return gl::platform::runPrintDemo(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
