// Lock bytes between two opens of one file: through one FileSystem or two,
// with descriptors open for writing or only for reading, and beside the
// sharing rules.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/os/os_file.h"
#include "tests/support/temp_dir.h"

namespace gl::os {
namespace {

// The test file is 4 bytes long, so this offset lies far past its end; a lock does not need the
// byte to exist. It is also above the largest signed 32-bit value, 0x7fffffff.
constexpr std::uint64_t kByte = 0x80000002;

enum class Opener { ReadWrite, ReadOnly, LockHandle };

struct LockCase {
    const char* name;
    Opener first;
    Opener second;
    bool secondFileSystem;
};

class LockBytesTest : public ::testing::Test {
protected:
    // dir comes first because path is built from it, and members are initialised in the order they
    // are declared.
    testing::TempDir dir;
    FileSystem fs;
    FileSystem otherFs;
    std::string path = dir.file("locks.tps");

    void SetUp() override { std::ofstream(path, std::ios::binary) << "data"; }

    // The File goes out by reference because ASSERT_TRUE needs a function that returns void.
    void openWith(const FileSystem& through, Opener how, File& out) {
        const OsStatus s = how == Opener::LockHandle ? through.openLockHandle(path, out)
                           : how == Opener::ReadOnly ? through.open(path, kAccessRead | kShareDenyNone, out)
                                                     : through.open(path, kAccessReadWrite | kShareDenyNone, out);
        ASSERT_TRUE(s.isOk()) << s.code();
    }

    // A byte held elsewhere is not an error: the call still succeeds and gives the refusal through
    // taken.
    static bool take(File& f, std::uint64_t offset) {
        bool taken = false;
        EXPECT_TRUE(f.tryLockByte(offset, taken).isOk());
        return taken;
    }

    // An open's own lock does not count, so the holder itself gets false here.
    static bool othersHold(const File& f, std::uint64_t offset) {
        bool locked = false;
        EXPECT_TRUE(f.byteLockedByOthers(offset, locked).isOk());
        return locked;
    }
};

class LockBytesBetweenOpens : public LockBytesTest, public ::testing::WithParamInterface<LockCase> {};

// The holder is the open File, not the process, since both opens live in this one. The bytes are
// taken crosswise, a holding kByte and b the next; once a lets go, b holds both, so closing b must
// free both for a.
TEST_P(LockBytesBetweenOpens, AByteHasOneHolderAtATime) {
    const LockCase& c = GetParam();
    File a;
    File b;
    openWith(fs, c.first, a);
    openWith(c.secondFileSystem ? otherFs : fs, c.second, b);

    ASSERT_TRUE(take(a, kByte));
    EXPECT_TRUE(take(a, kByte)) << "a holder takes its own byte again";
    EXPECT_FALSE(othersHold(a, kByte));
    EXPECT_TRUE(othersHold(b, kByte));
    EXPECT_FALSE(take(b, kByte));
    EXPECT_TRUE(take(b, kByte + 1)) << "the next byte is free";
    EXPECT_FALSE(take(a, kByte + 1));

    ASSERT_TRUE(a.unlockByte(kByte).isOk());
    EXPECT_TRUE(take(b, kByte));
    EXPECT_FALSE(take(a, kByte));

    b.close();  // closing releases every byte the open held
    EXPECT_FALSE(othersHold(a, kByte));
    EXPECT_TRUE(take(a, kByte));
    EXPECT_TRUE(take(a, kByte + 1));
}

INSTANTIATE_TEST_SUITE_P(Opens, LockBytesBetweenOpens,
                         ::testing::Values(LockCase{"ReadWriteTwice", Opener::ReadWrite, Opener::ReadWrite, false},
                                           LockCase{"TwoFileSystems", Opener::ReadWrite, Opener::ReadWrite, true},
                                           LockCase{"ReaderAfterWriter", Opener::ReadWrite, Opener::ReadOnly, false},
                                           LockCase{"WriterAfterReader", Opener::ReadOnly, Opener::ReadWrite, false},
                                           LockCase{"TwoReaders", Opener::ReadOnly, Opener::ReadOnly, true},
                                           LockCase{"LockHandleAndWriter", Opener::LockHandle, Opener::ReadWrite,
                                                    false}),
                         [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

// A lock handle opens even beside a deny-all open, and that open still shuts out an ordinary
// reader afterwards. In return the handle cannot write.
TEST_F(LockBytesTest, LockHandlesStayOutOfTheSharingRules) {
    File exclusive;
    ASSERT_TRUE(fs.open(path, kAccessReadWrite | kShareDenyAll, exclusive).isOk());
    File handle;
    ASSERT_TRUE(fs.openLockHandle(path, handle).isOk());
    File other;
    EXPECT_EQ(fs.open(path, kAccessRead | kShareDenyNone, other).code(), kAccessDenied);
    std::size_t done = 0;
    EXPECT_EQ(handle.write(0, "x", 1, done).code(), kAccessDenied);
    // handle still has a file open here; the failed open must leave it closed, not on the earlier
    // file.
    EXPECT_EQ(fs.openLockHandle(dir.file("missing.tps"), handle).code(), kFileNotFound);
    EXPECT_FALSE(handle.isOpen());
}

}  // namespace
}  // namespace gl::os
