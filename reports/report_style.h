// Building blocks shared by the report and label layouts: the fonts, colours
// and controls they are written with, and the captions they print.
#pragma once

#include <array>
#include <string>

#include "catalog/program_state.h"
#include "platform/report_layout.h"

namespace gl::reports {

// The current field captions, slots 1 to 18 (FIELD1 ... FIELD18).
using Captions = std::array<std::string, catalog::kCaptionCount + 1>;

inline constexpr platform::ReportColour kReportTitleColour{128, 0, 0};
inline constexpr platform::ReportColour kCaptionBoxFill{255, 255, 128};
inline constexpr platform::ReportColour kBlack{0, 0, 0};

struct FontStyle {
    bool bold = false;
    bool italic = false;
    platform::ReportColour colour{};
};
inline constexpr FontStyle kRegular{};
inline constexpr FontStyle kBold{true, false, {}};
inline constexpr FontStyle kItalic{false, true, {}};
inline constexpr FontStyle kBoldItalic{true, true, {}};

platform::ReportFont arial(int points, FontStyle style = kRegular);

// Money as the reports print it: a dollar sign, thousands grouped, two
// decimals, blank when zero, a minus sign in front of the dollar sign. An
// album's value or price (at most 99,999.99 either way) always fits its 11
// positions, so every row groups the same way; a total has room for the sum
// of 2^31 albums of the highest value, the most a catalogue can number.
inline constexpr const char* kMoneyPicture = "N$11.2B";
inline constexpr const char* kMoneyTotalPicture = "N$24.2B";

// A caption as reports print it: cut to its picture, "s15" for slot 10 and
// "s9" for the others, trailing blanks removed.
std::string printedCaption(const Captions& captions, int slot);
// A caption with trailing blanks removed, as menu texts use it.
std::string menuCaption(const Captions& captions, int slot);

// "MOV:" + field.
std::string albumField(const char* field);

// The thin black line along the top of a detail band.
platform::ReportControl bandTopLine();

// The page footer: "Page #" and the page number right-aligned.
platform::Band pageFooter(platform::MilRect at, int numberPoints, int numberY);

}  // namespace gl::reports
