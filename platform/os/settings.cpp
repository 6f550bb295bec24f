/*
 * Reads and changes single entries in INI-style text and replaces the file that holds them in one
 * step. SettingsFiles turns a file name into a path, loads the contents and hands them to
 * readEntryIn or withEntry, which work on text alone and touch no file. Reading walks the lines as
 * views and stops at the first match; writing splits the text into owned lines, changes or adds
 * one entry and joins them again. Both recognise sections and entries through the same helpers.
 */
#include "platform/os/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace gl::os {

namespace {

std::string lowered(std::string text) {
    // tolower is defined only for unsigned char values and EOF, so a byte that is negative as a
    // char must be cast first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Strips spaces and tabs only, so a carriage return left in a line counts as content. The result
// points into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Names compare without surrounding blanks or letter case. Compared in place:
// reading one entry compares the names of every line before it.
bool sameName(std::string_view a, std::string_view b) {
    const auto sameLetter = [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    };
    a = trimmed(a);
    b = trimmed(b);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameLetter);
}

// One line of the file, with its line ending kept apart.
struct IniLine {
    std::string text;
    std::string ending;
};

// Calls visit(text, ending) for each line, its line ending (LF, CR LF, or
// none on a last line) kept apart; false from visit stops.
template <typename Visit>
void forEachLine(std::string_view contents, const Visit& visit) {
    for (std::size_t start = 0; start < contents.size();) {
        const auto newline = contents.find('\n', start);
        const bool last = newline == std::string_view::npos;
        std::string_view text = contents.substr(start, last ? std::string_view::npos : newline - start);
        std::string_view ending = last ? std::string_view() : contents.substr(newline, 1);
        // "a=1" before CR LF gives the text "a=1" and a two-byte ending. On a last line without a
        // line feed the ending is the lone carriage return, and of several returns in a row only
        // the last one moves.
        if (!text.empty() && text.back() == '\r') {
            ending = contents.substr(start + text.size() - 1, ending.size() + 1);
            text.remove_suffix(1);
        }
        if (!visit(text, ending) || last) return;
        start = newline + 1;
    }
}

std::vector<IniLine> splitLines(std::string_view contents) {
    std::vector<IniLine> lines;
    forEachLine(contents, [&](std::string_view text, std::string_view ending) {
        lines.push_back({std::string(text), std::string(ending)});
        return true;
    });
    return lines;
}

std::optional<std::string> readContents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream all;
    // For an empty file this insertion sets failbit on the string stream, but str() still gives an
    // empty string, so nullopt is left to mean that the file could not be opened.
    all << in.rdbuf();
    return all.str();
}

// The section name of a "[name]" line.
std::optional<std::string_view> sectionOf(std::string_view line) {
    const std::string_view text = trimmed(line);
    if (text.size() < 2 || text.front() != '[') return std::nullopt;
    const auto close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // Text after the first ']' is ignored, and blanks inside the brackets stay for sameName to
    // trim: "[ Mix ] old" gives " Mix ".
    return text.substr(1, close - 1);
}

// The entry name of a "name=value" line (not a comment).
std::optional<std::string_view> entryOf(std::string_view line) {
    const std::string_view text = trimmed(line);
    if (text.empty() || text.front() == ';' || text.front() == '#' || text.front() == '[') return std::nullopt;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return trimmed(text.substr(0, equals));
}

// The line must contain '=', which readEntryIn ensures by asking entryOf first. The split is at
// the first one, so "a=b=c" has the value "b=c". One pair of quotes comes off after trimming,
// which lets a quoted value keep blanks at its ends.
std::string valueOf(std::string_view line) {
    std::string_view value = trimmed(line.substr(line.find('=') + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
}

bool syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::filesystem::path defaultSettingsFolder() {
    // An empty variable counts as unset. This folder is used as it stands, while the two fallbacks
    // below add a subfolder of the program's own.
    if (const char* dir = std::getenv("GL_SETTINGS_DIR"); dir != nullptr && *dir != '\0') return dir;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0') {
        return std::filesystem::path(config) / "grooveledger";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : ".") / ".config" / "grooveledger";
}

std::filesystem::path defaultWorkingFolder() {
    if (const char* dir = std::getenv("GL_WORK_DIR"); dir != nullptr && *dir != '\0') return dir;
    std::error_code error;
    const auto current = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : current;
}

// The temporary file lies in the target's own folder because rename cannot cross file systems.
// Whenever this returns false the target has not been replaced.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& contents) {
    std::error_code error;
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // The error is not looked at here: without the folder mkstemp fails and the function returns
    // false.
    std::filesystem::create_directories(folder, error);
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    // mkstemp replaces the six X characters in place, so from here on the string holds the real
    // name for rename and unlink.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    bool ok = true;
    std::size_t written = 0;
    while (ok && written < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR) continue;
        // A write may take only part of the data, so the loop goes on from what was written. A
        // count of zero ends it as a failure instead of repeating forever.
        ok = n > 0;
        if (ok) written += static_cast<std::size_t>(n);
    }
    // mkstemp creates the file readable by its owner only, and rename would carry that mode to the
    // target. The flush must come before the rename, or a power cut could leave the target's name
    // on incomplete data.
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is released even after an
    // earlier failure.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Flushes the new name itself. The target is already replaced by now, so a failure here does
    // not change the result.
    syncFolder(folder);
    return true;
}

