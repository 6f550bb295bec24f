#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "tests/support/main/hermetic_env.h"

// One QApplication for the whole run, on the offscreen platform unless the
// caller chose another (for example xcb under Xvfb).
int main(int argc, char** argv) {
    const gl::testing::HermeticUserFolders userFolders;
    gl::testing::exportTestPaths(GL_TEST_DATA_DIR, GL_SOURCE_ROOT);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
