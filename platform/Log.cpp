/*
 * Keeps log entries in memory and echoes them to a sink or stderr. The info, warning and error
 * calls funnel into write, which stores first and echoes second, so switching echo off does not
 * stop capture. One mutex guards the entries, the echo flag and the sink.
 */
#include "platform/Log.h"

#include <cstdio>
#include <mutex>

namespace pf::log {
namespace {
std::mutex gMutex;
std::vector<LogEntry> gEntries;
bool gEcho = true;
Sink gSink;
// At 100000 entries write drops the oldest 50000 in one go, so the cost of shifting the vector is
// paid once per 50000 writes rather than on each one.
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
    std::lock_guard lock(gMutex);
    if (gEntries.size() >= kMaxEntries) gEntries.erase(gEntries.begin(), gEntries.begin() + kMaxEntries / 2);
    gEntries.push_back({level, std::string(text)});
    if (!gEcho) return;
    // One call per line under the lock, so lines from two threads never interleave.
    if (gSink)
        gSink(level, text);
    else
        std::fprintf(stderr, "%s%.*s\n", prefix(level), int(text.size()), text.data());
}
void info(std::string_view t) { write(LogLevel::Info, t); }
void warning(std::string_view t) { write(LogLevel::Warning, t); }
void error(std::string_view t) { write(LogLevel::Error, t); }
std::vector<LogEntry> entries() {
    std::lock_guard lock(gMutex);
    return gEntries;
}
void clear() {
    std::lock_guard lock(gMutex);
    gEntries.clear();
}
// Takes no lock itself: count does, and the mutex is not recursive.
bool contains(std::string_view t) { return count(t) > 0; }
// Counts entries, not occurrences; an empty text matches every entry.
size_t count(std::string_view t) {
    std::lock_guard lock(gMutex);
    size_t n = 0;
    for (auto& e : gEntries)
        if (e.text.find(t) != std::string::npos) ++n;
    return n;
}
void setEcho(bool on) {
    std::lock_guard lock(gMutex);
    gEcho = on;
}
// The sink runs under gMutex, so it must not call back into this log or it would deadlock.
void setSink(Sink sink) {
    std::lock_guard lock(gMutex);
    gSink = std::move(sink);
}
}  // namespace pf::log
