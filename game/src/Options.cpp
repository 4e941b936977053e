#include "game/src/Options.h"

#include <charconv>
#include <cmath>

namespace game {

namespace {
template <class T>
bool parseNumber(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

std::string usage() {
    return "usage: game [--level NAME] [--headless] [--seconds S] [--frames N] [--autopilot FILE]\n"
           "            [--screenshot FILE] [--screenshot-every S] [--size WxH]\n"
           "  --level NAME          level to run (default: demo)\n"
           "  --headless            no window, even with a display\n"
           "  --seconds S           simulated seconds to run (default: until quit with a window, 10 headless)\n"
           "  --frames N            frames to run (at 60 frames per simulated second)\n"
           "  --autopilot FILE      play a timed input script instead of the devices\n"
           "  --screenshot FILE     write the last frame as PNG\n"
           "  --screenshot-every S  write out/shot-NNN.png every S simulated seconds\n"
           "  --size WxH            window or frame size (default 1280x720)\n" +
           netUsage();
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* flag) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = std::string(flag) + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autopilot" || a == "--screenshot" || a == "--size") {
            auto* v = value(a.c_str());
            if (!v) return std::nullopt;
            if (a == "--size") {
                int w = 0, h = 0;
                auto x = v->find('x');
                if (x == std::string::npos || !parseNumber(v->substr(0, x), w) || !parseNumber(v->substr(x + 1), h) ||
                    w < 16 || h < 16 || w > 8192 || h > 8192) {
                    error = "--size wants WIDTHxHEIGHT (16 to 8192 each), not \"" + *v + "\"";
                    return std::nullopt;
                }
                o.size = *v;
            } else {
                (a == "--autopilot" ? o.autopilot : o.screenshot) = *v;
            }
        } else if (a == "--screenshot-every") {
            auto* v = value("--screenshot-every");
            double s = 0;
            if (!v) return std::nullopt;
            if (!parseNumber(*v, s) || !std::isfinite(s) || s <= 0) {
                error = "--screenshot-every wants a positive number of seconds, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.screenshotEvery = s;
        } else if (a == "--level") {
            auto* v = value("--level");
            if (!v) return std::nullopt;
            o.level = *v;
            o.levelGiven = true;
        } else if (a == "--seconds") {
            auto* v = value("--seconds");
            double s = 0;
            if (!v) return std::nullopt;
            if (!parseNumber(*v, s) || !std::isfinite(s) || s < 0) {
                error = "--seconds wants a number of seconds, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.seconds = s;
        } else if (a == "--frames") {
            auto* v = value("--frames");
            long n = 0;
            if (!v) return std::nullopt;
            if (!parseNumber(*v, n) || n < 0) {
                error = "--frames wants a whole number, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.frames = n;
        } else if (int net = parseNetOption(args, i, o.net, error); net != 0) {
            if (net < 0) return std::nullopt;
        } else {
            error = "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace game
