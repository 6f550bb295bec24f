// Key builds (BUILDfile, BUILDkey, BUILDdyn, PACK). A build reads
// the table's data records once per key from the key's start record, sorts
// the entries it makes and inserts them in key order, so the tree grows at
// one end instead of at random places.
#include "storage/tps_table_build.h"

#include <algorithm>
#include <cctype>

namespace gl::storage {

namespace {

using tps::TpsRecord;
using tps::TpsStatus;

// Commit a running build whenever this many pages are dirty.
constexpr std::size_t kBuildCommitPages = 400;
// Memory the entries of one batch of key builds may take.
constexpr std::uint64_t kBuildMemoryBudget = 64ull << 20;

// Entries of one build. The key parts of one key's entries all have the
// same length, so they are packed end to end and sorted through 8-byte
// slots.
class EntryBatch {
public:
    EntryBatch() = default;
    EntryBatch(std::size_t entrySize, std::size_t expected) : m_entrySize(entrySize) {
        m_bytes.reserve(entrySize * expected);
        m_items.reserve(expected);
    }
    void add(const tps::Bytes& key, tps::RecordNumber record) {
        m_items.push_back(Item{static_cast<std::uint32_t>(m_items.size()), record});
        m_bytes.insert(m_bytes.end(), key.begin(), key.end());
    }
    void sort() {
        std::sort(m_items.begin(), m_items.end(), [this](const Item& a, const Item& b) {
            const auto ka = keyOf(a);
            const auto kb = keyOf(b);
            return std::lexicographical_compare(ka.begin(), ka.end(), kb.begin(), kb.end());
        });
    }
    std::size_t size() const { return m_items.size(); }
    tps::ByteView key(std::size_t i) const { return keyOf(m_items[i]); }
    tps::RecordNumber record(std::size_t i) const { return m_items[i].record; }

private:
    struct Item {
        std::uint32_t slot;
        tps::RecordNumber record;
    };
    tps::ByteView keyOf(const Item& item) const {
        return tps::ByteView(m_bytes).subspan(std::size_t{item.slot} * m_entrySize, m_entrySize);
    }
    std::size_t m_entrySize = 0;
    tps::Bytes m_bytes;
    std::vector<Item> m_items;
};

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
    m_records.collation = tps::Collation::builtIn(m_records.collation.oem);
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
    std::optional<tps::Counts> table;
    if (TpsStatus s = m_records.readCounts(tps::kTableCounts, table); !s.isOk()) return s;
    const std::uint64_t records = table ? table->entries : 0;
    // Keys are built together in batches whose entries fit the memory
    // budget, so the data records are read once per batch, not per key.
    bool duplicate = false;
    for (std::size_t first = 0; first < pending.size();) {
        std::size_t last = first;
        std::uint64_t bytes = 0;
        do {
            bytes += records * batchEntryBytes(m_records.layoutOf(pending[last].key));
            ++last;
        } while (last < pending.size() &&
                 bytes + records * batchEntryBytes(m_records.layoutOf(pending[last].key)) <= kBuildMemoryBudget);
        for (std::size_t i = first; i < last; ++i) {
            const tps::KeyLayout& key = m_records.layoutOf(pending[i].key);
            pending[i].entries = EntryBatch(static_cast<std::size_t>(batchEntryBytes(key) - 8), records);
        }
        std::vector<KeyBuild> batch(std::make_move_iterator(pending.begin() + static_cast<std::ptrdiff_t>(first)),
                                    std::make_move_iterator(pending.begin() + static_cast<std::ptrdiff_t>(last)));
        if (TpsStatus s = collectEntries(batch); !s.isOk()) return s;
        for (KeyBuild& build : batch) {
            if (TpsStatus s = insertEntries(build); !s.isOk()) return s;
            duplicate |= build.remembered != 0;
        }
        if (TpsStatus s = m_records.file->commit(); !s.isOk()) return s;
        first = last;
    }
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

TpsStatus TableBuilder::collectEntries(std::vector<KeyBuild>& builds) {
    if (builds.empty()) return TpsStatus::success();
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
    while (next && tps::hasPrefix(next->key(), dataPrefix)) {
        at.assign(next->key().begin(), next->key().end());
        if (const auto record = tps::dataRecordNumber(next->key())) {
            m_records.fromStored(next->data(), image);
            for (KeyBuild& build : builds) {
                if (*record < build.start) continue;
                if (auto entry = m_records.entryFor(m_records.layoutOf(build.key), image, *record))
                    build.entries.add(entry->key, *record);
            }
        }
        if (TpsStatus s = m_records.file->peekNext(at, next); !s.isOk()) return s;
    }
    for (KeyBuild& build : builds) build.entries.sort();
    return TpsStatus::success();
}

TpsStatus TableBuilder::insertEntries(KeyBuild& build) {
    const tps::KeyLayout& key = m_records.layoutOf(build.key);
    const bool inMemory = m_records.isDynamic(build.key);
    auto remember = [&build](tps::RecordNumber record) {
        if (build.remembered == 0 || record < build.remembered) build.remembered = record;
    };
    const EntryBatch& entries = build.entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const tps::ByteView view = entries.key(i);
        const tps::Bytes entryKey(view.begin(), view.end());
        const tps::RecordNumber record = entries.record(i);
        const tps::Bytes data = key.dup() ? tps::Bytes{} : tps::bigEndian32(record);
        // Sorted, a unique key's equal values come one after the other.
        if (i > 0 && !key.dup() && std::equal(view.begin(), view.end(), entries.key(i - 1).begin())) {
            remember(record);
            continue;
        }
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
