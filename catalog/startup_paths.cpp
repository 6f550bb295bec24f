/*
 * Works out the program's folders from the environment and puts the example catalogue into the
 * working folder. The path shippedExample finds is what provideExample takes as its source, and an
 * empty one means there is nothing to copy. File checks and copying use error codes, so a failure
 * there gives an empty path or false instead of an exception.
 */
#include "catalog/startup_paths.h"

#include <QCoreApplication>
#include <cstdlib>
#include <system_error>

#include "platform/code_page.h"
#include "platform/os/settings.h"

namespace gl::catalog {

namespace {

// A variable set to nothing counts as unset: both give an empty path.
std::filesystem::path fromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

StartupFolders startupFolders() {
    StartupFolders folders;
    folders.settings = os::defaultSettingsFolder();
    if (auto work = fromEnvironment("GL_WORK_DIR"); !work.empty()) {
        folders.working = work;
    } else if (auto data = fromEnvironment("XDG_DATA_HOME"); !data.empty()) {
        folders.working = data / "grooveledger";
    } else {
        folders.working = fromEnvironment("HOME") / ".local" / "share" / "grooveledger";
    }
    return folders;
}

std::filesystem::path shippedExample() {
    std::vector<std::filesystem::path> folders;
    if (auto data = fromEnvironment("GL_DATA_DIR"); !data.empty()) folders.push_back(data);
    // applicationDirPath needs the application object; without one, GL_DATA_DIR alone is searched.
    if (QCoreApplication::instance() != nullptr) {
        const std::filesystem::path program = platform::toOsPath(QCoreApplication::applicationDirPath());
        folders.push_back(program);
        folders.push_back(program / "data");
        folders.push_back(program / ".." / "data");
        folders.push_back(program / ".." / "share" / "grooveledger");
    }
    std::error_code error;
    for (const auto& folder : folders) {
        const auto candidate = folder / "Example.grv";
        // The first folder holding the file wins, so GL_DATA_DIR goes before the program's own
        // folders. Normalizing turns /opt/gl/bin/../data/Example.grv into
        // /opt/gl/data/Example.grv.
        if (std::filesystem::is_regular_file(candidate, error)) return candidate.lexically_normal();
    }
    return {};
}

bool provideExample(const std::filesystem::path& workingFolder, const std::filesystem::path& shipped) {
    std::error_code error;
    const auto target = workingFolder / "Example.grv";
    if (std::filesystem::exists(target, error)) return true;
    if (shipped.empty()) return false;
    std::filesystem::create_directories(workingFolder, error);
    // The copy sets error afresh, so an earlier folder error does not count by itself. A file that
    // has appeared since the check is kept and counts as success.
    std::filesystem::copy_file(shipped, target, std::filesystem::copy_options::skip_existing, error);
    return !error && std::filesystem::exists(target, error);
}

}  // namespace gl::catalog
