// A catalogue held in memory behind the file operation interface, for report
// tests: records keep their numbers from 1, SET and SETKEY order them as the
// catalogue's keys do (NOCASE folding, numeric components by value, OPT
// leaving out all-blank records, equal keys by record number), SEND texts
// are recorded, and a read can be made to fail.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/album_record.h"
#include "catalog/catalogue_declaration.h"
#include "storage/file_kind.h"
#include "storage/file_ops.h"

namespace gl::reports::testing {

class MemoryCatalogue : public storage::FileKind {
public:
    struct Stored {
        std::int32_t number = 0;
        catalog::AlbumRecord record{};
    };
    std::vector<Stored> records;
    std::vector<std::string> sent;  // SEND texts in order
    int opens = 0;
    int closes = 0;
    int failReadAfter = -1;  // NEXT fails once this many reads have succeeded
    int failReadWith = 0;

    int createState(storage::FileDeclaration& file) override {
        file.kindState = std::make_unique<storage::FileKindState>();
        return 0;
    }
    storage::TransactionAbilities abilities() const override { return {true, false, true, true, false}; }

    // Adds a record directly (as a catalogue file made earlier would hold it).
    std::int32_t store(const catalog::AlbumRecord& record) {
        Stored s;
        s.number = static_cast<std::int32_t>(records.size()) + 1;
        s.record = record;
        records.push_back(s);
        return s.number;
    }

    storage::KindOutcome perform(storage::Op op, storage::FileDeclaration& file, const storage::OpArgs& args,
                                 storage::OpAnswer& answer) override {
        using storage::Op;
        switch (op) {
        case Op::OPEN: ++opens; return {};
        case Op::CLOSE: ++closes; return {};
        case Op::ADD: {
            catalog::AlbumRecord r;
            std::memcpy(r.bytes().data(), file.recordBuffer.data(), catalog::AlbumRecord::kSize);
            m_current = store(r);
            return {};
        }
        case Op::SETfile: order(file, -1); return {};
        case Op::SETkey: order(file, args.key); return {};
        case Op::NEXT: {
            if (failReadAfter >= 0 && m_reads >= failReadAfter) return storage::KindOutcome::fail(failReadWith);
            if (m_position >= m_order.size()) return storage::KindOutcome::fail(33);
            const Stored& s = records[m_order[m_position++]];
            std::memcpy(file.recordBuffer.data(), s.record.bytes().data(), catalog::AlbumRecord::kSize);
            m_current = s.number;
            ++m_reads;
            return {};
        }
        case Op::POINTERfile: answer.number = m_current; return {};
        case Op::RECORDSfile: answer.number = static_cast<std::int32_t>(records.size()); return {};
        case Op::SEND: sent.push_back(args.text); return {};
        default: return {};
        }
    }

private:
    // Key order: components compared in declaration order, text folded to
    // upper case under NOCASE; equal keys by record number.
    void order(const storage::FileDeclaration& file, int key) {
        m_order.clear();
        m_position = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (key >= 0 && (file.keys[static_cast<std::size_t>(key)].attributes & storage::kKeyOpt) &&
                allBlank(file, key, records[i].record))
                continue;
            m_order.push_back(i);
        }
        if (key < 0) return;
        std::stable_sort(m_order.begin(), m_order.end(), [&](std::size_t a, std::size_t b) {
            return compareKeys(file, key, records[a].record, records[b].record) < 0;
        });
    }
    static std::string component(const storage::FileDeclaration& file, int key, std::size_t c,
                                 const catalog::AlbumRecord& r) {
        const storage::KeyDeclaration& k = file.keys[static_cast<std::size_t>(key)];
        const storage::FieldDeclaration& f = file.fields[static_cast<std::size_t>(k.components[c].field)];
        const char* at = reinterpret_cast<const char*>(r.bytes().data()) + f.offset;
        if (f.type == storage::FieldType::DECIMAL) {
            catalog::Decimal d;
            std::memcpy(d.bytes.data(), at, 4);
            // Ordered text of the value: offset so that negatives sort first.
            char buffer[24];
            std::snprintf(buffer, sizeof buffer, "%020lld", static_cast<long long>(d.hundredths() + 100000000));
            return buffer;
        }
        std::string text(at, f.size);
        if (k.attributes & storage::kKeyNocase)
            for (char& ch : text)
                if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        return text;
    }
    static int compareKeys(const storage::FileDeclaration& file, int key, const catalog::AlbumRecord& a,
                           const catalog::AlbumRecord& b) {
        const auto& k = file.keys[static_cast<std::size_t>(key)];
        for (std::size_t c = 0; c < k.components.size(); ++c) {
            const std::string x = component(file, key, c, a);
            const std::string y = component(file, key, c, b);
            const int order = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
            if (order != 0) return order;
        }
        return 0;
    }
    static bool allBlank(const storage::FileDeclaration& file, int key, const catalog::AlbumRecord& r) {
        const auto& k = file.keys[static_cast<std::size_t>(key)];
        for (const storage::KeyComponent& c : k.components) {
            const storage::FieldDeclaration& f = file.fields[static_cast<std::size_t>(c.field)];
            const std::uint8_t* at = r.bytes().data() + f.offset;
            const std::uint8_t blank = f.type == storage::FieldType::STRING ? ' ' : 0;
            for (std::size_t i = 0; i < f.size; ++i)
                if (at[i] != blank) return false;
        }
        return true;
    }

    std::vector<std::size_t> m_order;
    std::size_t m_position = 0;
    std::int32_t m_current = 0;
    int m_reads = 0;
};

}  // namespace gl::reports::testing
