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
    return "usage: game [--level NAME] [--seconds S] [--frames N]\n"
           "  --level NAME   level to run (default: demo)\n"
           "  --seconds S    simulated seconds to run\n"
           "  --frames N     frames to run (at 60 frames per simulated second)\n";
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
        } else if (a == "--level") {
            auto* v = value("--level");
            if (!v) return std::nullopt;
            o.level = *v;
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
        } else {
            error = "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace game
