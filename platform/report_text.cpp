/*
 * Measures text in a report font and uses the measurements to cut or wrap it to a width. Both
 * fitted and wrapParagraph add up character widths through width, which takes single code units
 * from the caches behind advance. wrapped splits a text into paragraphs and hands those with
 * content to wrapParagraph. The const methods fill the caches without a lock, so one metrics
 * object must not be used by two threads at once.
 */
#include "platform/report_text.h"

#include <QFontMetricsF>
#include <cmath>

#include "platform/report_page.h"

namespace gl::platform {

namespace {

// Marks an empty slot of m_low. Zero would not do, because a character of zero width would then be
// measured again at each lookup.
constexpr double kUnmeasured = -1.0;

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Where the character starting at index ends: after a surrogate pair, or after one code unit.
qsizetype characterEnd(QStringView text, qsizetype index) {
    // A surrogate without its partner counts as one character, so the loops that step by this
    // function always move on.
    if (text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) return index + 2;
    return index + 1;
}

QStringView withoutTrailingBlanks(QStringView text) {
    qsizetype end = text.size();
    while (end > 0 && isBlank(text[end - 1])) --end;
    return text.first(end);
}

}  // namespace

ReportTextMetrics::ReportTextMetrics(const ReportFont& font) : m_font(reportQFont(font)) {
    m_lineHeight = static_cast<int>(std::ceil(QFontMetricsF(m_font).height()));
    // The array starts out as zeros, which advance would take for known widths, so the marker must
    // be in place before the first lookup.
    m_low.fill(kUnmeasured);
}

double ReportTextMetrics::advance(QChar c) const {
    const char16_t code = c.unicode();
    if (code < m_low.size()) {
        double& known = m_low[code];
        if (known == kUnmeasured) known = QFontMetricsF(m_font).horizontalAdvance(c);
        return known;
    }
    const auto found = m_high.find(code);
    if (found != m_high.end()) return found->second;
    const double measured = QFontMetricsF(m_font).horizontalAdvance(c);
    m_high.emplace(code, measured);
    return measured;
}

double ReportTextMetrics::width(QStringView text) const {
    double total = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype end = characterEnd(text, i);
        // A surrogate pair does not fit in one QChar, so it is measured as a string and bypasses
        // the caches.
        total +=
            end - i == 1 ? advance(text[i]) : QFontMetricsF(m_font).horizontalAdvance(text.sliced(i, 2).toString());
        i = end;
    }
    return total;
}

// Adds characters until the sum passes width; an exact fit stays. With advances of 60 and a width
// of 150, the third character makes 180 and two are returned. If even the first is too wide, the
// result is empty.
QString ReportTextMetrics::fitted(const QString& text, int width) const {
    double used = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype end = characterEnd(text, i);
        used += this->width(QStringView(text).sliced(i, end - i));
        if (used > width) return text.first(i);
        i = end;
    }
    return text;
}

void ReportTextMetrics::wrapParagraph(QStringView paragraph, int width, QStringList& lines) const {
    qsizetype start = 0;
    const qsizetype size = paragraph.size();
    while (start < size) {
        double used = 0;
        qsizetype breakAfterBlanks = -1;  // where the next line would start after the last blank seen
        qsizetype at = start;
        bool full = false;
        while (at < size) {
            if (isBlank(paragraph[at])) {
                // Blanks may hang past the width; they are dropped at the line's end.
                used += advance(QLatin1Char(' '));
                ++at;
                breakAfterBlanks = at;
                continue;
            }
            const qsizetype end = characterEnd(paragraph, at);
            const double wide = this->width(paragraph.sliced(at, end - at));
            // The test at > start lets a line take its first character even when that is wider
            // than the width; otherwise start would never move and the loop would not end.
            if (used + wide > width && at > start) {
                full = true;
                break;
            }
            used += wide;
            at = end;
        }
        // A full line ends after its last blank, unless that leaves nothing
        // but blanks: then the word is broken where the width ends.
        qsizetype next = at;
        // With advances of 10 and a width of 50, "aaa bbb" overflows at its second b, so the line
        // goes back to the blank and gives "aaa", then "bbb". A word of eight letters has no blank
        // to go back to and is split into five and three.
        if (full && breakAfterBlanks > start &&
            !withoutTrailingBlanks(paragraph.sliced(start, breakAfterBlanks - start)).isEmpty())
            next = breakAfterBlanks;
        // Tabs turn into single blanks because they were counted above with the advance of a
        // blank.
        lines << withoutTrailingBlanks(paragraph.sliced(start, next - start))
                     .toString()
                     .replace(QLatin1Char('\t'), QLatin1Char(' '));
        start = next;
    }
}

QStringList ReportTextMetrics::wrapped(const QString& text, int width) const {
    QStringList lines;
    QStringView rest(text);
    while (!rest.isEmpty()) {
        const qsizetype lineEnd = rest.indexOf(QLatin1Char('\n'));
        QStringView paragraph = lineEnd < 0 ? rest : rest.first(lineEnd);
        rest = lineEnd < 0 ? QStringView() : rest.sliced(lineEnd + 1);
        if (paragraph.endsWith(QLatin1Char('\r'))) paragraph.chop(1);
        // wrapParagraph appends nothing for an empty paragraph, so the empty line is added here:
        // "a", a blank line and "b" give three lines.
        if (withoutTrailingBlanks(paragraph).isEmpty()) {
            lines << QString();
        } else {
            wrapParagraph(paragraph, width, lines);
        }
    }
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

const ReportTextMetrics& ReportFonts::metrics(const ReportFont& font) {
    for (const Entry& entry : m_entries)
        if (entry.font == font) return *entry.metrics;
    // Each metrics object has its own allocation, so references handed out earlier stay valid when
    // m_entries grows and moves its entries.
    m_entries.push_back({font, std::make_unique<ReportTextMetrics>(font)});
    return *m_entries.back().metrics;
}

}  // namespace gl::platform
