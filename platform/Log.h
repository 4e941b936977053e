#pragma once
// The engine log: info, warning, error. Tests capture what was written. Safe to call from any
// thread (the background worker logs too).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

namespace log {
void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);

// A copy of everything logged since the last clear (kept in memory, bounded).
std::vector<LogEntry> entries();
void clear();
bool contains(std::string_view text);
size_t count(std::string_view text);
// Whether entries are also printed to stderr (on by default; tests switch it off).
void setEcho(bool on);
// Where echoed entries go instead of stderr (a program's own console); empty restores stderr.
// The sink is called with the log's lock held, from whichever thread logged.
using Sink = std::function<void(LogLevel, std::string_view)>;
void setSink(Sink sink);
}  // namespace log

}  // namespace pf
