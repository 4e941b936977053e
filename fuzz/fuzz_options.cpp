// libFuzzer target for the game's command line: arguments split from the input at NUL bytes and
// line breaks. Whatever comes in, the parser either accepts values inside their documented ranges
// or refuses with one line naming the problem; it never reads a value it then misuses.
// Seeds: fuzz/corpus/options.
// Sources: game/src/Options.cpp game/src/NetOptions.cpp ui/ServerAddress.cpp
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/src/Options.h"

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size && args.size() < 64; ++i) {
        const char c = char(data[i]);
        if (c == '\0' || c == '\n') args.emplace_back();
        else args.back() += c;
    }
    std::string error;
    const auto o = game::parseOptions(args, error);
    if (!o) {
        check(!error.empty() && error.find('\n') == std::string::npos);
        return 0;
    }
    if (o->seconds) check(std::isfinite(*o->seconds) && *o->seconds >= 0 && *o->seconds <= game::kMaxSeconds);
    if (o->frames) check(*o->frames >= 0 && *o->frames <= game::kMaxFrames);
    check(!(o->seconds && o->frames));
    if (o->screenshotEvery) check(*o->screenshotEvery >= 0.1 && *o->screenshotEvery <= game::kMaxSeconds);
    for (double t : o->screenshotAt) check(std::isfinite(t) && t >= 0 && t <= game::kMaxSeconds);
    check(o->width() >= game::kMinSize && o->width() <= game::kMaxSize);
    check(o->height() >= game::kMinSize && o->height() <= game::kMaxSize);
    check(!o->level.empty());
    check(!(o->net.hosting() && o->net.joining()));
    if (o->net.hostPort) check(*o->net.hostPort >= 0 && *o->net.hostPort <= 65535);
    if (o->net.joining()) check(o->net.joinPort >= 1 && o->net.joinPort <= 65535);
    check(o->net.name.size() <= 64);
    return 0;
}
