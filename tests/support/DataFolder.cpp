// Every test program keeps stored settings and data files in a folder of its own, never in the
// user's real data folder.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {
const bool dataFolderReady = [] {
    if (std::getenv("WP_DATA_DIR")) return true;
    std::string dir = (std::filesystem::temp_directory_path() / "wp-test-XXXXXX").string();
    if (mkdtemp(dir.data())) setenv("WP_DATA_DIR", dir.c_str(), 1);
    return true;
}();
}  // namespace
