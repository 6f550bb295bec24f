#include "storage/tps/tps_compress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/storage/tps/tps_test_support.h"

namespace gl::tps {
namespace {

using testing::bytesOf;

struct CompressCase {
    const char* name;
    Bytes in;
    bool compressed;
    Bytes out;
};

class CompressTest : public ::testing::TestWithParam<CompressCase> {};

TEST_P(CompressTest, EncodesExactly) {
    Bytes out;
    EXPECT_EQ(compressArea(GetParam().in, out), GetParam().compressed);
    EXPECT_EQ(out, GetParam().out);
    if (GetParam().compressed) {
        Bytes back;
        ASSERT_TRUE(decompressArea(out, GetParam().in.size(), back).isOk());
        EXPECT_EQ(back, GetParam().in);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, CompressTest,
    ::testing::Values(CompressCase{"run_of_three_stays_literal", bytesOf("abbbc"), false, {}},
                      CompressCase{"run_of_four", bytesOf("abbbbc"), true, {0x02, 'a', 'b', 0x03, 0x01, 'c'}},
                      CompressCase{"ends_in_a_run", bytesOf("xyyyy"), true, {0x02, 'x', 'y', 0x03, 0x00}},
                      CompressCase{
                          "two_runs", bytesOf("    ab    "), true, {0x01, ' ', 0x03, 0x03, 'a', 'b', ' ', 0x03, 0x00}},
                      CompressCase{"empty", {}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompressTest, LiteralCountOf200IsTwoGroups) {
    Bytes in;
    for (int i = 0; i < 199; ++i) in.push_back(static_cast<std::uint8_t>(i % 2 ? 'a' : 'b'));
    in.insert(in.end(), 5, 'z');
    Bytes out;
    ASSERT_TRUE(compressArea(in, out));
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], 0xC8);
    EXPECT_EQ(out[1], 0x01);
    EXPECT_EQ(out[202], 4);  // repeat count after the 200 literals
}

TEST(DecompressTest, StopsRightAfterTheLiteralsThatCompleteTheOutput) {
    Bytes back;
    ASSERT_TRUE(decompressArea(Bytes{0x02, 'x', 'y', 0x03}, 5, back).isOk());
    EXPECT_EQ(back, bytesOf("xyyyy"));
    ASSERT_TRUE(decompressArea(Bytes{0x03, 'a', 'b', 'c'}, 3, back).isOk());
    EXPECT_EQ(back, bytesOf("abc"));
}

TEST(DecompressTest, OverlongCountsAreInternalStatuses) {
    Bytes back;
    EXPECT_EQ(decompressArea(Bytes{0x05, 'a', 'b', 'c', 'd', 'e'}, 4, back).internalStatus(), kStatusLiteralOverrun);
    EXPECT_EQ(decompressArea(Bytes{0x01, 'a', 0x05}, 4, back).internalStatus(), kStatusRepeatOverrun);
    EXPECT_EQ(decompressArea(Bytes{0x03, 'a'}, 4, back).internalStatus(), kStatusLiteralOverrun);
    EXPECT_EQ(decompressArea(Bytes{0x00, 0x02}, 2, back).internalStatus(), kStatusRepeatOverrun);
    EXPECT_EQ(decompressArea(Bytes{0x01, 'a'}, 4, back).internalStatus(), kStatusRepeatOverrun);
}

TEST(CompressTest, RoundTripsBlankPaddedText) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        Bytes in;
        const int fields = 1 + static_cast<int>(rng() % 12);
        for (int f = 0; f < fields; ++f) {
            const std::size_t text = rng() % 20;
            for (std::size_t i = 0; i < text; ++i) in.push_back(static_cast<std::uint8_t>('A' + rng() % 26));
            in.insert(in.end(), rng() % 300, static_cast<std::uint8_t>(rng() % 3 ? ' ' : 0));
        }
        Bytes packed;
        if (!compressArea(in, packed)) continue;
        Bytes back;
        ASSERT_TRUE(decompressArea(packed, in.size(), back).isOk());
        ASSERT_EQ(back, in);
    }
}

// The units decoded one byte at a time, exactly as the format reads: the
// decoder the engine uses must agree with it on every input, sound or not.
TpsStatus decodeByteByByte(ByteView in, std::size_t outSize, Bytes& out) {
    out.assign(outSize, 0);
    std::size_t pos = 0;
    std::size_t done = 0;
    const auto count = [&](std::size_t& value) {
        value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            if (pos >= in.size()) return false;
            const std::uint8_t b = in[pos++];
            value |= static_cast<std::size_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return true;
        }
        return false;
    };
    while (done < outSize) {
        std::size_t literals = 0;
        if (!count(literals) || literals > outSize - done || literals > in.size() - pos) {
            return TpsStatus::internal(kStatusLiteralOverrun);
        }
        for (std::size_t i = 0; i < literals; ++i) out[done++] = in[pos++];
        if (done == outSize) break;
        std::size_t repeats = 0;
        if (!count(repeats) || repeats > outSize - done || done == 0) {
            return TpsStatus::internal(kStatusRepeatOverrun);
        }
        for (std::size_t i = 0; i < repeats; ++i, ++done) out[done] = out[done - 1];
    }
    return TpsStatus::success();
}

