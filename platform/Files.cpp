/*
 * Wraps file access through the C++ filesystem library and POSIX calls, and keeps a store of named
 * texts in memory. loadTextAssets joins the two: listFiles picks and orders the files, readText
 * fetches each one and registerTextAsset stores it under its stem. The store is one process-wide
 * map; each asset function locks it for its own access only, so a sequence of calls is not atomic.
 * readText and writeTextAtomic use a path as given, so a name from outside has to pass through
 * safeJoin first.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/Log.h"

namespace fs = std::filesystem;

namespace pf {

namespace {

std::string envOr(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string errnoText(int e) { return std::strerror(e); }

// '*' matches any run, '?' one character; iterative with backtracking to the last star.
bool globMatch(std::string_view pat, std::string_view s) {
    size_t p = 0, i = 0, star = std::string_view::npos, mark = 0;
    while (i < s.size()) {
        if (p < pat.size() && (pat[p] == '?' || pat[p] == s[i])) {
            ++p;
            ++i;
        } else if (p < pat.size() && pat[p] == '*') {
            star = p++;
            mark = i;
        } else if (star != std::string_view::npos) {
            // Let the last star swallow one more character and try the rest again. With "*ab"
            // against "aab" the star first takes nothing and fails at the second 'a'; it then
            // takes the first 'a' and the rest matches. Earlier stars need no retry, since the
            // last one can absorb whatever they could.
            p = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

// The mutex guards texts. The transparent comparator lets a string_view be looked up without
// building a std::string.
struct AssetStore {
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> texts;
};
// Built on first use, so code running during static initialisation can already register assets.
AssetStore& assets() {
    static AssetStore s;
    return s;
}

// A single write may take only part of the data, so the loop goes on from where it stopped, and a
// call interrupted by a signal is repeated. On failure errno is left for the caller to report.
bool writeAll(int fd, std::string_view text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

}  // namespace

std::string dataFolder() {
    // An empty variable counts as unset, because envOr gives an empty string for both. Without any
    // of the three the folder lies under the current directory.
    std::string dir = envOr("WP_DATA_DIR");
    if (!dir.empty()) return dir;
    std::string xdg = envOr("XDG_DATA_HOME");
    if (!xdg.empty()) return (fs::path(xdg) / "waterpark").string();
    std::string home = envOr("HOME");
    if (!home.empty()) return (fs::path(home) / ".local" / "share" / "waterpark").string();
    return (fs::current_path() / "waterpark-data").string();
}

std::vector<std::string> listFiles(const std::string& folder, std::string_view pattern) {
    std::vector<std::pair<std::string, std::string>> found;  // name, path
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return {};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            log::warning("files: listing " + folder + " stopped: " + ec.message());
            break;
        }
        std::error_code e2;
        // Symbolic links are followed, so a link to a regular file is listed while a broken link
        // or a folder is passed over.
        if (!it->is_regular_file(e2)) continue;
        std::string name = it->path().filename().string();
        if (globMatch(pattern, name)) found.emplace_back(name, it->path().string());
    }
    // Directory order is unspecified; sorting by name gives callers a repeatable order, which
    // loadTextAssets needs to decide between files with one stem.
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    out.reserve(found.size());
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::optional<std::string> readText(const std::string& path) {
    std::error_code ec;
    // On Linux a folder can be opened for reading and fails only when read, so it is caught here
    // with a clear message.
    if (fs::is_directory(path, ec)) {
        log::error("files: cannot read " + path + ": is a folder");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log::error("files: cannot read " + path + ": " + errnoText(errno));
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        log::error("files: read error in " + path);
        return std::nullopt;
    }
    return std::move(ss).str();
}

bool writeTextAtomic(const std::string& path, std::string_view text) {
    static std::atomic<unsigned> counter{0};
    fs::path target(path);
    fs::path dir = target.parent_path();
    std::error_code ec;
    if (!dir.empty()) {
        fs::create_directories(dir, ec);
        if (ec) {
            log::error("files: cannot create folder " + dir.string() + " for " + path + ": " +
                       ec.message());
            return false;
        }
    }
    // The temporary file sits beside the target because rename cannot cross file systems. The
    // process id and the counter keep concurrent writers, in this process or another, off each
    // other's file.
    std::string tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" +
                      std::to_string(counter.fetch_add(1));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log::error("files: cannot write " + path + " (temporary " + tmp + "): " + errnoText(errno));
        return false;
    }
    auto fail = [&](const std::string& what) {
        // Saved first, since close and unlink may overwrite errno before it is logged.
        int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        log::error("files: cannot write " + path + ": " + what + ": " + errnoText(e));
        return false;
    };
    if (!writeAll(fd, text)) return fail("write");
    // The contents must reach the disk before the rename; otherwise a crash could leave the final
    // name on an empty or partial file.
    if (::fsync(fd) != 0) return fail("fsync");
    // Some file systems report write errors only at close. This branch does not use fail, which
    // would close the descriptor a second time.
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        log::error("files: cannot write " + path + ": close: " + errnoText(e));
        return false;
    }
    // The rename replaces the old file in one step, so a reader opening path gets either the old
    // text or the new one.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        log::error("files: cannot replace " + path + ": rename: " + errnoText(e));
        return false;
    }
    // Make the rename itself durable; a failure here is worth a warning only, the data is in.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        if (::fsync(dfd) != 0) log::warning("files: fsync of folder for " + path + " failed");
        ::close(dfd);
    }
    return true;
}

bool isSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // This refuses ".." anywhere, so "a..b" is turned down too.
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        // As unsigned values the bytes of non-ASCII UTF-8 characters are 0x80 or more and pass the
        // control character test; a signed char would make them negative and fail it.
        auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

std::optional<std::string> safeJoin(const std::string& folder, std::string_view name,
                                    std::string_view what) {
    if (!isSafeFileName(name)) {
        // Control characters are shown as '?' so that the rejected name cannot break up the log
        // line: "a", newline, "b" appears as "a?b".
        std::string shown;
        for (char c : name) {
            auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7f) shown += '?';
            else shown += c;
        }
        log::error("files: unsafe " + std::string(what) + " \"" + shown + "\" rejected");
        return std::nullopt;
    }
    if (folder.empty()) return std::string(name);
    return (fs::path(folder) / std::string(name)).string();
}

std::string fileStem(std::string_view fileName) {
    size_t dot = fileName.rfind('.');
    // A leading dot is not an extension: ".profile" stays whole, while "a.tar.gz" becomes "a.tar".
    if (dot == std::string_view::npos || dot == 0) return std::string(fileName);
    return std::string(fileName.substr(0, dot));
}

// ---- text assets ----

void registerTextAsset(std::string name, std::string text) {
    auto& a = assets();
    std::lock_guard lock(a.mutex);
    a.texts[std::move(name)] = std::move(text);
}

bool hasTextAsset(std::string_view name) {
    auto& a = assets();
    std::lock_guard lock(a.mutex);
    return a.texts.find(name) != a.texts.end();
}

std::optional<std::string> textAsset(std::string_view name) {
    auto& a = assets();
    {
        std::lock_guard lock(a.mutex);
        auto it = a.texts.find(name);
        // The text is copied while the lock is held, so the caller's string survives a later
        // replacement or removal. The lock is released before the warning is logged.
        if (it != a.texts.end()) return it->second;
    }
    log::warning("files: no text asset \"" + std::string(name) + "\"");
    return std::nullopt;
}

std::vector<std::string> textAssetNames() {
    auto& a = assets();
    std::lock_guard lock(a.mutex);
    std::vector<std::string> out;
    for (auto& [n, t] : a.texts) out.push_back(n);
    return out;
}

void removeTextAsset(std::string_view name) {
    auto& a = assets();
    std::lock_guard lock(a.mutex);
    // Erasing by a string_view key needs C++23, hence the lookup first.
    auto it = a.texts.find(name);
    if (it != a.texts.end()) a.texts.erase(it);
}

void clearTextAssets() {
    auto& a = assets();
    std::lock_guard lock(a.mutex);
    a.texts.clear();
}

int loadTextAssets(const std::string& folder, std::string_view pattern) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        log::error("files: text asset folder " + folder + " not found");
        return 0;
    }
    int n = 0;
    // Covers this call only: a clash inside the folder is skipped, but an asset registered earlier
    // is overwritten.
    std::map<std::string, std::string> seen;  // stem -> file that gave it
    for (const std::string& path : listFiles(folder, pattern)) {
        std::string file = fs::path(path).filename().string();
        std::string stem = fileStem(file);
        if (auto it = seen.find(stem); it != seen.end()) {
            log::warning("files: text asset \"" + stem + "\" from " + it->second + " kept; " +
                         file + " skipped");
            continue;
        }
        auto text = readText(path);
        // An unreadable file is not entered in seen, so a later file with the same stem still gets
        // its turn.
        if (!text) continue;
        seen.emplace(stem, file);
        registerTextAsset(stem, std::move(*text));
        ++n;
    }
    return n;
}

bool isValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // n is the number of continuation bytes the lead byte announces, and cp starts with the
        // lead byte's payload bits.
        size_t n;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= text.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Smallest code point that needs n continuation bytes; anything lower is overlong. C0 AF
        // decodes to 0x2F, below 0x80, and is refused, while E2 82 AC gives 0x20AC, above 0x800,
        // and passes.
        static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

}  // namespace pf
