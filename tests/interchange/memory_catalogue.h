// A catalogue file kind for the conversion tests: records live in memory,
// keyed by the identity of the file on disk (so they follow it through a
// rename), while each CREATE and OPEN also makes or opens the file on disk
// with the open's sharing mode, so existence and sharing behave as with a
// real catalogue. Failures can be scripted for the n-th call of an
// operation, and every operation performed is logged with its file's label.
#pragma once

#include <map>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "catalog/album_record.h"
#include "platform/os/os_file.h"
#include "storage/file_kind.h"

namespace gl::interchange::testing {

class MemoryCatalogueKind : public storage::FileKind {
public:
    explicit MemoryCatalogueKind(const os::FileSystem& files) : m_files(files) {}

    using Records = std::vector<catalog::AlbumRecord>;
    // The records of the file now at `path` (an empty list when none is).
    Records& at(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            m_none.clear();
            return m_none;
        }
        return m_catalogues[st.st_ino];
    }
    std::vector<std::pair<std::string, storage::Op>> performed;
    // Operation -> (call number from 1, error code).
    std::map<storage::Op, std::pair<int, int>> failures;

    int createState(storage::FileDeclaration& file) override {
        file.kindState = std::make_unique<State>();
        return 0;
    }
    storage::TransactionAbilities abilities() const override { return {}; }

    storage::KindOutcome perform(storage::Op op, storage::FileDeclaration& file, const storage::OpArgs& args,
                                 storage::OpAnswer&) override {
        using storage::KindOutcome;
        using storage::Op;
        performed.emplace_back(file.label, op);
        if (auto it = failures.find(op); it != failures.end() && --it->second.first == 0) {
            return KindOutcome::fail(it->second.second);
        }
        auto& s = static_cast<State&>(*file.kindState);
        const std::string path = file.name();
        switch (op) {
        case Op::CREATE: {
            os::File created;
            if (const int code = m_files.create(path, os::kAccessReadWrite, created).code())
                return KindOutcome::fail(code);
            at(path).clear();
            return {};
        }
        case Op::OPEN: {
            if (const int code = m_files.open(path, static_cast<unsigned>(args.mode), s.file).code()) {
                return KindOutcome::fail(code);
            }
            s.path = path;
            return {};
        }
        case Op::SETfile: s.position = 0; return {};
        case Op::NEXT: {
            const Records& records = at(s.path);
            if (s.position >= records.size()) return KindOutcome::fail(33);
            std::copy_n(records[s.position++].bytes().data(), catalog::AlbumRecord::kSize, file.recordBuffer.data());
            return {};
        }
        case Op::APPEND: {
            catalog::AlbumRecord record;
            record.copyFrom(std::span<const std::uint8_t, catalog::AlbumRecord::kSize>(file.recordBuffer.data(),
                                                                                       catalog::AlbumRecord::kSize));
            at(s.path).push_back(record);
            return {};
        }
        case Op::CLOSE: s.file.close(); return {};
        default: return {};
        }
    }

    bool performedOn(const std::string& label, storage::Op op) const {
        for (const auto& [l, o] : performed) {
            if (l == label && o == op) return true;
        }
        return false;
    }

private:
    struct State : storage::FileKindState {
        os::File file;
        std::string path;
        std::size_t position = 0;
    };
    const os::FileSystem& m_files;
    std::map<ino_t, Records> m_catalogues;
    Records m_none;
};

}  // namespace gl::interchange::testing
