// libFuzzer target: arbitrary bytes as a settings (INI) file. Reading any
// entry gives a value or the default; writing an entry keeps every entry
// read before as it was and reads back the value written (without its
// surrounding blanks). It works on the file's contents through the same
// functions the settings files use between reading and writing them: no
// file is touched.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/settings.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using gl::fuzzing::require;

// Names as the settings compare them: without surrounding blanks or case.
bool sameName(std::string a, std::string b) {
    for (std::string* s : {&a, &b}) {
        const auto first = s->find_first_not_of(" \t"), last = s->find_last_not_of(" \t");
        *s = first == std::string::npos ? std::string() : s->substr(first, last - first + 1);
        for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return a == b;
}

// Section and entry names seen in the bytes: text between [ and ], and
// before = at the start of a line.
void namesIn(const std::string& text, std::vector<std::string>& sections, std::vector<std::string>& entries) {
    std::size_t line = 0;
    while (line < text.size() && sections.size() + entries.size() < 10) {
        std::size_t end = text.find('\n', line);
        if (end == std::string::npos) end = text.size();
        const std::string l = text.substr(line, end - line);
        if (!l.empty() && l[0] == '[' && l.find(']') != std::string::npos) {
            sections.push_back(l.substr(1, l.find(']') - 1));
        } else if (l.find('=') != std::string::npos) {
            entries.push_back(l.substr(0, l.find('=')));
        }
        line = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> sections{"Captions", "Fields"}, entries{"Title", "x"};
    namesIn(text, sections, entries);
    std::vector<std::string> before;
    for (const std::string& s : sections) {
        for (const std::string& e : entries) before.push_back(gl::os::readEntryIn(text, s, e, "\x01"));
    }
    const std::string section = sections.back(), entry = "FuzzEntry", value = "value " + std::to_string(size);
    const std::string written = gl::os::withEntry(text, section, entry, value);
    require(gl::os::readEntryIn(written, section, entry, "") == value, "an entry written reads back");
    std::size_t i = 0;
    for (const std::string& s : sections) {
        for (const std::string& e : entries) {
            const std::string now = gl::os::readEntryIn(written, s, e, "\x01");
            const bool same = sameName(s, section) && sameName(e, entry);
            if (!same) require(now == before[i], "writing one entry keeps every other");
            ++i;
        }
    }
    // Writing the same entry again changes nothing more.
    require(gl::os::withEntry(written, section, entry, value) == written, "writing an entry twice is stable");
    return 0;
}
