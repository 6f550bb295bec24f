// Every report procedure the menus and the command line can run by name: the
// sixteen list reports (Reports menu order), then the seven label layouts
// (Labels menu order), each with its menu text for the current captions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/report_style.h"
#include "reports/run_loop.h"

namespace gl::reports {

struct ReportProcedure {
    std::string name;      // "JUSTARTISTREPORT"
    std::string menuText;  // "Print Sorted by Artist - Short Report"
};

std::vector<ReportProcedure> reportProcedures(const Captions& captions);

// The variant of a list report or label layout; nothing for an unknown name.
std::optional<ReportVariant> reportVariant(std::string_view name, const Captions& captions);

// Runs the named procedure with the current captions; false (and nothing
// run) for an unknown name.
bool runReportProcedure(ReportContext& context, std::string_view name);

}  // namespace gl::reports
