// Report layouts: the page area, bands and band controls of a printed report,
// all positioned in thousandths of an inch (mils). A layout is plain data; the
// report engine (report_engine.h) places its bands on pages and the page image
// (report_page.h) draws the result on any device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gl::platform {

// A width or height left to the printed text (or, for a band, to its controls).
inline constexpr int kAutoSize = -1;

// Letter paper, the sheet every layout assumes.
inline constexpr int kLetterWidthMils = 8500;
inline constexpr int kLetterHeightMils = 11000;

struct MilRect {
    int x = 0;
    int y = 0;
    int width = kAutoSize;
    int height = kAutoSize;
};

struct ReportColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const ReportColour&, const ReportColour&) = default;
};

enum class Orientation { Portrait, Landscape };
enum class Align { Left, Right, Center };

struct ReportFont {
    std::string face = "Arial";
    int points = 9;
    int weight = 400;  // 400 regular, 700 bold
    bool italic = false;
    ReportColour color{};
    friend bool operator==(const ReportFont&, const ReportFont&) = default;
};

enum class BandControlKind {
    Text,           // constant text
    Field,          // a field value shown through a picture
    Line,           // from (x, y) to (x + width, y + height)
    Box,            // outline and optional fill
    MultiLineText,  // wraps to its width and grows downward with its band
    PageNumber,     // the number of the page being laid out
    Sum,            // running sum of a numeric field over the prints of one band
};

struct ReportControl {
    BandControlKind kind = BandControlKind::Text;
    MilRect rect;
    ReportFont font;
    Align align = Align::Left;
    std::string text;                  // Text; MultiLineText when it has no field
    std::string field;                 // Field, MultiLineText, Sum: the value's name, e.g. "MOV:TITLE"
    std::string picture;               // Field, Sum, PageNumber: display picture ("s45", "N$9.2B", "d2")
    int sumBand = 0;                   // Sum: printing this detail band adds the field to the sum
    ReportColour lineColor{};          // Line, Box outline
    int lineWidth = 10;                // Line, Box outline, in mils
    std::optional<ReportColour> fill;  // Box

    static ReportControl constant(MilRect rect, std::string text, ReportFont font, Align align = Align::Left);
    static ReportControl fieldText(MilRect rect, std::string field, std::string picture, ReportFont font,
                                   Align align = Align::Left);
    static ReportControl line(MilRect rect, ReportColour color = {});
    static ReportControl box(MilRect rect, ReportColour outline, std::optional<ReportColour> fill);
    static ReportControl multiLine(MilRect rect, std::string field, ReportFont font);
    static ReportControl pageNumber(MilRect rect, ReportFont font, Align align = Align::Right);
    static ReportControl sum(MilRect rect, std::string field, int sumBand, std::string picture, ReportFont font,
                             Align align = Align::Right);
};

// A band: for a header or footer, rect.x/y is its place on the page; for a
// detail band only the size counts (width kAutoSize = the detail area's width,
// height kAutoSize = as tall as its controls). A detail band's contents start
// offsetX/offsetY inside its cell, and the cell is larger by the offset.
struct Band {
    int number = 0;
    MilRect rect;
    int offsetX = 0;
    int offsetY = 0;
    std::vector<ReportControl> controls;
};

struct ReportLayout {
    Orientation orientation = Orientation::Portrait;
    MilRect detailArea{1000, 1000, 6500, 9000};
    std::optional<Band> header;
    std::optional<Band> footer;
    std::vector<Band> details;
    // What a band taller than the rest of a page repeats at the top of each
    // further page it continues on, followed by " (continued)": the album's
    // title, in its place in the band. Nothing: the band just continues.
    std::optional<ReportControl> continuedTitle;

    // Paper size in mils for the orientation (letter).
    int paperWidth() const { return orientation == Orientation::Portrait ? kLetterWidthMils : kLetterHeightMils; }
    int paperHeight() const { return orientation == Orientation::Portrait ? kLetterHeightMils : kLetterWidthMils; }
};

}  // namespace gl::platform
