/*
 * Merges two kinds of output on one stream: whole lines and a progress line that may be redrawn in
 * place. log and line both wipe a shown progress line before writing, and lineShown_ tells
 * clearLine whether there is one to wipe.
 */
#include "game/src/Console.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace game {

namespace {
std::string seconds(double s) {
    std::ostringstream o;
    o << std::fixed << std::setprecision(1) << s;
    return o.str();
}
}  // namespace

Console::Console(std::ostream& out, bool terminal, bool verbose) : out_(out), terminal_(terminal), verbose_(verbose) {
    pf::log::setSink([this](pf::LogLevel level, std::string_view text) { log(level, text); });
}

// The sink's lambda holds this object's address, so it has to go before the object does.
Console::~Console() { pf::log::setSink({}); }

bool Console::stderrIsTerminal() { return isatty(fileno(stderr)) == 1; }

void Console::clearLine() {
    if (!lineShown_) return;
    out_ << "\r\033[K";
    lineShown_ = false;
}

void Console::log(pf::LogLevel level, std::string_view text) {
    if (level == pf::LogLevel::Info && !verbose_) return;
    clearLine();
    out_ << (level == pf::LogLevel::Error ? "error: " : level == pf::LogLevel::Warning ? "warning: " : "") << text
         << "\n";
    out_.flush();
    // Forgetting the last draw makes the next progress call redraw at once instead of waiting for
    // 0.1 s to pass.
    lastDrawn_ = -1;
}

void Console::line(const std::string& text) {
    clearLine();
    out_ << text << "\n";
    out_.flush();
    lastDrawn_ = -1;
}

void Console::progress(const std::string& level, double s, std::optional<double> total) {
    const std::string of = total ? " of " + seconds(*total) + " s" : " s";
    if (terminal_) {
        // A tenth of a second at most ten times a game second: enough to see it move.
        if (lastDrawn_ >= 0 && s - lastDrawn_ < 0.1) return;
        lastDrawn_ = s;
        out_ << "\rplaying " << level << ": " << seconds(s) << of << "\033[K";
        out_.flush();
        lineShown_ = true;
        return;
    }
    // The 1e-9 absorbs rounding in summed frame times. A jump to s = 12 prints one line, and the
    // loop moves the mark from 5 to 15.
    if (s + 1e-9 < nextPlain_) return;
    while (nextPlain_ <= s + 1e-9) nextPlain_ += kPlainEvery;
    out_ << "playing " << level << ": " << seconds(s) << of << "\n";
    out_.flush();
}

void Console::finish() { clearLine(); }

}  // namespace game
