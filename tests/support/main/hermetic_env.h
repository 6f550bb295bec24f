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

// Points HOME and the XDG folders at a new private folder for the life of
// the object, and removes that folder with everything in it afterwards (only
// in the process that made it: a forked child leaves it to its parent).
class HermeticUserFolders {
public:
    HermeticUserFolders() {
        std::string root = (std::filesystem::temp_directory_path() / "gl-home-XXXXXX").string();
        if (::mkdtemp(root.data()) == nullptr) return;
        m_root = root;
        ::setenv("HOME", root.c_str(), 1);
        for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            std::string dir = root + "/" + var;
            std::filesystem::create_directories(dir);
            ::chmod(dir.c_str(), 0700);
            ::setenv(var, dir.c_str(), 1);
        }
    }
    ~HermeticUserFolders() {
        if (m_root.empty() || ::getpid() != m_owner) return;
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    HermeticUserFolders(const HermeticUserFolders&) = delete;
    HermeticUserFolders& operator=(const HermeticUserFolders&) = delete;

private:
    std::string m_root;
    pid_t m_owner = ::getpid();
};

}  // namespace gl::testing
