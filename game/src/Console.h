#pragma once
// What the game prints while it runs, on stderr: the engine's warnings and errors (its notes
// too with --verbose) and a progress line, redrawn in place on a terminal and written as a plain
// line every 5 game seconds otherwise. Log lines never land inside the progress line.
#include <iosfwd>
#include <optional>
#include <string>

#include "platform/Log.h"

namespace game {

class Console {
public:
    // Takes over the log's echo until destroyed.
    Console(std::ostream& out, bool terminal, bool verbose);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Whether stderr is a terminal.
    static bool stderrIsTerminal();

    void log(pf::LogLevel level, std::string_view text);
    // A line of the game's own ("game: ...").
    void line(const std::string& text);
    // Game seconds played so far, out of `total` when the run has an end.
    void progress(const std::string& level, double seconds, std::optional<double> total);
    // Takes the progress line away before the summary.
    void finish();

    static constexpr double kPlainEvery = 5;  // game seconds between plain progress lines

private:
    void clearLine();

    std::ostream& out_;
    bool terminal_;
    bool verbose_;
    bool lineShown_ = false;
    double nextPlain_ = kPlainEvery;
    double lastDrawn_ = -1;
};

}  // namespace game
