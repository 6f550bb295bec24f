// Helpers shared by the TPS engine tests: building records, opening files
// through a fresh engine, listing a file's records and reading raw bytes.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/os_file.h"
#include "storage/tps/tps_check.h"
#include "storage/tps/tps_file.h"

namespace gl::tps::testing {

inline constexpr unsigned kReadWriteDenyWrite = 0x22;
inline constexpr unsigned kReadDenyNone = 0x40;

inline Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A record with key `key` and `dataSize` data bytes of `fill`.
inline TpsRecord makeRecord(std::string_view key, std::size_t dataSize, std::uint8_t fill = ' ') {
    Bytes b = bytesOf(key);
    b.insert(b.end(), dataSize, fill);
    return TpsRecord(std::move(b), key.size());
}

// Every record of the file in key order, the empty record first.
inline std::vector<TpsRecord> allRecords(TpsFile& file) {
    std::vector<TpsRecord> out;
    std::optional<TpsRecord> r;
    EXPECT_TRUE(file.findExact({}, r).isOk());
    if (r) out.push_back(*r);
    Bytes key;
    for (;;) {
        EXPECT_TRUE(file.findNext(key, r).isOk());
        if (!r) break;
        key.assign(r->key().begin(), r->key().end());
        out.push_back(*r);
    }
    return out;
}

// The records as a state to compare with a model: a file that never
// committed holds no tree, which counts as the empty record alone.
inline std::vector<TpsRecord> stateOf(TpsFile& file) {
    auto records = allRecords(file);
    if (records.empty()) records.emplace_back();
    return records;
}

// The records a model holds, keyed like the tree, the empty record included.
using Model = std::map<Bytes, TpsRecord>;
inline std::vector<TpsRecord> modelRecords(const Model& model) {
    std::vector<TpsRecord> out{TpsRecord()};
    for (const auto& [key, record] : model) out.push_back(record);
    return out;
}

inline Bytes fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void expectSound(TpsFile& file) {
    TpsCheckReport report;
    ASSERT_TRUE(checkFile(file, report).isOk());
    EXPECT_TRUE(report.ok) << report.violation << " (page " << report.page << ")";
}

// One engine over plain file services, with a file opened in it.
// Tests run with a cache of about a hundred small pages, so that their files
// outgrow it and pages are read again from the disk, and their transactions
// soon hold dirty leaves as images only.
inline constexpr TpsCacheBudget kSmallCache{
    .branchBytes = 64 * 1024, .leafBytes = 64 * 1024, .dirtyRecordBytes = 64 * 1024};

struct Opened {
    explicit Opened(const std::string& path, unsigned mode = kReadWriteDenyWrite, os::FaultPlan* faults = nullptr,
                    TpsCacheBudget cache = kSmallCache)
        : fs(faults), engine(fs, cache) {
        status = engine.openOrCreate(path, mode, file);
    }
    os::FileSystem fs;
    TpsEngine engine;
    TpsFile* file = nullptr;
    TpsStatus status;
};

}  // namespace gl::tps::testing
