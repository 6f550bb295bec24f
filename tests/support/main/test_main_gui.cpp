#include <QGuiApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "tests/support/main/hermetic_env.h"

// One QGuiApplication for the whole run (fonts, pictures, pages drawn), on
// the offscreen platform unless the caller chose another; no widgets.
int main(int argc, char** argv) {
    const gl::testing::HermeticUserFolders userFolders;
    gl::testing::exportTestPaths(GL_TEST_DATA_DIR, GL_SOURCE_ROOT);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
