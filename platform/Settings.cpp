/*
 * Keeps key-value settings in one JSON object in memory, backed by settings.json. The file is read
 * on first use through ensure(), and public calls on an instance hold its mutex while they touch
 * the data. Setters check their input, change the object and end in changed(), which rewrites the
 * whole file unless auto save is off; save() then writes what is outstanding. A corrupt file is
 * renamed aside, and one that cannot be read or moved blocks writing until the next load.
 */
#include "platform/Settings.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "platform/JsonFile.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace pf {

struct Settings::Impl {
    // Recursive because log::error is called with the lock held: a call back into Settings on the
    // same thread would not deadlock.
    mutable std::recursive_mutex mutex;
    std::string override;  // folder from useFolder, else empty
    std::string path;
    nlohmann::json data = nlohmann::json::object();
    bool loaded = false;
    bool dirty = false;
    bool autoSave = true;
    // The file exists but could be neither read nor moved aside: never write over it.
    bool blocked = false;

    void ensure() {
        if (!loaded) load();
    }

    void load() {
        // Set before reading, so a failed load also counts and the file is not tried again on
        // every access. Changes not yet written are dropped by the reset below.
        loaded = true;
        dirty = false;
        blocked = false;
        data = nlohmann::json::object();
        std::string folder = override.empty() ? dataFolder() : override;
        path = (fs::path(folder) / "settings.json").string();
        std::error_code ec;
        // With no file the settings start empty and unblocked, and the first write creates it.
        if (!fs::exists(path, ec)) return;
        auto text = readText(path);
        if (!text) {
            blocked = true;
            log::error("settings: " + path + " exists but cannot be read; changes stay in memory");
            return;
        }
        std::string problem;
        nlohmann::json j;
        if (parseJson(*text, "parse error", j, problem)) {
            // Keys need an object at the top, so valid JSON such as [1, 2] is treated as corrupt
            // too.
            if (j.is_object()) {
                data = std::move(j);
                return;
            }
            problem = std::string("top level is ") + j.type_name() + ", not an object";
        }
        moveAside(problem);
    }

    void moveAside(const std::string& problem) {
        std::error_code ec;
        std::string aside;
        // Takes the first free number, so earlier copies are kept: with .corrupt-1 and .corrupt-2
        // present, the file becomes settings.json.corrupt-3. If no number is free or the rename
        // fails, writing is blocked instead.
        for (int n = 1; n < 10000; ++n) {
            std::string candidate = path + ".corrupt-" + std::to_string(n);
            if (!fs::exists(candidate, ec)) {
                aside = candidate;
                break;
            }
        }
        if (!aside.empty()) {
            fs::rename(path, aside, ec);
            if (!ec) {
                log::error("settings: " + path + " is corrupt (" + problem + "); moved to " +
                           aside + ", starting empty");
                return;
            }
        }
        blocked = true;
        log::error("settings: " + path + " is corrupt (" + problem +
                   ") and could not be moved aside" + (ec ? ": " + ec.message() : std::string()) +
                   "; it is left untouched and changes stay in memory");
    }

    bool write() {
        if (blocked) {
            log::error("settings: not writing " + path + " (the existing file could not be read)");
            return false;
        }
        std::string text;
        try {
            text = data.dump(2) + "\n";
        } catch (const std::exception& e) {
            // Nothing in memory can make this happen (values are checked on the way in); if it
            // does, the file on disk stays as it was.
            log::error(std::string("settings: cannot be written (") + e.what() + "); changes stay in memory");
            return false;
        }
        // On failure dirty stays set, so a later save() tries again.
        if (!writeTextAtomic(path, text)) {
            log::error("settings: saving failed; changes stay in memory");
            return false;
        }
        dirty = false;
        return true;
    }

    // False means the value is held in memory but did not reach the disk. With auto save off the
    // result is true although nothing was written.
    bool changed() {
        dirty = true;
        return autoSave ? write() : true;
    }
};

Settings::Settings() : impl_(std::make_unique<Impl>()) {}
Settings::~Settings() = default;

Settings& Settings::instance() {
    static Settings s;
    return s;
}

bool Settings::has(std::string_view key) const {
    std::lock_guard lock(impl_->mutex);
    impl_->ensure();
    return impl_->data.contains(key);
}

// A value of another type gives def; numbers are not turned into text.
std::string Settings::getString(std::string_view key, std::string_view def) const {
    std::lock_guard lock(impl_->mutex);
    impl_->ensure();
    auto it = impl_->data.find(key);
    if (it == impl_->data.end() || !it->is_string()) return std::string(def);
    return it->get<std::string>();
}

