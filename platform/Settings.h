#pragma once
// Stored settings: strings, integers and floats by key, kept in one JSON file in the user's data
// folder (see dataFolder() in Files.h) and shared by every world of the process.
//
// Writes are atomic (temporary file, fsync, rename); a failed write is logged and reported as
// false, never as success. A file that does not parse is logged and moved aside as
// settings.json.corrupt-<n>, so nothing stored is silently overwritten.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

class Settings {
public:
    Settings();
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The application-wide store (loaded from disk on first use).
    static Settings& instance();

    bool has(std::string_view key) const;
    // A stored value of another type reads as the default (an integer reads as a float).
    std::string getString(std::string_view key, std::string_view def = {}) const;
    int getInt(std::string_view key, int def = 0) const;
    float getFloat(std::string_view key, float def = 0) const;

    // With auto-save on (the default) every change is written at once; the result is false when
    // that write failed (the value is still held in memory and written by the next save).
    bool setString(std::string_view key, std::string_view value);
    bool setInt(std::string_view key, int value);
    bool setFloat(std::string_view key, float value);
    bool deleteKey(std::string_view key);
    bool deleteAll();
    // Writes when anything changed since the last successful write.
    bool save();
    bool dirty() const;
    void setAutoSave(bool on);
    bool autoSave() const;
    std::vector<std::string> keys() const;

    // Full path of the file in use.
    std::string path() const;
    // Forgets memory (and any useFolder) and reads the file again from the current data folder
    // (tests change WP_DATA_DIR and reload). Unsaved changes are dropped.
    void reload();
    // Uses this folder instead of the data folder (and reloads).
    void useFolder(std::string folder);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

inline Settings& settings() { return Settings::instance(); }

}  // namespace pf
