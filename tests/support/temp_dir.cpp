/*
 * Makes a uniquely named folder and later deletes its whole tree.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>

namespace gl::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gl-test-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern becomes the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    // Keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace gl::testing
