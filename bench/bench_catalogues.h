// The generated catalogue files the benchmarks work on: a header record and
// `albums` generated albums in a TPS file, written once per size (and
// variant, length of notes and way of making) into a private folder that is removed at exit; or, when
// GL_BENCH_DIR names a folder, kept there and reused by later runs (the
// generator is deterministic, so a reused file holds the same albums).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "bench/album_generator.h"
#include "catalog/startup_catalogue.h"
#include "platform/os/os_file.h"
#include "storage/tps_kind.h"

namespace gl::bench {

inline int benchAlbumCount(int fallback) {
    const char* n = std::getenv("GL_BENCH_ALBUMS");
    return n ? std::atoi(n) : fallback;
}

// How a catalogue is made: albums with long or short notes, added one by
// one in commits of 1,000 (as a catalogue grows in use, its regions
// never moved by a close but the last) or imported (streamed, its keys
// built afterwards and the file packed by the close, as the CSV import
// makes it).
struct CatalogueMaking {
    NotesLength notes = NotesLength::Long;
    bool imported = false;
    std::string suffix() const {
        return std::string(imported ? "-imported" : "") + (notes == NotesLength::Short ? "-short" : "");
    }
};

class BenchCatalogues {
public:
    BenchCatalogues() {
        if (const char* kept = std::getenv("GL_BENCH_DIR")) {
            m_folder = kept;
            m_keep = true;
            std::filesystem::create_directories(m_folder);
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "edit-bench-XXXXXX").string();
        m_folder = ::mkdtemp(pattern.data());
    }
    ~BenchCatalogues() {
        std::error_code ignored;
        if (!m_keep) std::filesystem::remove_all(m_folder, ignored);
    }
    const std::filesystem::path& folder() const { return m_folder; }

    // Stores one more record in the catalogue being generated.
    using AddRecord = std::function<void(const catalog::AlbumRecord&)>;
    // Sees every generated album (its number from 1) just before it is
    // added, and may add records of its own first.
    using AlbumHook = std::function<void(int number, const catalog::AlbumRecord& album, const AddRecord& add)>;

    // The catalogue of that size. A hook that adds records makes another
    // catalogue: give it its own `variant` name.
    const std::string& pristine(int albums, const AlbumHook& each = {}, const std::string& variant = "albums",
                                const CatalogueMaking& making = {}) {
        const std::string path =
            (m_folder / (variant + making.suffix() + "-" + std::to_string(albums) + ".grv")).string();
        if (auto it = m_made.find(path); it != m_made.end()) return *it;
        if (m_keep && std::filesystem::exists(path)) {
            AlbumGenerator generator(1801, making.notes);
            catalog::AlbumRecord album;
            const AddRecord alreadyStored = [](const catalog::AlbumRecord&) {};
            for (int i = 1; each && i <= albums; ++i) {
                generator.next(album, i);
                each(i, album, alreadyStored);
            }
            return *m_made.insert(path).first;
        }
        const std::string building = path + ".part";
        catalog::ProgramState state;
        state.SHELFWRIGHTFILE.set(building);
        os::FileSystem files;
        storage::TpsFileKind kind(files);
        storage::FileDeclaration file = catalog::makeShelfwright(state, &kind);
        storage::FileOps ops;
        ops.CREATE(file);
        ops.OPEN(file, storage::kProgramOpenMode);
        if (making.imported) {
            ops.SEND(file, "DEFERFLUSH=ON");
            ops.STREAM(file);
        }
        state.MOV.clear();
        const AddRecord add = [&](const catalog::AlbumRecord& record) {
            state.MOV = record;
            if (making.imported) {
                ops.APPEND(file);
            } else {
                ops.ADD(file);
            }
        };
        add(state.MOV);
        AlbumGenerator generator(1801, making.notes);
        if (!making.imported) ops.LOGOUT(1, {&file});
        catalog::AlbumRecord album;
        for (int i = 1; i <= albums; ++i) {
            generator.next(album, i);
            if (each) each(i, album, add);
            add(album);
            if (!making.imported && i % 1000 == 0) {
                ops.COMMIT();
                ops.LOGOUT(1, {&file});
            }
        }
        if (making.imported) {
            ops.FLUSH(file);
            ops.BUILD(file);
        } else {
            ops.COMMIT();
        }
        if (ops.CLOSE(file) != 0) {
            std::fprintf(stderr, "making %s failed: %s\n", path.c_str(), ops.ERROR().c_str());
            std::abort();
        }
        std::filesystem::rename(building, path);  // only whole catalogues are reused
        return *m_made.insert(path).first;
    }

    // A fresh copy of a catalogue, to work on.
    std::string copy(const std::string& pristinePath) {
        const std::string target = (m_folder / "work.grv").string();
        std::filesystem::copy_file(pristinePath, target, std::filesystem::copy_options::overwrite_existing);
        return target;
    }
    std::string copy(int albums, const CatalogueMaking& making = {}) {
        return copy(pristine(albums, {}, "albums", making));
    }

private:
    std::filesystem::path m_folder;
    std::set<std::string> m_made;  // catalogues made or found in this run
    bool m_keep = false;
};

}  // namespace gl::bench
