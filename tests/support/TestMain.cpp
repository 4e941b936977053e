/*
 * Sets WP_DATA_DIR before GoogleTest starts, so tests find it in place; mkdtemp fills in the name,
 * and if it fails the variable stays unset.
 */
#include "support/TestMain.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace wpt {

int runTests(int argc, char** argv) {
    if (!std::getenv("WP_DATA_DIR")) {
        std::string dir = (std::filesystem::temp_directory_path() / "wp-test-XXXXXX").string();
        if (mkdtemp(dir.data())) setenv("WP_DATA_DIR", dir.c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace wpt
