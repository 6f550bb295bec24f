/*
 * Runs the registered GoogleTest tests inside private user folders, which are removed when main
 * returns.
 */
#include <gtest/gtest.h>

#include "tests/support/main/hermetic_env.h"

int main(int argc, char** argv) {
    const gl::testing::HermeticUserFolders userFolders;
    gl::testing::exportTestPaths(GL_TEST_DATA_DIR, GL_SOURCE_ROOT);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
