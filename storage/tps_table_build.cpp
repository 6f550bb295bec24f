// Key builds (BUILDfile, BUILDkey, BUILDdyn, PACK). A build reads the
// table's data records once from the keys' start record, sorts the entries
// it makes (setting sorted runs aside in a temporary file when there are
// more than its memory holds) and inserts them in key order, so the tree
// grows at one end instead of at random places.
#include "storage/tps_table_build.h"

#include <algorithm>
#include <cctype>

#include "storage/tps_build_runs.h"
#include "storage/tps_kind.h"

namespace gl::storage {

namespace {

using tps::TpsRecord;
using tps::TpsStatus;

// Commit a running build whenever this many pages are dirty.
constexpr std::size_t kBuildCommitPages = 400;

// Bytes one entry of a key takes in a batch: its key part and its slot.
std::uint64_t batchEntryBytes(const tps::KeyLayout& key) {
    return tps::kTableIdSize + 1 + key.valueSize() + (key.dup() ? 4 : 0) + 8;
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// A field named in a BUILDdyn text: its full label ("MOV:TITLE") or the part
// after the prefix ("TITLE").
int fieldNamed(const FileDeclaration& file, std::string_view name) {
    for (std::size_t i = 0; i < file.fields.size(); ++i) {
        const std::string& label = file.fields[i].name;
        const auto colon = label.find(':');
        const std::string_view bare = colon == std::string::npos ? label : std::string_view(label).substr(colon + 1);
        if (sameIgnoringCase(label, name) || sameIgnoringCase(bare, name)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

TpsStatus TableBuilder::replaceCollation() {
    m_records.setCollation(tps::Collation::builtIn(m_records.collation.oem));
    return m_records.file->insert(
        tps::makeRecord(tps::collationKey(m_records.table), m_records.collation.recordData()));
}

// One key's build: where it starts, the count so far, the entries made
// from the data records and the lowest record refused by a unique key.
struct TableBuilder::KeyBuild {
    int key = 0;
    tps::RecordNumber start = 0;
    std::uint32_t count = 0;
    EntryBatch entries;
    // Sorted runs of earlier entries set aside in the temporary file.
    std::vector<EntryRun> runs;
    tps::RecordNumber remembered = 0;
    // No entry at all when the build began: nothing to look up before an
    // insert.
    bool startedEmpty = false;
};

TpsStatus TableBuilder::buildKey(int key) { return buildKeys({key}); }

TpsStatus TableBuilder::buildKeys(const std::vector<int>& keys) {
    std::vector<KeyBuild> pending;
    for (const int key : keys) {
        std::optional<KeyBuild> build;
        if (TpsStatus s = prepareBuild(key, build); !s.isOk()) return s;
        if (build) pending.push_back(std::move(*build));
    }
    if (pending.empty()) return TpsStatus::success();
    std::optional<tps::Counts> table;
    if (TpsStatus s = m_records.readCounts(tps::kTableCounts, table); !s.isOk()) return s;
    const std::uint64_t records = table ? table->entries : 0;
    // Every key takes at most one entry per record, so the batches fill
    // together: they hold the entries of this many records before they are
    // set aside as runs.
    std::uint64_t perRecord = 0;
    for (const KeyBuild& build : pending) perRecord += batchEntryBytes(m_records.layoutOf(build.key));
    const std::uint64_t batchRecords =
        std::clamp<std::uint64_t>(m_records.kind.buildMemory() / perRecord, 1, std::max<std::uint64_t>(records, 1));
    for (KeyBuild& build : pending) {
        const tps::KeyLayout& key = m_records.layoutOf(build.key);
        build.entries = EntryBatch(static_cast<std::size_t>(batchEntryBytes(key) - 8), batchRecords);
    }
    EntrySpill spill(m_records.kind.fileSystem(), m_records.file->path());
    if (TpsStatus s = collectEntries(pending, batchRecords, spill); !s.isOk()) return s;
    bool duplicate = false;
    for (KeyBuild& build : pending) {
        if (TpsStatus s = insertEntries(build, spill); !s.isOk()) return s;
        duplicate |= build.remembered != 0;
    }
    if (TpsStatus s = m_records.file->commit(); !s.isOk()) return s;
    return duplicate ? TpsStatus::error(40) : TpsStatus::success();
}

TpsStatus TableBuilder::prepareBuild(int keyNumber, std::optional<KeyBuild>& out) {
    out.reset();
    const bool inMemory = m_records.isDynamic(keyNumber);
    const tps::KeyLayout& key = m_records.layoutOf(keyNumber);
    std::optional<tps::Counts> stored;
    if (!inMemory) {
        if (TpsStatus s = m_records.readCounts(key.number, stored); !s.isOk()) return s;
    }
    const tps::Counts counts = stored.value_or(tps::Counts{});
    // A dynamic INDEX starts empty; FULLBUILD starts every key afresh; else
    // the valid-below mark says where, 0 meaning the key is complete.
    const tps::RecordNumber start = (inMemory || m_fullBuild) ? 1 : counts.mark;
    if (start == 0) return TpsStatus::success();
    KeyBuild build;
    build.key = keyNumber;
    build.start = start;
    build.count = counts.entries;
    if (inMemory) {
        m_records.dynamic.at(keyNumber).entries.clear();
        build.count = 0;
    } else if (key.index() || m_fullBuild) {
        // Entries of records from the start on are made again.
        build.count = 0;
        TpsStatus s =
            m_records.file->scanPrefix(tps::kindPrefix(m_records.table, key.number), [&](const TpsRecord& next, bool&) {
                const auto record = tps::keyEntryRecord(next.key(), next.data(), key.dup());
                if (record && *record < start) {
                    ++build.count;
                    return TpsStatus::success();
                }
                bool erased = false;
                return m_records.file->erase(next.key(), erased);
            });
        if (!s.isOk()) return s;
    }
    if (inMemory) {
        build.startedEmpty = true;
    } else {
        const tps::Bytes prefix = tps::kindPrefix(m_records.table, key.number);
        std::optional<TpsRecord> first;
        if (TpsStatus s = m_records.file->findNext(prefix, first); !s.isOk()) return s;
        build.startedEmpty = !first || !tps::hasPrefix(first->key(), prefix);
    }
    out = std::move(build);
    return TpsStatus::success();
}

TpsStatus TableBuilder::collectEntries(std::vector<KeyBuild>& builds, std::uint64_t batchRecords, EntrySpill& spill) {
    tps::RecordNumber from = builds.front().start;
    for (const KeyBuild& build : builds) from = std::min(from, build.start);
    const tps::Bytes dataPrefix = tps::kindPrefix(m_records.table, tps::kDataKind);
    tps::Bytes at = tps::dataKey(m_records.table, from);
    const TpsRecord* next = nullptr;
    if (TpsStatus s = m_records.file->peekExact(at, next); !s.isOk()) return s;
    if (!next) {
        if (TpsStatus s = m_records.file->peekNext(at, next); !s.isOk()) return s;
    }
    tps::Bytes image(m_records.recordLength);
    std::uint64_t batched = 0;
    while (next && tps::hasPrefix(next->key(), dataPrefix)) {
        // Where no file can be made beside the catalogue, the entries stay
        // in memory, as many as there are.
        if (batched == batchRecords && spill.begin().isOk()) {
            for (KeyBuild& build : builds) {
                if (build.entries.size() == 0) continue;
                build.entries.sort();
                build.runs.emplace_back();
                if (TpsStatus s = spill.write(build.entries, build.runs.back()); !s.isOk()) return s;
                build.entries.clear();
            }
            batched = 0;
        }
        at.assign(next->key().begin(), next->key().end());
        if (const auto record = tps::dataRecordNumber(next->key())) {
            m_records.fromStored(next->data(), image);
            for (KeyBuild& build : builds) {
                if (*record < build.start) continue;
                if (auto entry = m_records.entryFor(m_records.layoutOf(build.key), image, *record))
                    build.entries.add(entry->key, *record);
            }
            ++batched;
        }
        if (TpsStatus s = m_records.file->peekNext(at, next); !s.isOk()) return s;
    }
    for (KeyBuild& build : builds) build.entries.sort();
    return TpsStatus::success();
}

TpsStatus TableBuilder::insertEntries(KeyBuild& build, EntrySpill& spill) {
    const tps::KeyLayout& key = m_records.layoutOf(build.key);
    const bool inMemory = m_records.isDynamic(build.key);
    auto remember = [&build](tps::RecordNumber record) {
        if (build.remembered == 0 || record < build.remembered) build.remembered = record;
    };
    EntryMerge merge(&spill, build.runs, build.entries);
    tps::Bytes entryKey;
    for (bool first = true;; first = false) {
        tps::ByteView view;
        tps::RecordNumber record = 0;
        bool done = false;
        if (TpsStatus s = merge.next(view, record, done); !s.isOk()) return s;
        if (done) break;
        // Sorted, a unique key's equal values come one after the other, the
        // lowest record first.
        if (!first && !key.dup() && std::equal(view.begin(), view.end(), entryKey.begin(), entryKey.end())) {
            remember(record);
            continue;
        }
        entryKey.assign(view.begin(), view.end());
        const tps::Bytes data = key.dup() ? tps::Bytes{} : tps::bigEndian32(record);
        if (inMemory) {
            m_records.dynamic.at(build.key).entries.emplace(entryKey, data);
            ++build.count;
            continue;
        }
        if (!build.startedEmpty) {
            const TpsRecord* existing = nullptr;
            if (TpsStatus s = m_records.file->peekExact(entryKey, existing); !s.isOk()) return s;
            if (existing) {
                if (!key.dup() && tps::keyEntryRecord(existing->key(), existing->data(), false) != record) {
                    remember(record);
                }
                continue;
            }
        }
        // In key order, each entry goes just after the one before it.
        if (TpsStatus s = m_records.file->append(tps::makeRecord(entryKey, data)); !s.isOk()) return s;
        ++build.count;
        if (m_records.file->dirtyPageCount() >= kBuildCommitPages) {
            const tps::RecordNumber interim =
                build.remembered == 0 ? build.start : std::min(build.start, build.remembered);
            if (TpsStatus s = m_records.writeCounts(key.number, tps::Counts{build.count, interim}); !s.isOk()) return s;
            if (TpsStatus s = m_records.file->commit(); !s.isOk()) return s;
        }
    }
    build.entries = EntryBatch{};
    build.runs.clear();
    if (inMemory) return TpsStatus::success();
    return m_records.writeCounts(key.number, tps::Counts{build.count, build.remembered});
}

TpsStatus TableBuilder::buildDynamic(FileDeclaration& file, int key, const std::string& text) {
    if (!m_records.isDynamic(key)) return TpsStatus::error(80);
    tps::KeyLayout layout = m_records.keys[static_cast<std::size_t>(key)];
    layout.components.clear();
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        std::string part = trimmed(std::string_view(text).substr(from, comma - from));
        bool descending = false;
        if (!part.empty() && (part[0] == '+' || part[0] == '-')) {
            descending = part[0] == '-';
            part = trimmed(std::string_view(part).substr(1));
        }
        const int field = fieldNamed(file, part);
        if (field < 0) return TpsStatus::error(76);
        const FieldDeclaration& declared = file.fields[static_cast<std::size_t>(field)];
        if (declared.elements > 1) return TpsStatus::error(75);
        layout.components.push_back(tps::KeyComponentLayout{declared.type, declared.offset, declared.size, descending});
        from = comma + 1;
    }
    m_records.dynamic.at(key).layout = std::move(layout);
    return buildKey(key);
}

}  // namespace gl::storage
