/*
 * Derives the display texts from the captions in FIELD, slots 1 to 18. FC, FIELDQUEUE and the menu
 * texts are copies, so they must be rebuilt after a caption changes.
 */
#include "catalog/captions_names.h"

#include <array>

#include "catalog/text_compare.h"

namespace gl::catalog {

namespace {

// Leading blanks stay; a text that is empty or all blanks gives an empty string.
std::string trimmed(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

const std::string& caption(const ProgramState& s, int slot) { return s.FIELD[static_cast<std::size_t>(slot)]; }

constexpr int kFirstReportItem = 25;
constexpr int kLastReportItem = 40;

// The caption slot each Reports menu item 26 ... 40 names, in menu order.
constexpr std::array<int, 15> kSortedBySlot{1, 3, 2, 6, 4, 10, 5, 9, 17, 18, 8, 1, 1, 15, 16};

}  // namespace

void FIELDCOMMA(ProgramState& s) {
    for (int slot = 1; slot <= kCaptionCount; ++slot) {
        std::string shown = trimmed(caption(s, slot)) + ":";
        // The colon is added before the cut, so a caption longer than captionWidth(slot) loses it.
        // Taking the smaller size keeps resize from padding short captions.
        shown.resize(std::min(shown.size(), captionWidth(slot) + 1));
        s.FC[static_cast<std::size_t>(slot)] = shown;
    }
}

void BUILDFIELDQUEUE(ProgramState& s) {
    // Emptied first, or a second call would list the captions twice.
    s.FIELDQUEUE.FREE();
    for (int slot = 1; slot <= kCaptionCount; ++slot) {
        s.FIELDQUEUE.current.FIELD.set(caption(s, slot));
        s.FIELDQUEUE.ADDSORTED(
            [](const FieldEntry& a, const FieldEntry& b) { return compareText(a.FIELD.raw(), b.FIELD.raw()) < 0; });
    }
}

std::string reportMenuText(const ProgramState& s, int item) {
    if (item == kFirstReportItem) return "Print " + trimmed(caption(s, 1)) + " List";
    // Keeps item - 26 within the table, 0 to 14. Item 27 takes index 1, slot 3; items 37 and 38
    // both take slot 1 and differ in their tail.
    if (item < kFirstReportItem || item > kLastReportItem) return {};
    const std::string name = trimmed(caption(s, kSortedBySlot[static_cast<std::size_t>(item - 26)]));
    const char* tail = item == 37 ? " - All Fields Included" : item == 38 ? " - Review Included" : " - Short Report";
    return "Print Sorted by " + name + tail;
}

void FIELDPRINTMENU(const ProgramState& s, MainView& view) {
    for (int item = kFirstReportItem; item <= kLastReportItem; ++item) view.setText(item, reportMenuText(s, item));
}

void resetCaptions(ProgramState& s) { s.FIELD = s.DEF; }

bool writeCaptions(const ProgramState& s, const os::SettingsFiles& settings) {
    bool written = true;
    for (int slot = 1; slot <= kCaptionCount; ++slot) {
        const std::string n = std::to_string(slot);
        // writeEntry stands left of &&, so the remaining captions are still written after one
        // fails.
        written = settings.writeEntry("field" + n, "f" + n, caption(s, slot), kCaptionSettingsFile) && written;
    }
    return written;
}

}  // namespace gl::catalog
