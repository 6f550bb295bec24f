// Points HOME and the XDG user folders at a private temporary folder so that
// no test reads or writes the real user's settings or catalogues.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace gl::testing {

// Exports the folders the build gave the test main, unless already set.
inline void exportTestPaths(const char* testData, const char* sourceRoot) {
    ::setenv("GL_TEST_DATA", testData, 0);
    ::setenv("GL_SOURCE_DIR", sourceRoot, 0);
}

inline void useHermeticUserFolders() {
    std::string root = (std::filesystem::temp_directory_path() / "gl-home-XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr) return;
    ::setenv("HOME", root.c_str(), 1);
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        std::string dir = root + "/" + var;
        std::filesystem::create_directories(dir);
        ::chmod(dir.c_str(), 0700);
        ::setenv(var, dir.c_str(), 1);
    }
}

}  // namespace gl::testing
