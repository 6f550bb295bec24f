// Every list report, label layout and the custom report with albums at their
// longest: every field full of wide and accented capitals, values at their
// most negative, notes and songs of many lines with words wider than a line.
// On every page nothing is drawn off the paper, below the detail area or over
// another text (the footer's included), every text fits the control that
// holds it, a label's text stays on its label, and no character of the notes
// and songs is lost.
#include <gtest/gtest.h>

#include <QRect>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/report_text.h"
#include "reports/custom_report.h"
#include "reports/labels.h"
#include "reports/list_reports.h"
#include "reports/report_procedures.h"
#include "tests/reports/report_fixture.h"

namespace gl::reports {
namespace {

Captions defaultCaptions() {
    return {"",          "Title",   "Category",  "Artist",         "Location", "Media",    "Rating",
            "Length",    "Value",   "Label",     "CopyRight Date", "Engineer", "Producer", "Condition",
            "Buy Price", "Lent to", "Lend Date", "Custom1",        "Custom2"};
}

// Wide and accented capitals of the code page: W, Æ, É, Ö, M, Ñ.
std::string widest(std::size_t length, char first) {
    static const char kWide[] = {'W', '\xC6', '\xC9', '\xD6', 'M', '\xD1'};
    std::string text(1, first);
    while (text.size() < length) text += kWide[text.size() % sizeof kWide];
    return text;
}

// Lines of words, some wider than any line, with blank lines between.
std::string longLines(const char* word, std::size_t length) {
    std::string text;
    for (int line = 0; text.size() < length; ++line) {
        if (line % 7 == 3) {
            text += "\r\n";
            continue;
        }
        text +=
            std::to_string(line) + " " + word + " " + std::string(line % 5 == 0 ? 90 : 6, '\xC9') + " " + word + "\r\n";
    }
    text.resize(length);
    return text;
}

template <std::size_t N>
void fill(catalog::Text<N>& field, char first) {
    field.set(widest(N, first));
}

// The ink of a text step: its measured width placed by its alignment, one
// line high. Blanks at its end leave no ink.
QRect inkOf(const platform::PageStep& step, platform::ReportFonts& fonts) {
    const platform::ReportTextMetrics& metrics = fonts.metrics(step.font);
    QStringView text(step.text);
    while (!text.isEmpty() && text.back() == QLatin1Char(' ')) text.chop(1);
    const int width = static_cast<int>(std::ceil(metrics.width(step.text)));
    const int inked = static_cast<int>(std::ceil(metrics.width(text)));
    int left = step.rect.x();
    if (step.align == platform::Align::Right) left = step.rect.right() + 1 - width;
    if (step.align == platform::Align::Center) left = step.rect.x() + (step.rect.width() - width) / 2;
    return QRect(left, step.rect.y(), inked, metrics.lineHeight());
}

// What a line or box covers with its pen.
QRect inkOfGraphic(const platform::PageStep& step) {
    const int half = step.penWidth / 2;
    return QRect(step.rect.topLeft(), step.rect.size() + QSize(1, 1)).adjusted(-half, -half, half, half);
}

std::string withoutBlanks(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\r' && c != '\n') out += c;
    return out;
}

class OnPaperTest : public testing::ReportFixture {
protected:
    OnPaperTest() {
        captions = defaultCaptions();
        for (const char first : {'A', 'B', 'C'}) {
            catalog::AlbumRecord& r = stored(add(widest(100, first), widest(80, first)));
            fill(r.CATEGORY, first);
            fill(r.LOCATION, first);
            fill(r.LENGTH, first);
            fill(r.MEDIA, first);
            fill(r.LABEL, first);
            fill(r.COPYDATE, first);
            fill(r.ENGINEER, first);
            fill(r.CUSTOM1, first);
            fill(r.PRODUCER, first);
            fill(r.CUSTOM2, first);
            fill(r.CONDITION, first);
            fill(r.LENTTO, first);
            fill(r.RATING, first);
            r.LENDDATE.set("80000");
            r.VALUE.setHundredths(-9999999);
            r.BUYPRICE.setHundredths(-9999999);
            r.CONTENTS.set(longLines("note\xE9", 3000));
            r.SONGS.set(longLines("song\xF6", 5000));
            r.BUILDKEYS();
        }
    }

