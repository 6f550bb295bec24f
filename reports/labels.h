// The seven label and card layouts of the Labels menu: one album per label
// (title, artist and location or length), in title order, placed side by
// side across the sheet and row by row down it. Each layout is one row of a
// table; one builder makes its report variant.
//
// The sheets' label areas reach further down than letter paper; a row that
// would end below the paper's bottom edge starts the next sheet instead, so
// every album lands on a label that is really there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/run_loop.h"

namespace gl::reports {

// Procedure names in Labels menu order (the cassette first).
const std::vector<std::string>& labelLayoutNames();

// The variant of a label layout; nothing for a name that is not one.
std::optional<ReportVariant> labelLayoutVariant(std::string_view procedure);

// Its Labels menu text ("Print Address Labels (1" x 2.63")"); empty for an unknown name.
std::string labelLayoutMenuText(std::string_view procedure);

}  // namespace gl::reports
