// The advertising configuration file (banner and interstitial unit identifiers).
// Seeds: game/resources/*.json
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzCommon.h"
#include "platform/Ads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    // Static, so one temporary directory serves the whole process and each input overwrites the
    // same file.
    static const std::string file = [] {
        std::string t = (std::filesystem::temp_directory_path() / "wp-fuzz-ads-XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        return t + "/ads.json";
    }();
    // The stream is a temporary, closed and flushed at the end of this statement, before
    // readConfigFile opens the path.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    (void)pf::Ads::readConfigFile(file);
    return 0;
}
