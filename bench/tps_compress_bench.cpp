// Run-length compression and decompression of typical TPS record areas,
// beside memcpy of the same bytes: a leaf holding one catalogue album record
// (blank-padded text fields, short or long notes and song list) and a page of
// title key entries. Throughput is bytes of uncompressed area per second;
// the "ratio" counter is compressed size / plain size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "storage/tps/tps_compress.h"
#include "storage/tps/tps_record.h"

namespace {

using gl::tps::Bytes;
using gl::tps::TpsRecord;

// The song list is the last field album() writes: it starts at 4301 and is 5000 wide, so the
// record ends at 4301 + 5000 = 9301.
constexpr std::size_t kAlbumLength = 9301;

// Strings random words together until the length is reached. The callers seed the generator with a
// constant, so the text, and with it the ratio, stays the same from run to run.
std::string prose(std::mt19937& rng, std::size_t length) {
    static const char* const words[] = {"the",  "live",  "album", "recorded", "in",     "studio", "remaster",
                                        "side", "vinyl", "track", "guitar",   "bass",   "drums",  "session",
                                        "mono", "and",   "with",  "edition",  "sleeve", "notes"};
    std::string s;
    while (s.size() < length) {
        s += words[rng() % std::size(words)];
        s += rng() % 9 == 0 ? ".\r\n" : " ";
    }
    // The loop may overshoot inside the last word; the cut gives the exact length that callers
    // count on to stay within a field.
    s.resize(length);
    return s;
}

// A catalogue data record: table id, F3, record number, then the album.
TpsRecord album(std::mt19937& rng, std::size_t notes, std::size_t songs) {
    Bytes b{0, 0, 0, 1, 0xF3, 0, 0, 0, 2};
    std::string rec(kAlbumLength, ' ');
    // Overwrites blanks in place: as many characters leave as arrive, so rec keeps its length and
    // later offsets stay right. Text is capped at the field's width; with width 100 and used 24,
    // 76 blanks remain.
    auto put = [&](std::size_t at, std::size_t width, std::size_t used) {
        const std::string text = prose(rng, std::min(width, used));
        rec.replace(at, text.size(), text);
    };
    put(0, 100, 24);     // title
    put(194, 80, 10);    // category
    put(274, 80, 18);    // artist
    put(404, 80, 12);    // location
    put(509, 80, 6);     // media
    put(593, 50, 14);    // label
    put(1003, 120, 40);  // picture path
    put(1271, 3000, notes);
    put(4301, 5000, songs);
    b.insert(b.end(), rec.begin(), rec.end());
    return TpsRecord(std::move(b), 9);
}

// The generator is seeded afresh here, so the bytes depend on the two lengths alone.
Bytes leafArea(std::size_t notes, std::size_t songs) {
    std::mt19937 rng(1);
    Bytes area;
    gl::tps::encodeRecordArea({album(rng, notes, songs)}, area);
    return area;
}

// A page of 269-byte title key entries (title 100, category 80, artist 80).
Bytes keyArea() {
    std::mt19937 rng(2);
    std::vector<std::string> titles;
    // Lengths run from 8 to 37, well inside the 100 characters of the title.
    for (int i = 0; i < 50; ++i) titles.push_back(prose(rng, 8 + rng() % 30));
    // Sorting comes before numbering, so the record numbers rise with the titles.
    std::sort(titles.begin(), titles.end());
    std::vector<TpsRecord> records;
    for (std::uint32_t i = 0; i < titles.size(); ++i) {
        Bytes b{0, 0, 0, 1, 3};
        std::string key(260, ' ');
        key.replace(0, titles[i].size(), titles[i]);
        key.replace(100, 4, "Rock");
        b.insert(b.end(), key.begin(), key.end());
        // The record number goes in high byte first: entry 0 gets number 2, stored as 00 00 00 02.
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>((i + 2) >> s));
        // 5 leading bytes + 260 key characters + 4 number bytes = 269, the whole entry.
        records.emplace_back(std::move(b), 269);
    }
    Bytes area;
    gl::tps::encodeRecordArea(records, area);
    return area;
}

// The areas are built on the first call, which the benchmarks make before their timed loops. The
// index must be 0 to 2 and has to mean the same area in setLabel().
const Bytes& areaFor(int which) {
    static const Bytes areas[] = {leafArea(200, 400), leafArea(2600, 4400), keyArea()};
    return areas[which];
}

void setLabel(benchmark::State& state, int which) {
    static const char* const names[] = {"album, short notes", "album, long notes", "title key entries"};
    state.SetLabel(names[which]);
}

void BM_Compress(benchmark::State& state) {
    const Bytes& area = areaFor(static_cast<int>(state.range(0)));
    Bytes out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gl::tps::compressArea(area, out));
        benchmark::ClobberMemory();
    }
    // Plain bytes are counted, not packed ones, so the rates of the three benchmarks compare
    // directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * area.size()));
    state.counters["ratio"] = static_cast<double>(out.size()) / static_cast<double>(area.size());
    setLabel(state, static_cast<int>(state.range(0)));
}

void BM_Decompress(benchmark::State& state) {
    const Bytes& area = areaFor(static_cast<int>(state.range(0)));
    Bytes packed;
    // Packing happens once, outside the timed loop, so it adds nothing to the decompression time.
    gl::tps::compressArea(area, packed);
    Bytes out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gl::tps::decompressArea(packed, area.size(), out).isOk());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * area.size()));
    setLabel(state, static_cast<int>(state.range(0)));
}

void BM_Memcpy(benchmark::State& state) {
    const Bytes& area = areaFor(static_cast<int>(state.range(0)));
    Bytes out(area.size());
    for (auto _ : state) {
        std::memcpy(out.data(), area.data(), area.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * area.size()));
    setLabel(state, static_cast<int>(state.range(0)));
}

BENCHMARK(BM_Memcpy)->DenseRange(0, 2);
BENCHMARK(BM_Compress)->DenseRange(0, 2);
BENCHMARK(BM_Decompress)->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
