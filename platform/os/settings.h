// The settings file service, INI format: read an entry (section, entry,
// default, file name) and write one (section, entry, value, file name).
// Section and entry names compare without regard to letter case; a write
// keeps every other section, entry, comment and blank line where it was,
// creates the file when missing, and replaces the file atomically (temporary
// file, flush to disk, rename) so a crash leaves the old or the new file,
// never a torn one. A bare file name, in any letter case ("grooveledger.ini",
// "Grooveledger.ini") names one file, in lower case, in the settings folder;
// a name with a folder part is used as it is.
// The settings folder is $GL_SETTINGS_DIR if set, else
// $XDG_CONFIG_HOME/grooveledger, else ~/.config/grooveledger; the working
// folder is $GL_WORK_DIR if set, else the current folder.
// Plain C++ over POSIX; no state beyond the folder, so tests make their own.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace gl::os {

class SettingsFiles {
public:
    // Settings in the folder the environment names.
    SettingsFiles();
    explicit SettingsFiles(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return m_folder; }
    std::filesystem::path pathOf(const std::string& fileName) const;

    // The entry's value with surrounding blanks (and one pair of surrounding
    // double quotes) removed, or the default when the file, section or entry
    // is missing.
    std::string readEntry(const std::string& section, const std::string& entry, const std::string& defaultValue,
                          const std::string& fileName) const;
    // False when the file could not be written (the old file is then intact).
    bool writeEntry(const std::string& section, const std::string& entry, const std::string& value,
                    const std::string& fileName) const;

private:
    std::filesystem::path m_folder;
};

// The same two on a file's contents, as the file functions use them: the
// entry's value (or the default), and the contents with the entry written.
std::string readEntryIn(std::string_view contents, const std::string& section, const std::string& entry,
                        const std::string& defaultValue);
std::string withEntry(std::string_view contents, const std::string& section, const std::string& entry,
                      const std::string& value);

// The settings folder the environment names (see above).
std::filesystem::path defaultSettingsFolder();

// The working folder for first-start files: $GL_WORK_DIR if set, else the
// process's current folder.
std::filesystem::path defaultWorkingFolder();

// Writes a whole file atomically: temporary file in the same folder, fsync,
// rename over the target, fsync of the folder. Creates missing folders.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& contents);

}  // namespace gl::os
