#include <gtest/gtest.h>

#include "tests/support/main/hermetic_env.h"

int main(int argc, char** argv) {
    gl::testing::useHermeticUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
