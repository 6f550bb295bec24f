// The print options that report procedures share with the windows that set
// them: the page range answer, the custom report's ticks, sort choice and
// range, and whether its options window was cancelled. They start at 0 or
// blank and live until the program ends; nothing here is saved.
#pragma once

#include <cstdint>
#include <string>

namespace gl::reports {

// What the page range window (ui/page_range_window.h) answers.
struct PageRangeAnswer {
    std::uint8_t PRINTOK = 0;         // 1 = confirmed with Print, 0 = cancelled
    std::int32_t PRINTPROPFROM = -1;  // -1 with PRINTPROPTO -1: every page
    std::int32_t PRINTPROPTO = -1;
};

struct ReportOptions {
    PageRangeAnswer pages;  // PRINTOK, PRINTPROPFROM, PRINTPROPTO

    // Custom report: one tick per printable item.
    std::uint8_t PRINTTITLE = 0;
    std::uint8_t PRINTSTAR1 = 0;  // artist
    std::uint8_t PRINTSTAR2 = 0;  // location
    std::uint8_t PRINTSTAR3 = 0;  // media
    std::uint8_t PRINTCATEGORY = 0;
    std::uint8_t PRINTREVIEW = 0;    // rating
    std::uint8_t PRINTRATING = 0;    // lent to
    std::uint8_t PRINTLOCATION = 0;  // label
    std::uint8_t PRINTDIRECTOR = 0;  // condition
    std::uint8_t PRINTPRODUCER = 0;
    std::uint8_t PRINTLENGTH = 0;
    std::uint8_t PRINTVALUE = 0;
    std::uint8_t PRINTDATE = 0;       // copyright date
    std::uint8_t PRINTCONDITION = 0;  // engineer
    std::uint8_t PRINTCUSTOM1 = 0;
    std::uint8_t PRINTCUSTOM2 = 0;
    std::uint8_t PRINTBIGREVIEW = 0;  // notes
    std::uint8_t PRINTCAST = 0;       // songs

    std::string CUSTOMKEY;  // STRING(40): the caption chosen under "Sort By:"
    std::string RANGELOW;   // STRING(100)
    std::string RANGEHIGH;  // STRING(100)
    std::uint8_t CANCELPRINT = 0;
};

inline constexpr std::size_t kCustomKeyWidth = 40;
inline constexpr std::size_t kRangeWidth = 100;

}  // namespace gl::reports