// Pages of key entries and album records (short literals between runs of
// every length, counts of one to three groups), compressed, then damaged:
// bytes changed, cut short, or expanded to another size. Each case must give
// what the byte-by-byte decoder gives: the same bytes, or the same status.
TEST(DecompressTest, AgreesWithAByteByByteDecoderOnSoundAndDamagedInput) {
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        Bytes in;
        const std::size_t target = 1 + rng() % 16000;
        while (in.size() < target) {
            const std::size_t text = rng() % 45;
            for (std::size_t i = 0; i < text; ++i) in.push_back(static_cast<std::uint8_t>('a' + rng() % 26));
            const std::size_t run = rng() % 4 == 0 ? rng() % 20000 : rng() % 200;
            in.insert(in.end(), run, static_cast<std::uint8_t>(rng() % 3 ? ' ' : rng()));
        }
        Bytes packed;
        if (!compressArea(in, packed)) continue;
        std::size_t outSize = in.size();
        switch (round % 4) {
        case 0: break;
        case 1:
            for (int n = 0; n < 1 + round % 3; ++n) packed[rng() % packed.size()] = static_cast<std::uint8_t>(rng());
            break;
        case 2: packed.resize(rng() % packed.size()); break;
        case 3: outSize = rng() % (in.size() + 100); break;
        }
        Bytes expected;
        const TpsStatus want = decodeByteByByte(packed, outSize, expected);
        Bytes got;
        const TpsStatus have = decompressArea(packed, outSize, got);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(have.internalStatus(), want.internalStatus());
        ASSERT_EQ(have.isOk(), want.isOk());
        if (want.isOk()) {
            ASSERT_EQ(got, expected);
        }
        if (round % 4 == 0) {
            ASSERT_EQ(got, in);
        }
    }
}

// The units written one byte at a time, walking from each run of equal bytes
// to the next: the encoder the engine uses must write the same bytes.
bool encodeByteByByte(ByteView in, Bytes& out) {
    out.clear();
    const auto count = [&out](std::size_t value) {
        do {
            out.push_back(static_cast<std::uint8_t>((value & 0x7F) | (value >= 0x80 ? 0x80 : 0)));
            value >>= 7;
        } while (value != 0);
    };
    bool anyRun = false;
    std::size_t p = 0;
    for (std::size_t i = 0; i < in.size();) {
        std::size_t j = i + 1;
        while (j < in.size() && in[j] == in[i]) ++j;
        if (j - i >= 4) {
            count(i - p + 1);
            for (std::size_t k = p; k <= i; ++k) out.push_back(in[k]);
            count(j - i - 1);
            anyRun = true;
            p = j;
        }
        i = j;
    }
    if (!anyRun) {
        out.clear();
        return false;
    }
    count(in.size() - p);
    for (std::size_t k = p; k < in.size(); ++k) out.push_back(in[k]);
    return true;
}

// Runs of one to forty equal bytes (three is one short of a repeat, sixteen
// and seventeen straddle a block) at every alignment, between texts of every
// length, from a few bytes to a page, with runs at either end or none.
TEST(CompressTest, AgreesWithAByteByByteEncoder) {
    std::mt19937 rng(5);
    for (int round = 0; round < 4000; ++round) {
        Bytes in;
        const std::size_t target = round < 200 ? static_cast<std::size_t>(round % 40) : 1 + rng() % 16000;
        const bool runsAllowed = round % 10 != 0;
        while (in.size() < target) {
            const std::size_t text = rng() % 40;
            for (std::size_t i = 0; i < text; ++i) {
                // Neighbours differ, so only the runs below repeat a byte.
                std::uint8_t next = static_cast<std::uint8_t>(rng() % 4 ? 'a' + rng() % 26 : rng());
                if (!in.empty() && next == in.back()) next ^= 1;
                in.push_back(next);
            }
            if (!runsAllowed) continue;
            const std::size_t run = rng() % 8 == 0 ? rng() % 3000 : 1 + rng() % 40;
            const std::uint8_t value = static_cast<std::uint8_t>(rng() % 3 ? ' ' : rng());
            in.insert(in.end(), run, value);
        }
        in.resize(std::min(in.size(), target));
        Bytes want;
        const bool wantCompressed = encodeByteByByte(in, want);
        Bytes got;
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(in.size()) + " bytes");
        ASSERT_EQ(compressArea(in, got), wantCompressed);
        ASSERT_EQ(got, want);
    }
}

}  // namespace
}  // namespace gl::tps
