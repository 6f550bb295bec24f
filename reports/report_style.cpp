/*
 * Small builders that turn the reports' shared look into platform fonts, controls and bands, and
 * caption slots into trimmed text; they keep no state, so layouts can call them in any order.
 */
#include "reports/report_style.h"

namespace gl::reports {

platform::ReportFont arial(int points, FontStyle style) {
    platform::ReportFont font;
    font.face = "Arial";
    font.points = points;
    font.weight = style.bold ? 700 : 400;
    font.italic = style.italic;
    font.color = style.colour;
    return font;
}

std::string menuCaption(const Captions& captions, int slot) {
    // The slot is the array index itself, with no offset, so it must lie between 0 and
    // kCaptionCount.
    std::string text = captions[static_cast<std::size_t>(slot)];
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string printedCaption(const Captions& captions, int slot) {
    std::string text = captions[static_cast<std::size_t>(slot)];
    // Cut before trimming, since the cut can leave a new trailing blank: "Recorded by" cut to 9 is
    // "Recorded ", which then prints as "Recorded".
    if (text.size() > catalog::captionWidth(slot)) text.resize(catalog::captionWidth(slot));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string albumField(const char* field) { return std::string("MOV:") + field; }

platform::ReportControl bandTopLine() { return platform::ReportControl::line({10, 10, 5979, 0}, kBlack); }

platform::Band pageFooter(platform::MilRect at, int numberPoints, int numberY) {
    platform::Band footer;
    footer.rect = at;
    footer.controls.push_back(
        platform::ReportControl::constant({5177, 21, platform::kAutoSize, platform::kAutoSize}, "Page #", arial(8)));
    footer.controls.push_back(platform::ReportControl::pageNumber({5552, numberY, 375, 208}, arial(numberPoints)));
    return footer;
}

}  // namespace gl::reports
