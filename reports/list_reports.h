// The sixteen sorted list reports of the Reports menu: thirteen short
// reports (one or two rows per album, sorted by one field and listing the
// albums that have a value in it), the title list, the all-fields report and
// the notes report. Each is described by one row of a table (procedure name,
// menu caption slot, key, filter and the places of its controls) from which
// one builder makes the report variant with the current captions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/report_style.h"
#include "reports/run_loop.h"

namespace gl::reports {

// Procedure names in Reports menu order.
const std::vector<std::string>& listReportNames();

// The variant of a list report with the given captions; nothing for a name
// that is not a list report.
std::optional<ReportVariant> listReportVariant(std::string_view procedure, const Captions& captions);

// The Reports menu text of a list report with the given captions ("Print
// Sorted by Artist - Short Report"); empty for an unknown name.
std::string listReportMenuText(std::string_view procedure, const Captions& captions);

}  // namespace gl::reports