    // Checks every previewed page of the run of variant; `label` when its
    // detail band is a label of fixed size.
    void checkPages(const ReportVariant& variant, bool label) {
        const platform::ReportLayout& layout = variant.layout;
        ASSERT_FALSE(host.previewed.empty());
        const QRect paper(0, 0, layout.paperWidth(), layout.paperHeight());
        const int areaBottom = std::min(layout.detailArea.y + layout.detailArea.height, paper.bottom() + 1);
        const int footerTop = layout.footer ? layout.footer->rect.y : paper.bottom() + 1;
        for (const platform::PageImage& page : host.previewed) {
            SCOPED_TRACE("page " + std::to_string(page.number()));
            std::vector<std::pair<QRect, std::string>> inks;
            for (const platform::PageStep& step : page.steps()) {
                const bool text = step.kind == platform::PageStep::Kind::Text;
                const QRect ink = text ? inkOf(step, fonts) : inkOfGraphic(step);
                const std::string what = text ? platform::toCodePage(step.text) : std::string("a line or box");
                EXPECT_TRUE(paper.contains(ink)) << what << " off the paper";
                const bool inDetail = step.rect.y() >= layout.detailArea.y && step.rect.y() < footerTop;
                if (inDetail) {
                    EXPECT_LE(ink.bottom() + 1, areaBottom) << what << " below the detail area";
                }
                if (text && !step.text.isEmpty()) {
                    EXPECT_GE(ink.left(), step.rect.left()) << what << " wider than its control";
                    EXPECT_LE(ink.right(), step.rect.right()) << what << " wider than its control";
                    inks.emplace_back(ink, what);
                }
                if (label && text) checkOnItsLabel(layout, step, ink, what);
            }
            for (std::size_t a = 0; a < inks.size(); ++a)
                for (std::size_t b = a + 1; b < inks.size(); ++b)
                    EXPECT_FALSE(inks[a].first.intersects(inks[b].first))
                        << inks[a].second << " and " << inks[b].second << " overprint";
        }
    }

    // A label's text stays inside the label it belongs to.
    static void checkOnItsLabel(const platform::ReportLayout& layout, const platform::PageStep& step, const QRect& ink,
                                const std::string& what) {
        const platform::Band& band = layout.details.front();
        const int cellWidth = band.rect.width + band.offsetX;
        const int cellHeight = band.rect.height;
        const int column = (step.rect.x() - layout.detailArea.x) / cellWidth;
        const int row = (step.rect.y() - layout.detailArea.y) / cellHeight;
        const QRect cell(layout.detailArea.x + column * cellWidth, layout.detailArea.y + row * cellHeight, cellWidth,
                         cellHeight);
        EXPECT_TRUE(cell.contains(ink)) << what << " leaves its label";
    }

    // Every character of the albums' notes and songs is in the detail area
    // of some page, in order (the continued titles between them left out).
    void checkNotesAndSongsWhole(const platform::ReportLayout& layout, bool songs = true) {
        const int footerTop = layout.footer ? layout.footer->rect.y : layout.paperHeight();
        std::string printed;
        for (const platform::PageImage& page : host.previewed)
            for (const platform::PageStep& step : page.steps())
                if (step.kind == platform::PageStep::Kind::Text && step.rect.y() >= layout.detailArea.y &&
                    step.rect.y() < footerTop && !step.text.endsWith(" (continued)"))
                    printed += withoutBlanks(platform::toCodePage(step.text));
        std::size_t at = 0;
        for (std::size_t k = 1; k < catalogue.records.size(); ++k) {
            std::vector<std::string> wholes{withoutBlanks(stored(std::int32_t(k + 1)).CONTENTS.str())};
            if (songs) wholes.push_back(withoutBlanks(stored(std::int32_t(k + 1)).SONGS.str()));
            for (const std::string& whole : wholes) {
                const std::size_t found = printed.find(whole, at);
                EXPECT_NE(found, std::string::npos) << "notes or songs of album " << k << " not printed whole";
                if (found != std::string::npos) at = found + whole.size();
            }
        }
    }

    Captions captions;
    platform::ReportFonts fonts;
};

TEST_F(OnPaperTest, EveryListReportAndLabelLayout) {
    for (const ReportProcedure& procedure : reportProcedures(captions)) {
        SCOPED_TRACE(procedure.name);
        const std::optional<ReportVariant> variant = reportVariant(procedure.name, captions);
        ASSERT_TRUE(variant.has_value());
        host.previewed.clear();
        run(*variant);
        const bool label = labelLayoutVariant(procedure.name).has_value();
        checkPages(*variant, label);
        if (procedure.name == "TITLEREPORT") checkNotesAndSongsWhole(variant->layout);
        if (procedure.name == "TITLEREVIEWREPORT") checkNotesAndSongsWhole(variant->layout, false);
    }
}

TEST_F(OnPaperTest, CustomReportWithEveryItem) {
    for (const char* item :
         {"Title", "Category", "Artist", "Location", "Media", "Rating", "Length", "Value", "Label", "CopyRight Date",
          "Engineer", "Producer", "Condition", "Lent to", "Custom1", "Custom2", "Notes", "Songs"})
        ASSERT_TRUE(tickCustomItem(options, item, captions)) << item;
    options.CUSTOMKEY = "Title";
    const ReportVariant variant = customReportVariant(options, captions);
    run(variant);
    checkPages(variant, false);
    checkNotesAndSongsWhole(variant.layout);
}

}  // namespace
}  // namespace gl::reports
