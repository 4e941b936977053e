#include "platform/Log.h"

#include <cstdio>

namespace pf::log {
namespace {
std::vector<LogEntry> gEntries;
bool gEcho = true;
Sink gSink;
constexpr size_t kMaxEntries = 100000;
const char* prefix(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "";
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
    }
    return "";
}
}  // namespace

void write(LogLevel level, std::string_view text) {
    if (gEntries.size() >= kMaxEntries) gEntries.erase(gEntries.begin(), gEntries.begin() + kMaxEntries / 2);
    gEntries.push_back({level, std::string(text)});
    if (!gEcho) return;
    if (gSink) gSink(level, text);
    else std::fprintf(stderr, "%s%.*s\n", prefix(level), int(text.size()), text.data());
}
void info(std::string_view t) { write(LogLevel::Info, t); }
void warning(std::string_view t) { write(LogLevel::Warning, t); }
void error(std::string_view t) { write(LogLevel::Error, t); }
const std::vector<LogEntry>& entries() { return gEntries; }
void clear() { gEntries.clear(); }
bool contains(std::string_view t) { return count(t) > 0; }
size_t count(std::string_view t) {
    size_t n = 0;
    for (auto& e : gEntries)
        if (e.text.find(t) != std::string::npos) ++n;
    return n;
}
void setEcho(bool on) { gEcho = on; }
void setSink(Sink sink) { gSink = std::move(sink); }
}  // namespace pf::log
