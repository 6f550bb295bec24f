#include "storage/tps/tps_compress.h"

#include <cstring>

namespace gl::tps {

namespace {

// A run of this many equal bytes or more is worth a repeat count.
constexpr std::size_t kMinRun = 4;

void appendCount(Bytes& out, std::size_t value) {
    do {
        std::uint8_t group = value & 0x7F;
        value >>= 7;
        if (value != 0) group |= 0x80;
        out.push_back(group);
    } while (value != 0);
}

// Reads one base-128 count; false when the input ends inside it or the
// value cannot be meaningful for a page.
bool readCount(ByteView in, std::size_t& pos, std::size_t& value) {
    value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (pos >= in.size()) return false;
        const std::uint8_t b = in[pos++];
        value |= static_cast<std::size_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return true;
    }
    return false;
}

}  // namespace

bool compressArea(ByteView in, Bytes& out) {
    out.clear();
    bool anyRun = false;
    std::size_t p = 0;
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t j = i + 1;
        while (j < in.size() && in[j] == in[i]) ++j;
        if (j - i >= kMinRun) {
            appendCount(out, i - p + 1);
            out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(p),
                       in.begin() + static_cast<std::ptrdiff_t>(i + 1));
            appendCount(out, j - i - 1);
            anyRun = true;
            p = j;
        }
        i = j;
    }
    if (!anyRun) {
        out.clear();
        return false;
    }
    appendCount(out, in.size() - p);
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(p), in.end());
    return true;
}

// The output is sized once and filled in place: a page of key entries holds
// hundreds of runs, and growing a vector per unit cost more than copying.
TpsStatus decompressArea(ByteView in, std::size_t outSize, Bytes& out) {
    if (out.size() != outSize) out.resize(outSize);
    std::uint8_t* const begin = out.data();
    std::size_t done = 0;
    std::size_t pos = 0;
    while (done < outSize) {
        std::size_t literals = 0;
        if (!readCount(in, pos, literals) || literals > outSize - done || literals > in.size() - pos) {
            return TpsStatus::internal(kStatusLiteralOverrun);
        }
        if (literals != 0) std::memcpy(begin + done, in.data() + pos, literals);
        pos += literals;
        done += literals;
        if (done == outSize) break;
        std::size_t repeats = 0;
        if (!readCount(in, pos, repeats) || repeats > outSize - done || done == 0) {
            return TpsStatus::internal(kStatusRepeatOverrun);
        }
        std::memset(begin + done, begin[done - 1], repeats);
        done += repeats;
    }
    return TpsStatus::success();
}

}  // namespace gl::tps
