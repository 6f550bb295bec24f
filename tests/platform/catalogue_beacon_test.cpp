// The beacon of a running program and the question a second program asks
// it: answered and brought forward, nobody there, a socket file left behind
// by a program that ended abruptly, and two programs on one catalogue.
#include "platform/catalogue_beacon.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <chrono>
#include <filesystem>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace gl::platform {
namespace {

// Asks from another thread (as the second program would, blocking) while
// this thread runs the event loop that lets the beacon answer.
ForwardAnswer askWhileAnswering(const std::string& catalogue) {
    auto answer = std::async(std::launch::async, [catalogue] { return askToComeForward(catalogue, 2000); });
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    return answer.get();
}

class CatalogueBeaconTest : public ::testing::Test {
protected:
    CatalogueBeaconTest() { std::filesystem::create_directories(dir.path() / "sub"); }
    gl::testing::TempDir dir;
    std::string catalogue = dir.file("Albums.grv");
    int cameForward = 0;
};

TEST_F(CatalogueBeaconTest, OneNamePerCatalogueHoweverItIsSpelt) {
    std::filesystem::create_symlink(dir.path(), dir.path() / "link");
    const std::string name = beaconName(catalogue);
    EXPECT_EQ(beaconName((dir.path() / "sub" / ".." / "Albums.grv").string()), name);
    EXPECT_EQ(beaconName((dir.path() / "link" / "Albums.grv").string()), name);
    EXPECT_NE(beaconName(dir.file("Other.grv")), name);
    EXPECT_LT(name.size(), 64u) << "short enough for a socket path";
}

TEST_F(CatalogueBeaconTest, TheRunningProgramComesForwardOnlyForItsCatalogue) {
    EXPECT_EQ(askWhileAnswering(catalogue), ForwardAnswer::NoneRunning);
    CatalogueBeacon beacon([this] { ++cameForward; });
    beacon.answerFor(catalogue);
    ASSERT_TRUE(beacon.isAnswering());
    EXPECT_EQ(askWhileAnswering(catalogue), ForwardAnswer::CameForward);
    EXPECT_EQ(cameForward, 1);
    EXPECT_EQ(askWhileAnswering(dir.file("Other.grv")), ForwardAnswer::NoneRunning);

    // Another catalogue opened: the first is free again.
    beacon.answerFor(dir.file("Other.grv"));
    EXPECT_EQ(askWhileAnswering(catalogue), ForwardAnswer::NoneRunning);
    EXPECT_EQ(askWhileAnswering(dir.file("Other.grv")), ForwardAnswer::CameForward);
    beacon.answerFor({});
    EXPECT_FALSE(beacon.isAnswering());
    EXPECT_EQ(askWhileAnswering(dir.file("Other.grv")), ForwardAnswer::NoneRunning);
    EXPECT_EQ(cameForward, 2);
}

TEST_F(CatalogueBeaconTest, ASecondBeaconLeavesTheNameToTheFirst) {
    int secondCame = 0;
    CatalogueBeacon first([this] { ++cameForward; });
    CatalogueBeacon second([&secondCame] { ++secondCame; });
    first.answerFor(catalogue);
    second.answerFor(catalogue);
    EXPECT_TRUE(first.isAnswering());
    EXPECT_FALSE(second.isAnswering());
    EXPECT_EQ(askWhileAnswering(catalogue), ForwardAnswer::CameForward);
    EXPECT_EQ(cameForward, 1);
    EXPECT_EQ(secondCame, 0);
}

// A program that was killed leaves its socket file; nobody answers on it,
// so the next program takes the name over.
TEST_F(CatalogueBeaconTest, ASocketLeftBehindIsTakenOver) {
    const std::string path = QDir::temp().filePath(QString::fromStdString(beaconName(catalogue))).toStdString();
    const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(left, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(left, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << path;
    ::close(left);  // the file stays, with nobody listening
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(askWhileAnswering(catalogue), ForwardAnswer::NoneRunning);

    CatalogueBeacon beacon([this] { ++cameForward; });
    beacon.answerFor(catalogue);
    EXPECT_TRUE(beacon.isAnswering());
    EXPECT_EQ(askWhileAnswering(catalogue), ForwardAnswer::CameForward);
    EXPECT_EQ(cameForward, 1);
}

}  // namespace
}  // namespace gl::platform
