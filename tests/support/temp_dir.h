// TempDir: a fresh folder under the system temporary folder for one test,
// removed with everything in it when the object goes out of scope.
#pragma once

#include <filesystem>
#include <string>

namespace gl::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Full path of a file inside the folder.
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

}  // namespace gl::testing
