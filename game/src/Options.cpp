/*
 * Turns the command line into Options in a single pass from left to right. Each argument is
 * offered to parseNetOption first, then matched against the known names, checked for repetition
 * and, where it takes one, read together with the value after it. The first problem fills error
 * and ends the parse with no Options at all, so a caller never gets a half-filled set. A check on
 * the combination of options follows the loop. The size stays text, and width() and height() parse
 * it anew on each call.
 */
#include "game/src/Options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>


namespace game {

namespace {

// The whole string must be a number: from_chars stops at the first character it cannot use, so
// "12x" leaves p short of the end and fails, as do an empty string, a leading space or plus sign,
// and a value too big for T. For a double it also accepts "inf" and "nan", which is why callers
// test isfinite. Ignore out after a failure, since "12x" has already stored 12 in it.
template <class T>
bool parseNumber(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Splits at the first x, so "640x480" gives 640 and 480, while "640x480x2" fails on its second
// half, "480x2". Both limits are inclusive.
bool parseSize(const std::string& s, int& w, int& h) {
    const auto x = s.find('x');
    return x != std::string::npos && parseNumber(s.substr(0, x), w) && parseNumber(s.substr(x + 1), h) &&
           w >= kMinSize && h >= kMinSize && w <= kMaxSize && h <= kMaxSize;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// A size that does not parse gives the default for both sides: "8x600" yields 1280x720, not
// 1280x600, because parseSize accepts or refuses the pair as a whole.
int Options::width() const {
    int w = 0, h = 0;
    return parseSize(size, w, h) ? w : 1280;
}
int Options::height() const {
    int w = 0, h = 0;
    return parseSize(size, w, h) ? h : 720;
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    std::set<std::string> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Negative ends the parse, positive means the argument was dealt with, and zero leaves it
        // to the checks below. Network options thus never reach the seen set.
        if (int net = parseNetOption(args, i, o.net, error); net != 0) {
            if (net < 0) return std::nullopt;
            continue;
        }
        // This list and the chain of branches below must name the same options: one missing here
        // is refused as unknown, one missing there is accepted without effect.
        const bool known = a == "--help" || a == "-h" || a == "--headless" || a == "--verbose" || a == "--level" ||
                           a == "--seconds" || a == "--frames" || a == "--autopilot" || a == "--record" ||
                           a == "--screenshot" || a == "--screenshot-every" || a == "--screenshot-at" || a == "--size";
        if (!known) {
            error = a.rfind("-", 0) == 0 ? "unknown option " + quoted(a) + " (see --help)"
                                         : "unexpected argument " + quoted(a) + " (options start with --)";
            return std::nullopt;
        }
        // Both spellings of help share one name, so "-h --help" counts as a repetition.
        const std::string name = a == "-h" ? "--help" : a;
        if (!seen.insert(name).second) {
            error = name + " is given twice";
            return std::nullopt;
        }
        // A value may not look like another option: "--level --headless" is a missing name.
        auto value = [&](const char* what) -> const std::string* {
            // Only a double dash marks another option, so the -5 in "--seconds -5" gets through as
            // a value and is refused by the range check instead.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                error = name + " needs " + what +
                        (i + 1 < args.size() ? " (" + quoted(args[i + 1]) + " is another option)" : std::string());
                return nullptr;
            }
            // Moves the loop's own index onto the value, so the next round starts after it. Call
            // value at most once per argument.
            return &args[++i];
        };
        if (name == "--help") {
            o.help = true;
        } else if (name == "--headless") {
            o.headless = true;
        } else if (name == "--verbose") {
            o.verbose = true;
        } else if (name == "--level") {
            const std::string* v = value("a level name");
            if (!v) return std::nullopt;
            if (v->empty()) {
                error = "--level needs a level name, not an empty one";
                return std::nullopt;
            }
            o.level = *v;
            o.levelGiven = true;
        } else if (name == "--autopilot" || name == "--record" || name == "--screenshot") {
            const std::string* v = value("a file name");
            if (!v) return std::nullopt;
            // An empty name in Options means the file was not asked for, so accepting one here
            // would silently drop the request.
            if (v->empty()) {
                error = name + " needs a file name, not an empty one";
                return std::nullopt;
            }
            (name == "--autopilot" ? o.autopilot : name == "--record" ? o.record : o.screenshot) = *v;
        } else if (name == "--size") {
            const std::string* v = value("WIDTHxHEIGHT");
            if (!v) return std::nullopt;
            int w = 0, h = 0;
            if (!parseSize(*v, w, h)) {
                error = "--size wants WIDTHxHEIGHT, each 16 to 8192 pixels, not " + quoted(*v);
                return std::nullopt;
            }
            o.size = *v;
            o.sizeGiven = true;
        } else if (name == "--seconds" || name == "--screenshot-every") {
            const std::string* v = value("a number of seconds");
            if (!v) return std::nullopt;
            double s = 0;
            // The interval needs a lower limit above zero: Presenter::afterFrame adds it
            // repeatedly until it passes the current time, which a step of 0 would never do.
            const double low = name == "--seconds" ? 0 : 0.1;
            // NaN compares false with both limits and would slip through without isfinite.
            if (!parseNumber(*v, s) || !std::isfinite(s) || s < low || s > kMaxSeconds) {
                error = name + " wants " + (name == "--seconds" ? "0" : "0.1") + " to 86400 seconds, not " + quoted(*v);
                return std::nullopt;
            }
            (name == "--seconds" ? o.seconds : o.screenshotEvery) = s;
        } else if (name == "--screenshot-at") {
            const std::string* v = value("a list of seconds such as 1.5,5,10");
            if (!v) return std::nullopt;
            std::stringstream list(*v);
            std::string item;
            // An empty item, as in "1,,2", fails to parse and refuses the list. An empty value
            // gives no items at all and is caught after the loop.
            while (std::getline(list, item, ',')) {
                double s = 0;
                if (!parseNumber(item, s) || !std::isfinite(s) || s < 0 || s > kMaxSeconds) {
                    error = "--screenshot-at wants game seconds from 0 to 86400, separated by commas, not " + quoted(*v);
                    return std::nullopt;
                }
                o.screenshotAt.push_back(s);
            }
            if (o.screenshotAt.empty()) {
                error = "--screenshot-at needs at least one time";
                return std::nullopt;
            }
        } else if (name == "--frames") {
            const std::string* v = value("a number of frames");
            if (!v) return std::nullopt;
            long n = 0;
            if (!parseNumber(*v, n) || n < 0 || n > kMaxFrames) {
                error = "--frames wants a whole number from 0 to 5184000, not " + quoted(*v);
                return std::nullopt;
            }
            o.frames = n;
        }
    }
    // Tests whether each was given, not its value, so "--seconds 0 --frames 0" is refused too.
    if (o.seconds && o.frames) {
        error = "give --seconds or --frames, not both";
        return std::nullopt;
    }
    return o;
}

}  // namespace game
