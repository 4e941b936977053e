// The settings file: read, queried, written back; what is written must read back the same.
// Seeds: tests/platform/data/levels/*.json game/levels/levels.json
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzCommon.h"
#include "platform/Settings.h"

namespace {
const std::string& folder() {
    static const std::string dir = [] {
        std::string t = (std::filesystem::temp_directory_path() / "wp-fuzz-settings-XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        return t;
    }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string dir = folder();
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(e.path(), ec);
    std::ofstream(dir + "/settings.json", std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    pf::Settings s;
    s.useFolder(dir);
    for (const std::string& k : s.keys()) {
        (void)s.getString(k);
        (void)s.getInt(k);
        (void)s.getFloat(k);
    }
    // Keys and text straight from the input: refused or stored, never a throw.
    std::string_view in = fuzz::text(data, size);
    std::string key(in.substr(0, std::min<size_t>(in.size(), 8)));
    bool stored = s.setString(key, in.substr(std::min<size_t>(in.size(), 8)));
    s.setInt("fuzz.count", int(size));
    if (stored && s.save()) {
        pf::Settings again;
        again.useFolder(dir);
        fuzz::require(again.getString(key) == s.getString(key));
        fuzz::require(again.getInt("fuzz.count") == int(size));
    }
    return 0;
}
