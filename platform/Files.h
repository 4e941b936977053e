#pragma once
// Files the game reads and rewrites, built-in text assets, and checks for names that come from
// data or the network before they become part of a path.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// The user's data folder: $WP_DATA_DIR when set, else $XDG_DATA_HOME/waterpark, else
// ~/.local/share/waterpark. Not created here; writers create it when needed.
std::string dataFolder();

// Regular files directly in `folder` whose name matches `pattern` ('*' any run, '?' one
// character), as full paths sorted by file name. A missing folder gives an empty list.
std::vector<std::string> listFiles(const std::string& folder, std::string_view pattern = "*");

bool fileExists(const std::string& path);
// The whole file, or nothing (and an error naming the file) when it cannot be read.
std::optional<std::string> readText(const std::string& path);
// Writes a temporary file next to `path`, fsyncs it and renames it into place, creating the
// folder if needed; every step is checked and a failure is logged and returns false with the old
// file untouched.
bool writeTextAtomic(const std::string& path, std::string_view text);

// A plain file name: not empty, not "." or "..", no '/', '\\', "..", NUL or other control
// characters.
bool isSafeFileName(std::string_view name);
// folder + "/" + name when the name is safe; otherwise logs an error naming `what` and gives
// nothing.
std::optional<std::string> safeJoin(const std::string& folder, std::string_view name,
                                    std::string_view what = "file name");

// ---- built-in text assets (process-wide) ----
void registerTextAsset(std::string name, std::string text);
bool hasTextAsset(std::string_view name);
// The asset's text; nothing (and a warning naming it) when there is no such asset.
std::optional<std::string> textAsset(std::string_view name);
std::vector<std::string> textAssetNames();
void removeTextAsset(std::string_view name);
void clearTextAssets();
// Registers every matching file of `folder` under its name without the extension ("a.txt" ->
// "a"); returns how many were registered. An existing asset of the same name is replaced; of
// two files of the folder with the same stem the first by name wins (warning).
int loadTextAssets(const std::string& folder, std::string_view pattern = "*");

// Splits "name.ext" -> "name" (the last extension only).
std::string fileStem(std::string_view fileName);

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or code points past
// U+10FFFF.
bool isValidUtf8(std::string_view text);

}  // namespace pf