SettingsFiles::SettingsFiles() : m_folder(defaultSettingsFolder()) {}

SettingsFiles::SettingsFiles(std::filesystem::path folder) : m_folder(std::move(folder)) {}

// A bare name is lowered and placed in the settings folder, so "Mix.INI" and "mix.ini" are one
// file. A name with a folder part keeps its case and is not placed there.
std::filesystem::path SettingsFiles::pathOf(const std::string& fileName) const {
    const std::filesystem::path name(trimmed(fileName));
    if (name.has_parent_path()) return name;
    return m_folder / lowered(name.string());
}

std::string SettingsFiles::readEntry(const std::string& section, const std::string& entry,
                                     const std::string& defaultValue, const std::string& fileName) const {
    const std::optional<std::string> contents = readContents(pathOf(fileName));
    return contents ? readEntryIn(*contents, section, entry, defaultValue) : defaultValue;
}

bool SettingsFiles::writeEntry(const std::string& section, const std::string& entry, const std::string& value,
                               const std::string& fileName) const {
    const std::filesystem::path path = pathOf(fileName);
    return writeFileAtomically(path, withEntry(readContents(path).value_or(""), section, entry, value));
}

std::string readEntryIn(std::string_view contents, const std::string& section, const std::string& entry,
                        const std::string& defaultValue) {
    std::optional<std::string> value;
    bool inSection = false;
    forEachLine(contents, [&](std::string_view line, std::string_view) {
        if (const auto name = sectionOf(line)) {
            inSection = sameName(*name, section);
        } else if (inSection) {
            if (const auto key = entryOf(line); key && sameName(*key, entry)) value = valueOf(line);
        }
        // An entry with nothing after '=' counts as found and gives an empty string, not the
        // default.
        return !value;
    });
    return value.value_or(defaultValue);
}

std::string withEntry(std::string_view contents, const std::string& section, const std::string& entry,
                      const std::string& value) {
    std::vector<IniLine> lines = splitLines(contents);
    // New lines end as the file's lines do. Only an ending with a line feed
    // ends a line: the last line may have none (nothing, or a lone carriage
    // return), and anything written after it needs a whole line end.
    const auto ended = [](const IniLine& line) { return line.ending.find('\n') != std::string::npos; };
    const auto first = std::find_if(lines.begin(), lines.end(), ended);
    const std::string ending = first == lines.end() ? "\n" : first->ending;
    if (!lines.empty() && !ended(lines.back())) lines.back().ending = ending;

    bool inSection = false;
    bool done = false;
    std::optional<std::size_t> insertAt;  // after the last entry of the section
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        if (const auto name = sectionOf(lines[i].text)) {
            // Only the first section of that name is edited. readEntryIn goes on into later ones
            // but takes the first match in file order, so an entry added here comes before any of
            // theirs.
            if (inSection) break;
            inSection = sameName(*name, section);
            if (inSection) insertAt = i + 1;
            continue;
        }
        if (!inSection) continue;
        if (const auto key = entryOf(lines[i].text)) {
            // Moves past entries only, so blank lines and comments that close the section stay
            // below a new entry: after "[A]", "x=1" and an empty line, the entry goes in at index
            // 2, before the empty line.
            insertAt = i + 1;
            if (sameName(*key, entry)) {
                // Keeps the name as the file spells it, not as the caller does, and drops the
                // blanks around it.
                lines[i].text = std::string(*key) + "=" + value;
                done = true;
            }
        }
    }
    if (!done && insertAt) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*insertAt), IniLine{entry + "=" + value, ending});
    } else if (!done) {
        // Sets the new section off with an empty line unless one is there already. Empty contents
        // get none and become just the header and the entry.
        if (!lines.empty() && !trimmed(lines.back().text).empty()) lines.push_back({"", ending});
        lines.push_back({"[" + section + "]", ending});
        lines.push_back({entry + "=" + value, ending});
    }
    // A line whose text itself ends in a carriage return (the last line of
    // "x=1\r\r", say) needs CR LF after it: a bare line feed would make that
    // carriage return part of the line end, and the value would lose it.
    std::string written;
    for (const auto& line : lines) {
        const bool textEndsInReturn = !line.text.empty() && line.text.back() == '\r';
        written += line.text + (textEndsInReturn && line.ending == "\n" ? std::string("\r\n") : line.ending);
    }
    return written;
}

}  // namespace gl::os
