// The generated catalogue files the editing and find benchmarks work on: a
// header record and `albums` generated albums in a TPS file, written once per
// size into a private folder that is removed at exit; or, when GL_BENCH_DIR
// names a folder, kept there and reused by later runs (the generator is
// deterministic, so a reused file holds the same albums).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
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

    // The catalogue of that size; `each` sees every album as it is added.
    const std::string& pristine(int albums, const std::function<void(const catalog::AlbumRecord&)>& each = {}) {
        if (auto it = m_made.find(albums); it != m_made.end()) return it->second;
        const std::string path = (m_folder / ("albums-" + std::to_string(albums) + ".grv")).string();
        if (m_keep && std::filesystem::exists(path)) {
            AlbumGenerator generator;
            catalog::AlbumRecord album;
            for (int i = 1; each && i <= albums; ++i) {
                generator.next(album, i);
                each(album);
            }
            return m_made[albums] = path;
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
        state.MOV.clear();
        ops.ADD(file);
        AlbumGenerator generator;
        ops.LOGOUT(1, {&file});
        for (int i = 1; i <= albums; ++i) {
            generator.next(state.MOV, i);
            ops.ADD(file);
            if (each) each(state.MOV);
            if (i % 1000 == 0) {
                ops.COMMIT();
                ops.LOGOUT(1, {&file});
            }
        }
        ops.COMMIT();
        ops.CLOSE(file);
        std::filesystem::rename(building, path);  // only whole catalogues are reused
        return m_made[albums] = path;
    }

    // A fresh copy of the catalogue of that size, to work on.
    std::string copy(int albums) {
        const std::string target = (m_folder / "work.grv").string();
        std::filesystem::copy_file(pristine(albums), target, std::filesystem::copy_options::overwrite_existing);
        return target;
    }

private:
    std::filesystem::path m_folder;
    std::map<int, std::string> m_made;
    bool m_keep = false;
};

}  // namespace gl::bench
