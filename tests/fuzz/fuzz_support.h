// Shared by the fuzz targets: the check that stops a run at a broken
// property, and the comma-delimited reader's byte source over an input.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "interchange/csv_format.h"

namespace gl::fuzzing {

// A property every input must keep; libFuzzer keeps the input that breaks it.
inline void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "violated: %s\n", what);
        std::abort();
    }
}

// The comma-delimited reader's bytes straight from memory.
class TextSource : public interchange::CsvByteSource {
public:
    explicit TextSource(std::string_view text) : m_text(text) {}
    int read(std::uint64_t offset, char* buffer, std::size_t size, std::size_t& done) override {
        done = offset >= m_text.size() ? 0 : std::min<std::size_t>(size, m_text.size() - offset);
        if (done > 0) std::memcpy(buffer, m_text.data() + offset, done);
        return 0;
    }

private:
    std::string_view m_text;
};

}  // namespace gl::fuzzing
