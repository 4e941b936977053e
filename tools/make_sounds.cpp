// Writes our sound clips as 16-bit mono WAV files: make_sounds --out DIR [--seed N] [NAME...]
// (every clip when no names are given).
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/WavFile.h"
#include "tools/SoundSynth.h"

namespace {
// Returns the exit status 2, so main can report a bad command line and leave in one statement.
int usage(const std::string& why) {
    std::fprintf(stderr, "make_sounds: %s\nusage: make_sounds --out DIR [--seed N] [NAME...]\n", why.c_str());
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::string out;
    uint32_t seed = 1;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Checked before either branch steps i forward, so argv[++i] always has a value to read.
        if ((a == "--out" || a == "--seed") && i + 1 >= argc) return usage(a + " needs a value");
        if (a == "--out") {
            out = argv[++i];
        } else if (a == "--seed") {
            std::string v = argv[++i];
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
            // The number must use up the whole text: for "12x" parsing stops at the x and the seed
            // is refused, as are an empty text and "-1", since the seed is unsigned.
            if (ec != std::errc() || p != v.data() + v.size()) return usage("seed \"" + v + "\" is not a whole number");
        } else if (!a.empty() && a[0] == '-') {
            return usage("unknown option " + a);
        } else {
            names.push_back(a);
        }
    }
    if (out.empty()) return usage("--out is missing");
    if (names.empty()) names = sounds::clipNames();
    int failed = 0;
    for (const std::string& n : names) {
        sounds::Clip c = sounds::make(n, seed);
        // Empty samples mean the name is unknown. The remaining clips are still made, and the exit
        // status becomes 1 at the end.
        if (c.samples.empty()) {
            std::fprintf(stderr, "make_sounds: no clip named \"%s\"\n", n.c_str());
            ++failed;
            continue;
        }
        if (!pf::writeWav(out + "/" + n + ".wav", c.samples, 1, c.frequency)) ++failed;
    }
    return failed ? 1 : 0;
}
