// The report engine: opens a report layout, places its detail bands across
// and then down the detail area page after page, prints the header and footer
// bands on every page, keeps running sums, and hands each finished page whose
// number lies in the range to keep to a page sink: the caller's list of page
// images, spooled to one temporary file, or a sink of the caller's.
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/page_spool.h"
#include "platform/report_layout.h"
#include "platform/report_page.h"
#include "platform/report_text.h"
#include "platform/entry_picture.h"

namespace gl::platform {

// The values of one band's fields, by name ("MOV:TITLE").
// Values are shown through the display pictures of entry_picture.h.
class FieldValues {
public:
    void set(std::string name, Value value) { m_values[std::move(name)] = std::move(value); }
    void setText(std::string name, std::string text) { set(std::move(name), Value{std::move(text)}); }
    void setNumber(std::string name, double number) { set(std::move(name), Value{number}); }
    // The named value; a blank text when the band names a field it was not given.
    const Value& get(const std::string& name) const;

private:
    std::unordered_map<std::string, Value> m_values;
};

class Report {
public:
    // Opens the report; page numbering starts at 1 and no page is kept until
    // a sink is given.
    explicit Report(ReportLayout layout);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Pages to keep, both included; -1 and -1 keep every page.
    void setPagesToKeep(int first, int last);
    bool isKept(int pageNumber) const;

    // Keeps each finished page in list, which starts a new spool file in
    // folder (or the system's temporary folder when empty) and must outlive
    // the report. false (and lastError) when the file cannot be made.
    bool keepPageImages(PageImageList& list, const QString& folder = {});
    // Hands kept pages to a sink of the caller's instead (for example straight to a PDF).
    void keepPagesIn(PageSink& sink);

    // Lays out detail band number with values. false when the layout has no
    // such band or a kept page could not be stored (lastError says which).
    bool printBand(int number, const FieldValues& values);
    // Lays out several detail bands, one below the other, as one block that
    // stays together: on the rest of the page when it fits there, else on a
    // new page when it fits on an empty one. A block taller than a whole
    // detail area starts on a new page and continues on as many pages as it
    // needs, each piece below the page header, the layout's continued title
    // above every piece but the first, and never below the detail area: it
    // is broken between lines of text, never through one.
    bool printBands(std::span<const int> numbers, const FieldValues& values);
    // Finishes the page being laid out, if any.
    bool endPage();
    // Ends the report: it keeps nothing more. The pages kept stay in the
    // caller's list until the caller clears it.
    void close();

    // Number of the page being laid out (or the last one ended); 0 before the first band.
    int pageNumber() const { return m_pageNumber; }
    const QString& lastError() const { return m_error; }
    // Where the last printed band landed on its page, in page mils (cell
    // corner); for a block that continued, where its first piece landed.
    QPoint lastBandPosition() const { return m_lastBandPosition; }
    // The height of the detail area that holds bands: the layout's, ending
    // at the paper's lower edge where the layout reaches past it.
    int usableAreaHeight() const;

private:
    // Steps laid out relative to the corner of their cell.
    struct Block {
        std::vector<PageStep> steps;
        int width = 0;
        int height = 0;
    };

    const Band* detailBand(int number) const;
    // Adds the band's controls to block, the band's top at top; returns the band's height.
    int layOutBand(const Band& band, int top, const FieldValues& values, Block& block);
    void addTextStep(const ReportControl& control, QPoint at, QString text, Block& block);
    void placeBlock(const Block& block, const FieldValues& values);
    void placeContinuing(const Block& block, const FieldValues& values);
    // Copies steps [first, last) of block onto the page, moved by offset.
    void drawSteps(const Block& block, const std::vector<std::size_t>& order, std::size_t first, std::size_t last,
                   QPoint offset);
    // The continued title at the top of a page; returns the height it takes.
    int drawContinuedTitle(const FieldValues& values);
    void newPage();
    void startPage();
    void finishPage();
    void addToSums(int bandNumber, const FieldValues& values);

    ReportLayout m_layout;
    ReportFonts m_fonts;
    int m_keepFirst = -1;
    int m_keepLast = -1;
    PageSink* m_sink = nullptr;

    std::optional<PageImage> m_page;
    int m_pageNumber = 0;
    int m_rowTop = 0;
    int m_rowHeight = 0;
    int m_rowWidth = 0;
    QPoint m_lastBandPosition;
    // For each detail band number, the fields whose sums its prints add to.
    std::map<int, std::vector<std::string>> m_summed;
    std::map<std::pair<std::string, int>, double> m_sums;  // (field, band) -> running sum
    bool m_stored = true;                                  // every kept page so far was stored
    QString m_error;
    Block m_block;  // reused from band to band
};

}  // namespace gl::platform
