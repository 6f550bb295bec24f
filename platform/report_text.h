// Measuring report text: the advance of every character of one report font,
// looked up once and kept, so that cutting a field to its control and
// wrapping notes and song lists to their width cost a table lookup per
// character instead of a text layout per band. Report fonts are drawn without
// kerning (report_page.h), so a text is as wide as the sum of its
// characters' advances.
#pragma once

#include <QChar>
#include <QFont>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/report_layout.h"

namespace gl::platform {

class ReportTextMetrics {
public:
    explicit ReportTextMetrics(const ReportFont& font);

    // Height of one line of text, in mils, rounded up.
    int lineHeight() const { return m_lineHeight; }
    // Width of text in mils.
    double width(QStringView text) const;

    // The longest beginning of text no wider than width, cut between
    // characters (never through a letter, never between the halves of a
    // surrogate pair).
    QString fitted(const QString& text, int width) const;

    // The lines of a multi-line text: each paragraph (lines end with CR LF or
    // LF) broken after the last blank that fits, or between characters for a
    // word wider than the whole width. Blanks at a line's end are dropped; a
    // blank paragraph is an empty line; empty lines at the end are dropped.
    QStringList wrapped(const QString& text, int width) const;

private:
    double advance(QChar c) const;
    // Appends the lines of one paragraph (no line ends in it).
    void wrapParagraph(QStringView paragraph, int width, QStringList& lines) const;

    QFont m_font;
    int m_lineHeight = 0;
    // Advances of the characters below 0x180 (every letter of the code page
    // but a few punctuation marks), filled as they are first met; others in a map.
    mutable std::array<double, 0x180> m_low{};
    mutable std::unordered_map<char16_t, double> m_high;
};

// The metrics of each font a report uses, made once per font.
class ReportFonts {
public:
    const ReportTextMetrics& metrics(const ReportFont& font);

private:
    struct Entry {
        ReportFont font;
        std::unique_ptr<ReportTextMetrics> metrics;
    };
    std::vector<Entry> m_entries;
};

}  // namespace gl::platform
