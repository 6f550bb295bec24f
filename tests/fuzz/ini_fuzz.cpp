// libFuzzer target: arbitrary bytes as a settings (INI) file. Reading any
// entry gives a value or the default; writing an entry keeps every entry
// read before as it was and reads back the value written (without its
// surrounding blanks). The files live in a folder under /dev/shm when there
// is one, so the writes' flushes cost nothing.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/settings.h"

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "violated: %s\n", what);
        std::abort();
    }
}

std::filesystem::path folder() {
    static const std::filesystem::path made = [] {
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                              : std::filesystem::temp_directory_path();
        base /= "ini-fuzz-" + std::to_string(::getpid());
        std::filesystem::create_directories(base);
        return base;
    }();
    return made;
}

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
    while (line < text.size() && sections.size() + entries.size() < 16) {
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
    const gl::os::SettingsFiles settings(folder());
    const std::string file = "fuzz.ini";
    std::ofstream(settings.pathOf(file), std::ios::binary | std::ios::trunc) << text;
    std::vector<std::string> sections{"Captions", "Fields"}, entries{"Title", "x"};
    namesIn(text, sections, entries);
    std::vector<std::string> before;
    for (const std::string& s : sections) {
        for (const std::string& e : entries) before.push_back(settings.readEntry(s, e, "\x01", file));
    }
    const std::string section = sections.back(), entry = "FuzzEntry", value = "value " + std::to_string(size);
    if (!settings.writeEntry(section, entry, value, file)) return 0;
    require(settings.readEntry(section, entry, "", file) == value, "an entry written reads back");
    std::size_t i = 0;
    for (const std::string& s : sections) {
        for (const std::string& e : entries) {
            const std::string now = settings.readEntry(s, e, "\x01", file);
            const bool written = sameName(s, section) && sameName(e, entry);
            if (!written) require(now == before[i], "writing one entry keeps every other");
            ++i;
        }
    }
    return 0;
}
