// A small in-memory file kind standing in for catalogue files in tests:
// named files of records addressed by record numbers that are never reused,
// read in record-number order, with scripted open results and a record of
// the engine commands sent.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "catalog/album_record.h"
#include "storage/file_kind.h"

namespace gl::testing {

// Keeps each file as an ordered map from record number to raw bytes and answers engine operations
// on it through perform. Each call is logged first, then checked against the scripted failures,
// and only then carried out. The open name and the two positions live in a State that createState
// hangs on the declaration, so createState must run before perform. Record contents travel through
// the declaration's recordBuffer in both directions. Tests can fill and read the same maps with
// add and records, which bypass the log and the scripted failures.
class MemoryCatalogueKind : public storage::FileKind {
public:
    struct File {
        std::map<std::int32_t, std::vector<std::uint8_t>> records;
        // Starts at 1 so that a position of 0 can mean before the first record.
        std::int32_t nextPointer = 1;
    };

    std::map<std::string, File> files;
    std::deque<int> openResults;  // codes the next opens fail with (0: open normally)
    // An entry fails every call of its operation until it is removed, and for OPEN it wins before
    // openResults is touched.
    std::map<storage::Op, int> failWith;
    std::vector<std::string> sent;
    std::vector<storage::Op> performed;

    // Adds a record to a file, creating the file when missing; its record number.
    std::int32_t add(const std::string& name, const catalog::AlbumRecord& record) {
        File& file = files[name];
        const auto bytes = record.bytes();
        file.records[file.nextPointer] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        return file.nextPointer++;
    }
    std::vector<catalog::AlbumRecord> records(const std::string& name) const {
        std::vector<catalog::AlbumRecord> out;
        const auto it = files.find(name);
        if (it == files.end()) return out;
        for (const auto& [pointer, bytes] : it->second.records) {
            catalog::AlbumRecord record;
            // The span has a fixed extent, so each stored record must be exactly kSize bytes long.
            record.copyFrom(std::span<const std::uint8_t, catalog::AlbumRecord::kSize>(bytes.data(), bytes.size()));
            out.push_back(record);
        }
        return out;
    }

    int createState(storage::FileDeclaration& file) override {
        file.kindState = std::make_unique<State>();
        return 0;
    }
    storage::TransactionAbilities abilities() const override { return {true, true, true, true, true}; }

    storage::KindOutcome perform(storage::Op op, storage::FileDeclaration& decl, const storage::OpArgs& args,
                                 storage::OpAnswer& answer) override {
        using storage::KindOutcome;
        using storage::Op;
        performed.push_back(op);
        if (const auto it = failWith.find(op); it != failWith.end()) return KindOutcome::fail(it->second);
        auto& s = static_cast<State&>(*decl.kindState);
        // Looked up afresh on each call, so a file that a test removes while it is open gives 37
        // from then on.
        const auto found = s.name.empty() ? files.end() : files.find(s.name);
        File* file = found == files.end() ? nullptr : &found->second;
        const bool needsFile =
            op != Op::CREATE && op != Op::OPEN && op != Op::CLOSE && op != Op::SEND && op != Op::BUILDfile;
        if (needsFile && file == nullptr) return KindOutcome::fail(37);
        switch (op) {
        case Op::CREATE: files[decl.name()] = File{}; return {};
        case Op::OPEN: {
            // One code is used up per OPEN, before the file is looked for: with {32} the first
            // OPEN fails with 32 and the second goes by whether the file exists.
            if (!openResults.empty()) {
                const int code = openResults.front();
                openResults.pop_front();
                if (code != 0) return KindOutcome::fail(code);
            }
            if (files.find(decl.name()) == files.end()) return KindOutcome::fail(2);
            s.name = decl.name();
            return {};
        }
        case Op::CLOSE: s = State{}; return {};
        case Op::ADD:
            file->records[file->nextPointer] = bytesOf(decl);
            // The new record becomes current, so a following PUT or DELETE acts on it; the NEXT
            // position stays where it was.
            s.current = file->nextPointer++;
            return {};
        case Op::PUT: file->records[s.current] = bytesOf(decl); return {};
        case Op::DELETE: file->records.erase(s.current); return {};
        case Op::SETfile: s.last = 0; return {};
        case Op::NEXT: {
            // Searching for the first number above last steps over deleted records: with records 1
            // and 3 and last at 1, NEXT gives 3.
            const auto it = file->records.upper_bound(s.last);
            if (it == file->records.end()) return KindOutcome::fail(33);
            s.last = s.current = it->first;
            load(decl, it->second);
            return {};
        }
        case Op::GETfileptr: {
            const auto it = file->records.find(args.pointer);
            if (it == file->records.end()) return KindOutcome::fail(35);
            // Only current moves, so a direct read in the middle of a NEXT pass does not disturb
            // the pass.
            s.current = it->first;
            load(decl, it->second);
            return {};
        }
        case Op::POINTERfile: answer.number = s.current; return {};
        case Op::RECORDSfile: answer.number = static_cast<std::int32_t>(file->records.size()); return {};
        case Op::SEND: sent.push_back(args.text); return {};
        default: return {};
        }
    }

private:
    struct State : storage::FileKindState {
        std::string name;
        std::int32_t current = 0;
        std::int32_t last = 0;
    };
    static std::vector<std::uint8_t> bytesOf(const storage::FileDeclaration& decl) {
        return std::vector<std::uint8_t>(decl.recordBuffer.begin(), decl.recordBuffer.end());
    }
    static void load(storage::FileDeclaration& decl, const std::vector<std::uint8_t>& bytes) {
        std::copy(bytes.begin(), bytes.end(), decl.recordBuffer.begin());
    }
};

}  // namespace gl::testing