int Settings::getInt(std::string_view key, int def) const {
    std::lock_guard lock(impl_->mutex);
    impl_->ensure();
    auto it = impl_->data.find(key);
    if (it == impl_->data.end()) return def;
    // Must come before the signed test, which also accepts unsigned values: 18446744073709551615
    // read as int64_t would become -1. Both branches are needed, since setInt stores a signed
    // number but the parser reads 5 back as unsigned. 3000000000 is above the int range and gives
    // def.
    if (it->is_number_unsigned()) {
        auto v = it->get<uint64_t>();
        return v <= uint64_t(std::numeric_limits<int>::max()) ? int(v) : def;
    }
    if (it->is_number_integer()) {
        auto v = it->get<int64_t>();
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() ? int(v)
                                                                                            : def;
    }
    // Fractional types end here as well: a stored 2.0 gives def and is not truncated.
    return def;
}

float Settings::getFloat(std::string_view key, float def) const {
    std::lock_guard lock(impl_->mutex);
    impl_->ensure();
    auto it = impl_->data.find(key);
    // Integers are accepted, so a 3 stored by setInt reads as 3.0.
    if (it == impl_->data.end() || !it->is_number()) return def;
    return float(it->get<double>());
}

namespace {
// Settings are stored as JSON text, which holds UTF-8 only.
bool storable(std::string_view key, std::string_view value = {}) {
    // Checked before storing because dump() throws on invalid UTF-8, and a single bad entry would
    // keep the whole file from being written.
    if (!isValidUtf8(key)) {
        log::error("settings: a key that is not valid UTF-8 was not stored");
        return false;
    }
    if (!isValidUtf8(value)) {
        log::error("settings: \"" + std::string(key) + "\" not stored: the text is not valid UTF-8");
        return false;
    }
    return true;
}
}  // namespace

bool Settings::setString(std::string_view key, std::string_view value) {
    if (!storable(key, value)) return false;
    std::lock_guard lock(impl_->mutex);
    impl_->ensure();
    impl_->data[std::string(key)] = std::string(value);
    return impl_->changed();
}

bool Settings::setInt(std::string_view key, int value) {
    if (!storable(key)) return false;
    std::lock_guard lock(impl_->mutex);
    impl_->ensure();
    impl_->data[std::string(key)] = int64_t(value);
    return impl_->changed();
}

bool Settings::setFloat(std::string_view key, float value) {
    if (!storable(key)) return false;
    // JSON has no NaN or infinity; the library would write null, which getFloat answers with def
    // after a reload.
    if (!std::isfinite(value)) {
        log::error("settings: \"" + std::string(key) +
                   "\" not stored: value is not a finite number");
        return false;
    }
    std::lock_guard lock(impl_->mutex);
    impl_->ensure();
    // Widening to double is exact, so getFloat gets the same float back: 0.1f is kept as about
    // 0.100000001490116 and narrows to 0.1f again.
    impl_->data[std::string(key)] = double(value);
    return impl_->changed();
}

bool Settings::deleteKey(std::string_view key) {
    std::lock_guard lock(impl_->mutex);
    impl_->ensure();
    auto it = impl_->data.find(key);
    // A key that is not there counts as deleted, without a write.
    if (it == impl_->data.end()) return true;
    impl_->data.erase(it);
    return impl_->changed();
}

bool Settings::deleteAll() {
    std::lock_guard lock(impl_->mutex);
    impl_->ensure();
    impl_->data = nlohmann::json::object();
    return impl_->changed();
}

bool Settings::save() {
    std::lock_guard lock(impl_->mutex);
    impl_->ensure();
    return impl_->dirty ? impl_->write() : true;
}

// Does not load the file: before the first load there can be no unsaved change.
bool Settings::dirty() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->dirty;
}

// Switching it on writes nothing by itself; outstanding changes wait for the next change or
// save().
void Settings::setAutoSave(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->autoSave = on;
}

bool Settings::autoSave() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->autoSave;
}

std::vector<std::string> Settings::keys() const {
    std::lock_guard lock(impl_->mutex);
    impl_->ensure();
    std::vector<std::string> out;
    // nlohmann::json keeps object keys sorted, so the order is by key and not by insertion.
    for (auto it = impl_->data.begin(); it != impl_->data.end(); ++it) out.push_back(it.key());
    return out;
}

std::string Settings::path() const {
    std::lock_guard lock(impl_->mutex);
    // The path is worked out in load(), so it is empty until then.
    impl_->ensure();
    return impl_->path;
}

void Settings::reload() {
    std::lock_guard lock(impl_->mutex);
    // Also ends an earlier useFolder: the file is read from dataFolder() again.
    impl_->override.clear();
    impl_->load();
}

void Settings::useFolder(std::string folder) {
    std::lock_guard lock(impl_->mutex);
    impl_->override = std::move(folder);
    // Reads the new folder at once; unsaved changes from the previous one are not carried over.
    impl_->load();
}

}  // namespace pf
