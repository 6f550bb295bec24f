// Dated backups of a catalogue: names, what they hold, how many are kept.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "catalog/backups.h"
#include "platform/os/fault_plan.h"
#include "tests/support/temp_dir.h"

namespace gl::catalog {
namespace {

// Reads in binary so that the bytes compare unchanged on every platform. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(BackupsTest, DatedCopiesOfWhichTheNewestTenStay) {
    gl::testing::TempDir dir;
    const std::string catalogue = dir.file("Jazz.grv");
    const std::filesystem::path folder = defaultBackupFolder(dir.path());
    EXPECT_EQ(folder, dir.path() / "backups");
    std::ofstream(dir.file("other-20260101-000000.grv")) << "not a backup of Jazz";
    os::FileSystem files;
    // 12 backups a day apart, each of a different version of the catalogue.
    const auto first = std::chrono::system_clock::from_time_t(1'790'000'000);
    std::vector<std::filesystem::path> made;
    for (int day = 0; day < 12; ++day) {
        // The temporary stream closes at the end of this statement, so the whole version is on
        // disk before makeBackup reads it.
        std::ofstream(catalogue, std::ios::binary | std::ios::trunc) << "version " << day;
        // The time is passed in, so the dated names differ by a day each without the test having
        // to wait.
        BackupRequest request{catalogue, folder, first + std::chrono::hours(24 * day)};
        std::filesystem::path backup;
        ASSERT_TRUE(makeBackup(files, request, backup).isOk()) << day;
        EXPECT_EQ(contentsOf(backup), "version " + std::to_string(day));
        EXPECT_EQ(backup.filename().string().size(), std::string("Jazz-YYYYMMDD-HHMMSS.grv").size());
        EXPECT_EQ(backup.filename().string().rfind("Jazz-20", 0), 0u) << backup;
        made.push_back(backup);
    }
    const std::vector<std::filesystem::path> kept = backupsOf(folder, catalogue);
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(kBackupsKept));
    // made runs from oldest to newest and kept the other way: with ten of twelve kept, kept[0] is
    // made[11] and kept[9] is made[2], which leaves made[0] and made[1] as the two removed.
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], made[made.size() - 1 - i]) << "newest first";
    EXPECT_FALSE(std::filesystem::exists(made[0]));
    EXPECT_FALSE(std::filesystem::exists(made[1]));
    std::size_t inFolder = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++inFolder;
    EXPECT_EQ(inFolder, kept.size()) << "no temporary file stays behind";
    EXPECT_TRUE(std::filesystem::exists(dir.file("other-20260101-000000.grv")));
}

TEST(BackupsTest, AFailedCopyLeavesNoBackup) {
    gl::testing::TempDir dir;
    const std::string catalogue = dir.file("Jazz.grv");
    std::ofstream(catalogue, std::ios::binary) << std::string(100000, 'x');
    os::FaultPlan plan;
    // The first write fails as on a full disk, and makeBackup must pass that cause on as
    // kDiskFull.
    plan.failWrite(1, os::FaultPlan::Effect::Fail, ENOSPC);
    os::FileSystem files(&plan);
    std::filesystem::path backup;
    EXPECT_EQ(makeBackup(files, {catalogue, dir.path() / "backups"}, backup).code(), os::kDiskFull);
    EXPECT_TRUE(backupsOf(dir.path() / "backups", catalogue).empty());
    // backupsOf could overlook a partial file under another name, so the folder itself must be
    // empty. is_empty throws for a missing path, so the folder has to exist even after the failed
    // copy.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "backups"));
}

}  // namespace
}  // namespace gl::catalog
