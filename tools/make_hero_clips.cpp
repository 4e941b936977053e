// Writes the hero template with keyframed bone curves in every clip:
//   make_hero_clips HERO_TEMPLATE OUTPUT
// The clips keep the names, lengths and wrap modes the template gives them; the curves come
// from the motions in HeroMotions.cpp, posed on the template's own bones.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/HeroMotions.h"
#include "tools/HeroRig.h"

namespace {

using Json = nlohmann::json;
using namespace heroclips;

// Scales, rounds and scales back, so by default five decimals survive: 0.1234567 becomes 12345.67,
// then 12346, then 0.12346.
double rounded(double v, double scale = 1e5) { return std::nearbyint(v * scale) / scale; }

// One curve from values at evenly spaced times: a single key when it never moves; inner keys
// get the engine's smooth tangents, the ends of a loop the slope across the seam.
Json curveKeys(const std::vector<float>& times, const std::vector<float>& values, bool loop) {
    bool still = true;
    // Values are compared with the first one, not with their neighbour, so a slow drift still
    // counts as movement once it reaches 1e-4 in total. The list must not be empty; clipCurves
    // passes at least two values.
    for (float v : values) still = still && std::abs(v - values.front()) < 1e-4f;
    if (still) return Json::array({Json::array({0, rounded(values.front())})});
    Json keys = Json::array();
    const size_t n = values.size();
    for (size_t i = 0; i < n; ++i) {
        const bool end = i == 0 || i + 1 == n;
        if (end && loop && n > 2) {
            // The slope through the seam runs from the last inner key to the first inner key, over
            // the two intervals between them. With times 0, 0.25, 0.5, 0.75, 1 and values 0, 1, 0,
            // -1, 0 it is (1 - -1) / (0.25 + 0.25) = 4. Both ends get this slope, so the motion
            // doesn't kink when it wraps.
            const float slope = (values[1] - values[n - 2]) / (times[1] - times[0] + times[n - 1] - times[n - 2]);
            keys.push_back(Json::array({rounded(times[i]), rounded(values[i]), rounded(slope), rounded(slope)}));
        } else {
            keys.push_back(Json::array({rounded(times[i]), rounded(values[i])}));
        }
    }
    return keys;
}

// Samples the motion at keys + 1 even steps and turns the solved poses into one curve per
// component. Four keys over a length of 2 give times 0, 0.5, 1, 1.5 and 2; a key count below 1 is
// treated as 1, which also keeps the division valid.
Json clipCurves(const Rig& rig, const Motion& motion, float length, bool loop) {
    const int n = std::max(1, motion.keys);
    std::vector<float> times;
    std::vector<BonePose> poses;
    for (int i = 0; i <= n; ++i) {
        const float u = float(i) / float(n);
        times.push_back(length * u);
        poses.push_back(solve(rig, motion.pose(u)));
    }
    // The first pose replaces the last, so the seam closes exactly even if the motion's pose at 1
    // differs slightly from its pose at 0.
    if (loop) poses.back() = poses.front();
    Json curves = Json::array();
    for (int b = 0; b < kBoneCount; ++b) {
        // Neighbouring keys on the same side of the quaternion double cover, so each component
        // runs smoothly from key to key.
        std::vector<Quat> q;
        for (const BonePose& p : poses) {
            Quat r = p.rotation[size_t(b)];
            // A quaternion and its negative are the same rotation. The test is against the
            // previous key as already stored, so a flip carries on down the chain: after w = 1, a
            // w of -0.99 is kept as 0.99 instead of sweeping through zero.
            if (!q.empty() && glm::dot(q.back(), r) < 0) r = -r;
            q.push_back(r);
        }
        // The flips can leave the last key as the negative of the first, so it is copied again
        // here to make the components match in sign too.
        if (loop) q.back() = q.front();
        const char* props[] = {"localRotation.x", "localRotation.y", "localRotation.z", "localRotation.w"};
        for (int c = 0; c < 4; ++c) {
            std::vector<float> v;
            for (const Quat& r : q) v.push_back(c == 0 ? r.x : c == 1 ? r.y : c == 2 ? r.z : r.w);
            curves.push_back({{"path", rig.bones[size_t(b)].path}, {"property", props[c]}, {"keys", curveKeys(times, v, loop)}});
        }
    }
    const char* axes[] = {"localPosition.x", "localPosition.y", "localPosition.z"};
    for (int c = 0; c < 3; ++c) {
        std::vector<float> v;
        for (const BonePose& p : poses) v.push_back(p.rootPosition[c]);
        // Position is written for the root alone; the other bones get rotation curves.
        curves.push_back({{"path", rig.bones[Root].path}, {"property", axes[c]}, {"keys", curveKeys(times, v, loop)}});
    }
    return curves;
}

Json readTemplate(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        // The last two arguments make the parser throw on errors and skip comments in the
        // template.
        return Json::parse(text, nullptr, true, true);
    } catch (const Json::parse_error& e) {
        throw std::runtime_error(path + " is not valid JSON (" + e.what() + ")");
    }
}

// Returns a pointer into the document itself, so curves added through it end up in the output. The
// first ClipPlayer that has clips wins.
Json* findClips(Json& hero) {
    if (!hero.contains("components")) return nullptr;
    for (Json& c : hero["components"])
        if (c.value("type", "") == "ClipPlayer" && c.contains("clips")) return &c["clips"];
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_hero_clips HERO_TEMPLATE OUTPUT\n");
        return 2;
    }
    try {
        Json hero = readTemplate(argv[1]);
        const Rig rig = Rig::fromTemplate(hero);
        Json* clips = findClips(hero);
        if (!clips) throw std::runtime_error(std::string(argv[1]) + " has no clip player with clips");
        for (Json& clip : *clips) {
            const std::string name = clip.value("name", "");
            const float length = clip.value("length", 0.f);
            const std::string wrap = clip.value("wrapMode", "Default");
            if (clip.contains("curves")) continue;  // a designer's own curves win
            const Motion* m = findMotion(name);
            if (!m) {
                std::fprintf(stderr, "make_hero_clips: warning: no motion for clip \"%s\"; it stands at ease\n",
                             name.c_str());
                // Static because m still points at it after this block ends.
                static const Motion still{1, [](float) { return standingPose(); }};
                m = &still;
            }
            clip["curves"] = clipCurves(rig, *m, length, wrap == "Loop" || wrap == "PingPong");
        }
        const std::filesystem::path out(argv[2]);
        std::error_code ec;
        // A failure here is not reported on its own; opening the temporary file below then fails
        // and throws.
        if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path(), ec);
        const std::filesystem::path temp = out.string() + ".tmp";
        {
            // The text goes to a temporary file first, so a failed write leaves an earlier OUTPUT
            // as it was. The enclosing block closes the stream before the rename.
            std::ofstream f(temp, std::ios::binary | std::ios::trunc);
            f << hero.dump() << "\n";
            if (!f) throw std::runtime_error("cannot write " + temp.string());
        }
        std::filesystem::rename(temp, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_hero_clips: %s\n", e.what());
        return 1;
    }
    return 0;
}
