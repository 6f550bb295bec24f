#include "storage/tps/tps_compress.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

static_assert(kMinRun == 4, "the run search below compares four bytes");

// Where the first run of kMinRun equal bytes at or after `from` starts;
// in.size() when there is none. Sixteen starts are tested at a time: most
// of a page is text, where runs are rare.
std::size_t nextRun(ByteView in, std::size_t from) {
    const std::uint8_t* const d = in.data();
    const std::size_t n = in.size();
    std::size_t k = from;
#if defined(__SSE2__)
    for (; k + 16 + kMinRun - 1 <= n; k += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k + 1));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k + 2));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k + 3));
        const __m128i equal =
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, c)), _mm_cmpeq_epi8(c, e));
        if (const int starts = _mm_movemask_epi8(equal); starts != 0) {
            return k + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(starts)));
        }
    }
#endif
    for (; k + kMinRun <= n; ++k) {
        if (d[k] == d[k + 1] && d[k + 1] == d[k + 2] && d[k + 2] == d[k + 3]) return k;
    }
    return n;
}

// Where the run of equal bytes that starts at `start` ends.
std::size_t runEnd(ByteView in, std::size_t start) {
    const std::uint8_t* const d = in.data();
    const std::size_t n = in.size();
    std::size_t j = start + 1;
#if defined(__SSE2__)
    const __m128i value = _mm_set1_epi8(static_cast<char>(d[start]));
    for (; j + 16 <= n; j += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j));
        const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, value)));
        if (same != 0xFFFF) return j + static_cast<std::size_t>(__builtin_ctz(~same));
    }
#endif
    while (j < n && d[j] == d[start]) ++j;
    return j;
}

}  // namespace

// Every run of kMinRun or more equal bytes becomes the repeat of a unit.
// The search resumes where a run ended, so each run found starts where the
// bytes before it differ: the units are those of a walk from run to run.
bool compressArea(ByteView in, Bytes& out) {
    out.clear();
    bool anyRun = false;
    std::size_t p = 0;  // the first byte not yet written
    for (std::size_t i = nextRun(in, 0); i < in.size(); i = nextRun(in, p)) {
        const std::size_t j = runEnd(in, i);
        appendCount(out, i - p + 1);
        out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(p),
                   in.begin() + static_cast<std::ptrdiff_t>(i + 1));
        appendCount(out, j - i - 1);
        anyRun = true;
        p = j;
    }
    if (!anyRun) {
        out.clear();
        return false;
    }
    appendCount(out, in.size() - p);
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(p), in.end());
    return true;
}

namespace {

// Most units of a page are short: a few literal bytes (the end of a text, a
// record number, an entry's flags) and a run of blanks or zeros. Where both
// sides have room, up to 32 literals are copied as one or two 16-byte blocks
// that may reach past them (the next unit overwrites the excess), and the
// counts are read without a check per byte. Longer literals and every run
// go to memcpy and memset, which write the widest blocks the processor has:
// the decoder is bound by its stores. The units near either end go through
// the loop that checks every byte.
constexpr std::size_t kBlock = 16;
constexpr std::size_t kLiteralBlock = 2 * kBlock;
// Input room for a unit of the block loop: two counts of up to two groups
// and the literals' block.
constexpr std::size_t kInputRoom = 2 + kLiteralBlock + 2;

// A count of one or two groups; false (nothing read) for a longer one.
inline bool readShortCount(const std::uint8_t*& at, std::size_t& value) {
    const std::uint8_t first = at[0];
    if (first < 0x80) {
        value = first;
        at += 1;
        return true;
    }
    const std::uint8_t second = at[1];
    if (second >= 0x80) return false;
    value = static_cast<std::size_t>(first & 0x7F) | static_cast<std::size_t>(second) << 7;
    at += 2;
    return true;
}

#if defined(__SSE2__)
inline void copyBlock(std::uint8_t* to, const std::uint8_t* from) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}
#else
inline void copyBlock(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, kBlock); }
#endif

}  // namespace

// The output is sized once and filled in place: a page of key entries holds
// hundreds of runs, and growing a vector per unit cost more than copying.
TpsStatus decompressArea(ByteView in, std::size_t outSize, Bytes& out) {
    if (out.size() != outSize) out.resize(outSize);
    std::uint8_t* const begin = out.data();
    const std::uint8_t* const inEnd = in.data() + in.size();
    const std::uint8_t* at = in.data();
    std::uint8_t* to = begin;
    std::uint8_t* const end = begin + outSize;
    // The byte a repeat repeats, taken from the input rather than read back
    // from the output just written.
    std::uint8_t last = 0;
    // Set when the block loop stopped between a unit's literals and its
    // repeat count.
    bool repeatDue = false;
    while (static_cast<std::size_t>(inEnd - at) >= kInputRoom && static_cast<std::size_t>(end - to) >= kLiteralBlock) {
        const std::uint8_t* const unit = at;
        std::size_t literals = 0;
        if (!readShortCount(at, literals)) {
            at = unit;
            break;
        }
        if (literals <= kBlock) {
            copyBlock(to, at);
        } else if (literals <= kLiteralBlock) {
            copyBlock(to, at);
            copyBlock(to + kBlock, at + kBlock);
        } else {
            if (literals > static_cast<std::size_t>(end - to) || literals > static_cast<std::size_t>(inEnd - at)) {
                return TpsStatus::internal(kStatusLiteralOverrun);
            }
            std::memcpy(to, at, literals);
        }
        if (literals != 0) last = at[literals - 1];
        at += literals;
        to += literals;
        if (to == end) return TpsStatus::success();
        std::size_t repeats = 0;
        if (inEnd - at < 2 || !readShortCount(at, repeats)) {
            repeatDue = true;
            break;
        }
        if (repeats > static_cast<std::size_t>(end - to) || to == begin) {
            return TpsStatus::internal(kStatusRepeatOverrun);
        }
        std::memset(to, last, repeats);
        to += repeats;
    }
    // The last units of the page, every count and bound checked byte by byte.
    std::size_t pos = static_cast<std::size_t>(at - in.data());
    std::size_t done = static_cast<std::size_t>(to - begin);
    while (done < outSize) {
        if (!repeatDue) {
            std::size_t literals = 0;
            if (!readCount(in, pos, literals) || literals > outSize - done || literals > in.size() - pos) {
                return TpsStatus::internal(kStatusLiteralOverrun);
            }
            if (literals != 0) std::memcpy(begin + done, in.data() + pos, literals);
            pos += literals;
            done += literals;
            if (done == outSize) break;
        }
        repeatDue = false;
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
