/*
 * Generates the showcase's textures, materials, creatures and weapons in code and registers them
 * with a world. registerSampleContent() makes the shared materials first, then four skins, two
 * materials and a template for each creature, and lastly the weapon templates. Templates are JSON
 * documents that refer to meshes, materials and components by name, so a name must be spelled the
 * same where it is registered and where it is used. Animation curves likewise address bones by
 * path, which ties kBonePaths to the node names in creatureTemplate().
 */
#include "flow/SampleContent.h"

#include <array>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "flow/ShowcaseTypes.h"
#include "platform/ClassInfo.h"
#include "platform/JsonValue.h"
#include "platform/Material.h"
#include "platform/Noise.h"
#include "platform/Random.h"
#include "platform/Rendering.h"
#include "platform/Scenes.h"
#include "platform/Texture.h"
#include "platform/World.h"

namespace flow {

namespace {

using pf::Color;
using pf::Json;
using pf::Vec3;

constexpr float kTau = 2 * pf::kPi;

// ---- textures and materials -------------------------------------------------------------------

using Painter = std::function<Color(float u, float v)>;

// A square-ish texture painted texel by texel (u, v in 0..1, v = 0 the bottom row).
pf::TexturePtr paint(pf::Rendering& r, const std::string& name, int w, int h, const Painter& p,
                     pf::TextureWrapMode wrap = pf::TextureWrapMode::Repeat) {
    auto t = std::make_shared<pf::Texture2D>(w, h);
    std::vector<Color> px(size_t(w) * size_t(h));
    // Sampled at texel centres: for w = 4, u is 0.125, 0.375, 0.625 and 0.875, so painters do not
    // see exactly 0 or 1.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = p((x + 0.5f) / float(w), (y + 0.5f) / float(h));
    t->setPixels(px);
    t->wrapMode = wrap;
    t->apply();
    r.addTexture(name, t);
    return t;
}

pf::MaterialPtr material(pf::Rendering& r, const std::string& name, const char* shader, const Color& c,
                         pf::TexturePtr texture = nullptr) {
    // Without the shader the material is still created and registered, with a null shader, so
    // templates that name it can find it.
    pf::MaterialPtr m = r.hasShader(shader) ? r.createMaterial(name, shader) : pf::Material::create(nullptr, name);
    m->setColor(c);
    if (texture) m->setMainTexture(std::move(texture));
    r.addMaterial(m);
    return m;
}

Color mix(const Color& a, const Color& b, float t) { return pf::lerp(a, b, t); }
// Alpha is kept. A factor above 1 brightens, and the result is not clamped here.
Color shade(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Fractal value of the engine's gradient noise, 0..1.
float fbm(float u, float v, float scale, int seed) {
    // Three octaves, each with half the amplitude and twice the frequency of the one before. The
    // amplitudes add up to 0.5 + 0.25 + 0.125 = 0.875, which the final division turns back into a
    // range of 0 to 1. The seed only shifts where the noise is read.
    float sum = 0, amp = 0.5f, f = scale;
    for (int o = 0; o < 3; ++o) {
        sum += amp * pf::perlinNoise(u * f + float(seed) * 17.3f, v * f + float(seed) * 5.1f);
        amp *= 0.5f;
        f *= 2;
    }
    return sum / 0.875f;
}

// The four skins of each creature are themes over its own colouring: natural, dusk, pale and
// war paint. The pattern (mottles, spots, warts or scales) is the creature's own.
enum class Pattern { Mottled, Spotted, Warty, Scaled };

// The theme number is also the index into kColourNames. Theme 1 darkens the base to 55 percent
// before tinting it; any number outside 1 to 3 leaves the base as it is.
Color skinTheme(const Color& base, int theme) {
    switch (theme) {
        case 1: return mix(shade(base, 0.55f), {0.25f, 0.15f, 0.35f, 1}, 0.35f);
        case 2: return mix(base, {0.95f, 0.9f, 0.8f, 1}, 0.5f);
        case 3: return mix(base, {0.75f, 0.2f, 0.1f, 1}, 0.45f);
        default: return base;
    }
}

Color skinTexel(const Color& base, Pattern pattern, int theme, int seed, float u, float v) {
    const Color c = skinTheme(base, theme);
    // Brightness varies between 0.8 and 1.2 for each pattern; the cases below only multiply it
    // further where their mark falls.
    float k = 0.8f + 0.4f * fbm(u, v, 6, seed);
    switch (pattern) {
        case Pattern::Mottled: break;
        case Pattern::Spotted: {
            const float s = pf::perlinNoise(u * 14 + float(seed), v * 14);
            if (s > 0.62f) k *= 0.6f;
            break;
        }
        case Pattern::Warty: {
            const float s = pf::perlinNoise(u * 22, v * 22 + float(seed));
            if (s > 0.66f) k *= 1.25f;
            break;
        }
        case Pattern::Scaled: {
            // A grid of 16 x 16 cells with every other row shifted by half a cell, like bricks. a
            // and b are the distances from the cell's centre, 0 to 0.5 each, so a + b > 0.42
            // darkens what lies outside a diamond: 0 at the centre stays light, 1 at a corner is
            // dark.
            const float a = std::fabs(std::fmod(u * 16 + std::fmod(std::floor(v * 16), 2.f) * 0.5f, 1.f) - 0.5f);
            const float b = std::fabs(std::fmod(v * 16, 1.f) - 0.5f);
            if (a + b > 0.42f) k *= 0.7f;
            break;
        }
    }
    // War paint: two bold stripes round the body.
    if (theme == 3 && std::fabs(std::fmod(v * 3 + 0.2f * std::sin(u * kTau * 2), 1.f) - 0.5f) < 0.08f)
        return {0.9f, 0.85f, 0.75f, 1};
    return shade(c, k);
}

// ---- object documents ------------------------------------------------------------------------

Json vec(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }

Json typed(const char* type) {
    Json c = Json::object();
    c["type"] = type;
    return c;
}

// A drawn part: a child holding a primitive mesh at a pose relative to its bone.
Json shape(const std::string& name, const char* mesh, const Vec3& at, const Vec3& size, const std::string& mat,
           const Vec3& euler = {0, 0, 0}) {
    Json filter = typed("MeshFilter");
    filter["mesh"] = mesh;
    Json renderer = typed("MeshRenderer");
    renderer["materials"] = Json::array({mat});
    Json j = Json::object();
    j["name"] = name;
    j["position"] = vec(at);
    // Left out when zero, so an unrotated part has no rotation entry in its document.
    if (euler != Vec3(0)) j["rotation"] = vec(euler);
    j["scale"] = vec(size);
    j["components"] = Json::array({filter, renderer});
    return j;
}

// A joint without a mesh or a scale. Drawn parts hang beside the child joints rather than above
// them, so stretching a limb's mesh does not stretch the limbs further down.
Json node(const std::string& name, const Vec3& at, Json children = Json::array()) {
    Json j = Json::object();
    j["name"] = name;
    j["position"] = vec(at);
    j["children"] = std::move(children);
    return j;
}

// ---- creatures -----------------------------------------------------------------------------

enum class Extra { Tusks, HatAndEars, Horns, Nose };

// Proportions from which the meshes, joint offsets and clip timings are all computed. The four
// values from upperArm to shin are segment lengths and limb is the thickness they share, so one
// changed number reshapes the body and its animation together.
struct CreatureBuild {
    const char* name;
    Vec3 belly, chest;  // box sizes (the ogre's belly is a ball)
    float head;         // across
    float upperArm, foreArm, thigh, shin, limb;
    float hunch;        // degrees the spine leans forward at rest
    Color skin, cloth;
    Pattern pattern;
    Extra extra;
    bool roundBelly;
};

// The name becomes the template name and the prefix of the skin textures and of the Skin and Cloth
// materials. An entry's place in the list sets its noise seed, so reordering changes how the skins
// look.
const std::array<CreatureBuild, 4> kSpecs{{
    {"OrcWrrior", {0.55f, 0.4f, 0.35f}, {0.7f, 0.55f, 0.42f}, 0.4f, 0.36f, 0.34f, 0.42f, 0.42f, 0.16f, 8,
     {0.32f, 0.55f, 0.22f, 1}, {0.45f, 0.3f, 0.18f, 1}, Pattern::Mottled, Extra::Tusks, false},
    {"GoblinWizard", {0.34f, 0.3f, 0.26f}, {0.4f, 0.36f, 0.28f}, 0.36f, 0.22f, 0.2f, 0.24f, 0.24f, 0.1f, 14,
     {0.6f, 0.68f, 0.25f, 1}, {0.35f, 0.2f, 0.55f, 1}, Pattern::Spotted, Extra::HatAndEars, false},
    {"OrgeHitter", {0.9f, 0.75f, 0.7f}, {0.85f, 0.6f, 0.55f}, 0.38f, 0.42f, 0.4f, 0.44f, 0.44f, 0.22f, 5,
     {0.62f, 0.5f, 0.42f, 1}, {0.3f, 0.28f, 0.25f, 1}, Pattern::Warty, Extra::Horns, true},
    {"TrolCurer", {0.38f, 0.34f, 0.3f}, {0.46f, 0.62f, 0.34f}, 0.34f, 0.46f, 0.46f, 0.5f, 0.5f, 0.11f, 22,
     {0.35f, 0.5f, 0.6f, 1}, {0.55f, 0.45f, 0.25f, 1}, Pattern::Scaled, Extra::Nose, false},
}};

// Used as indices into kBonePaths and Pose::rot, so the order must match the path table; kBones
// stays last because it is the count.
enum Bone { kHips, kSpine, kHead, kArmL, kForearmL, kArmR, kForearmR, kLegL, kShinL, kLegR, kShinR, kBones };
// Paths start below the creature's root, where the ClipPlayer sits. Hands and feet have no entry:
// no curve moves them and they follow the forearm or shin.
constexpr const char* kBonePaths[kBones] = {
    "Hips",       "Hips/Spine",       "Hips/Spine/Head",       "Hips/Spine/ArmL",
    "Hips/Spine/ArmL/ForearmL",       "Hips/Spine/ArmR",       "Hips/Spine/ArmR/ForearmR",
    "Hips/LegL",  "Hips/LegL/ShinL",  "Hips/LegR",             "Hips/LegR/ShinR"};

// One key pose: Euler degrees per bone on top of the rest pose, and the hips' lift (m).
struct Pose {
    float lift = 0;
    std::array<Vec3, kBones> rot{};
};

// The last term is the height of the foot block, so the soles rest at y = 0. The first build gives
// 0.42 + 0.42 + 0.08 = 0.92.
float hipHeight(const CreatureBuild& s) { return s.thigh + s.shin + s.limb * 0.5f; }
// Bigger creatures move slower.
float tempo(const CreatureBuild& s) { return (hipHeight(s) + s.belly.y + s.chest.y + s.head) / 1.8f; }

// Turns key poses into curves of absolute values by adding each pose to the creature's rest pose.
// Poses therefore hold only differences, and the same numbers work for builds with another hunch
// or leg length. Key times are in seconds and are expected in rising order, up to `length`.
Json clipJson(const CreatureBuild& build, const char* name, float length, const char* wrap,
              const std::vector<std::pair<float, Pose>>& keys) {
    Pose rest;
    rest.rot[kSpine].x = build.hunch;
    rest.rot[kHead].x = -build.hunch;  // the head looks ahead, not at the ground
    rest.rot[kArmL].z = -6;
    rest.rot[kArmR].z = 6;
    Json curves = Json::array();
    auto curve = [&](const char* path, const char* property, const std::function<float(const Pose&)>& value) {
        Json k = Json::array();
        for (const auto& [t, pose] : keys) k.push_back(Json::array({t, value(pose)}));
        Json c = Json::object();
        c["path"] = path;
        c["property"] = property;
        c["keys"] = std::move(k);
        curves.push_back(std::move(c));
    };
    const float hy = hipHeight(build);
    // The curve replaces the hips' local height, so the standing height has to be part of it; a
    // lift of 0 means standing.
    curve("Hips", "localPosition.y", [&](const Pose& p) { return hy + p.lift; });
    const char* axes[3] = {"localEulerAngles.x", "localEulerAngles.y", "localEulerAngles.z"};
    // Each bone gets all three axes even if they stay constant, 33 curves besides the lift, so a
    // clip sets the full pose and does not depend on angles left by the clip before.
    for (int b = 0; b < kBones; ++b)
        for (int a = 0; a < 3; ++a)
            curve(kBonePaths[b], axes[a], [&, b, a](const Pose& p) { return rest.rot[size_t(b)][a] + p.rot[size_t(b)][a]; });
    Json j = Json::object();
    j["name"] = name;
    j["length"] = length;
    j["wrapMode"] = wrap;
    j["curves"] = std::move(curves);
    return j;
}

// A looping clip sampled from a function of the phase (0..2 pi).
Json cycle(const CreatureBuild& build, const char* name, float length, const std::function<Pose(float)>& at) {
    constexpr int kSteps = 12;
    std::vector<std::pair<float, Pose>> keys;
    // Thirteen keys for twelve steps: the first is at phase 0 and the last at 2 pi, which give the
    // same pose, so the loop closes without a jump. A clip of 1.2 s has a key every 0.1 s.
    for (int i = 0; i <= kSteps; ++i) keys.emplace_back(length * float(i) / kSteps, at(kTau * float(i) / kSteps));
    return clipJson(build, name, length, "Loop", keys);
}

// One step cycle shared by walk and run, which differ only in the numbers passed. Angles are
// degrees and p is the phase. Each arm swings against the leg on its own side, and the spine turns
// against the hips.
Pose stride(float p, float legs, float knees, float arms, float elbows, float lean, float bob) {
    Pose q;
    const float s = std::sin(p);
    q.rot[kLegL].x = legs * s;
    q.rot[kLegR].x = -legs * s;
    // The knee folds while its leg swings forward.
    q.rot[kShinL].x = knees * std::max(0.f, -std::cos(p)) + 5;
    // The added 5 degrees keep the knees slightly bent through the whole cycle.
    q.rot[kShinR].x = knees * std::max(0.f, std::cos(p)) + 5;
    q.rot[kArmL].x = -arms * s;
    q.rot[kArmR].x = arms * s;
    q.rot[kForearmL].x = q.rot[kForearmR].x = -elbows;
    q.rot[kSpine].x = lean;
    q.rot[kSpine].y = 4 * s;
    q.rot[kHips].y = -5 * s;
    // Uses twice the phase because the body sinks once per step, two times per cycle. With bob =
    // 0.03 the lift is 0 at p = 0 and -0.03 at p = pi / 2, when the legs are furthest apart.
    q.lift = -bob * 0.5f * (1 - std::cos(2 * p));
    return q;
}

// Clip lengths and key times are multiplied by the same tempo, so a big creature plays the same
// motion more slowly. The key times of attack, hit and die must be scaled along with the length,
// or the poses would drift apart from the clip's end.
Json creatureClips(const CreatureBuild& s) {
    const float k = tempo(s);
    Json clips = Json::array();
    clips.push_back(cycle(s, "idle", 3 * k, [](float p) {
        Pose q;
        q.rot[kSpine].x = 3 * std::sin(p);
        q.rot[kHead].y = 12 * std::sin(p);
        q.rot[kArmL].z = -3 * std::sin(p);
        q.rot[kArmR].z = 3 * std::sin(p);
        q.rot[kForearmL].x = q.rot[kForearmR].x = -12;
        q.lift = -0.01f * 0.5f * (1 - std::cos(p));
        return q;
    }));
    clips.push_back(cycle(s, "walk", 1.1f * k, [](float p) { return stride(p, 25, 35, 20, 15, 4, 0.03f); }));
    clips.push_back(cycle(s, "run", 0.66f * k, [](float p) { return stride(p, 45, 75, 45, 70, 14, 0.06f); }));

    Pose guard;
    guard.rot[kForearmR].x = -40;
    guard.rot[kForearmL].x = -30;
    // Starts from the guard pose, so joints not set here, such as the left forearm, hold still
    // during the blow.
    Pose windUp = guard;
    windUp.rot[kArmR] = {-165, 0, 15};
    windUp.rot[kForearmR].x = -30;
    windUp.rot[kSpine] = {-5, -25, 0};
    windUp.rot[kLegR].x = 15;
    Pose strike = guard;
    strike.rot[kArmR] = {-35, 0, 0};
    strike.rot[kForearmR].x = -5;
    strike.rot[kSpine] = {20, 25, 0};
    strike.rot[kLegL].x = -25;
    strike.rot[kShinL].x = 15;
    strike.lift = -0.05f;
    // At tempo 1 the arm is raised by 0.35 s, strikes by 0.55 s and stays there until 0.8 s,
    // because the strike pose is keyed twice. Beginning and ending in guard lets the clip loop
    // smoothly.
    clips.push_back(clipJson(s, "attack", 1.2f * k, "Loop",
                             {{0, guard}, {0.35f * k, windUp}, {0.55f * k, strike}, {0.8f * k, strike}, {1.2f * k, guard}}));

    Pose flinch;
    flinch.rot[kSpine].x = -25;
    flinch.rot[kHead].x = -20;
    flinch.rot[kArmL] = {-40, 0, -30};
    flinch.rot[kArmR] = {-40, 0, 30};
    flinch.rot[kForearmL].x = flinch.rot[kForearmR].x = -60;
    flinch.rot[kLegL].x = -10;
    flinch.lift = -0.04f;
    // The way back keeps 40 percent of the flinch: the spine goes from -25 to -10 degrees and the
    // lift from -0.04 to -0.016.
    Pose ease = flinch;
    for (Vec3& r : ease.rot) r *= 0.4f;
    ease.lift *= 0.4f;
    clips.push_back(clipJson(s, "hit", 0.7f * k, "Loop", {{0, Pose{}}, {0.12f * k, flinch}, {0.4f * k, ease}, {0.7f * k, Pose{}}}));

    Pose buckle;
    buckle.rot[kSpine].x = -20;
    buckle.rot[kShinL].x = buckle.rot[kShinR].x = 45;
    buckle.rot[kLegL].x = buckle.rot[kLegR].x = -20;
    buckle.lift = -0.15f;
    Pose falling = buckle;
    falling.rot[kHips].x = -55;
    falling.rot[kArmL] = {-30, 0, -50};
    falling.rot[kArmR] = {-30, 0, 50};
    falling.lift = -hipHeight(s) * 0.5f;
    Pose lying;
    lying.rot[kHips].x = -90;
    // Cancels the hunch that clipJson() adds from the rest pose, so the back lies straight.
    lying.rot[kSpine].x = -s.hunch;
    lying.rot[kHead].x = 10;
    lying.rot[kArmL] = {0, 0, -70};
    lying.rot[kArmR] = {0, 0, 70};
    lying.rot[kLegL].x = -8;
    lying.rot[kShinL].x = 10;
    // clipJson() adds the hip height again, so subtracting it here leaves the hips at half the
    // belly's depth plus 0.02 above the ground: 0.195 for the first build.
    lying.lift = s.belly.z * 0.5f + 0.02f - hipHeight(s);
    // Not a loop: the creature stays in the lying pose after the last key.
    clips.push_back(clipJson(s, "die", 1.4f * k, "ClampForever",
                             {{0, Pose{}}, {0.35f * k, buckle}, {0.9f * k, falling}, {1.4f * k, lying}}));

    clips.push_back(cycle(s, "victory", 0.9f * k, [](float p) {
        Pose q;
        q.rot[kArmL] = {-165, 0, -20 + 10 * std::sin(p)};
        q.rot[kArmR] = {-165, 0, 20 - 10 * std::sin(p)};
        q.rot[kForearmL].x = q.rot[kForearmR].x = -20;
        q.rot[kHead].x = -15;
        // The knees bend in the half of the cycle where the sine is negative and the lift rises in
        // the other, so the creature crouches and hops in turn.
        q.rot[kShinL].x = q.rot[kShinR].x = 20 * std::max(0.f, -std::sin(p));
        q.lift = 0.08f * std::max(0.f, std::sin(p));
        return q;
    }));
    return clips;
}

// Builds the joint tree and hangs the drawn parts on it. Joints sit at the upper end of their
// segment, so a rotation swings the segment from there; +z is forward and negative x is the left
// side. Joint names must agree with kBonePaths, and the Skin and Cloth names with the materials
// made in registerSampleContent().
Json creatureTemplate(const CreatureBuild& s) {
    const std::string skin = std::string(s.name) + "Skin";
    const std::string cloth = std::string(s.name) + "Cloth";
    const float h = s.head, l = s.limb;

    // The head joint is at the neck, so the sphere's centre is half a head above it. Features are
    // fractions of h and scale with the head.
    Json head = Json::array({shape("Look", "Sphere", {0, h * 0.5f, 0}, Vec3(h), skin),
                             shape("EyeL", "Sphere", {-0.2f * h, 0.6f * h, 0.42f * h}, Vec3(0.16f * h), "CreatureEye"),
                             shape("EyeR", "Sphere", {0.2f * h, 0.6f * h, 0.42f * h}, Vec3(0.16f * h), "CreatureEye")});
    switch (s.extra) {
        case Extra::Tusks:
            // x is the side, -1 or 1; multiplying both offset and tilt by it mirrors the part.
            for (float x : {-1.f, 1.f}) head.push_back(shape(x < 0 ? "TuskL" : "TuskR", "Cube", {x * 0.14f * h, 0.25f * h, 0.43f * h},
                                                             {0.06f * h, 0.2f * h, 0.06f * h}, "CreatureTusk", {0, 0, x * -12}));
            head.push_back(shape("Brow", "Cube", {0, 0.75f * h, 0.38f * h}, {0.7f * h, 0.1f * h, 0.15f * h}, cloth));
            break;
        case Extra::HatAndEars:
            for (float x : {-1.f, 1.f})
                head.push_back(shape(x < 0 ? "EarL" : "EarR", "Sphere", {x * 0.58f * h, 0.55f * h, -0.05f * h},
                                     {0.6f * h, 0.14f * h, 0.28f * h}, skin, {0, 0, x * 20}));
            head.push_back(shape("Brim", "Cylinder", {0, 0.92f * h, 0}, {1.3f * h, 0.03f * h, 1.3f * h}, cloth));
            head.push_back(shape("Crown", "Cylinder", {0, 1.2f * h, 0}, {0.7f * h, 0.25f * h, 0.7f * h}, cloth));
            head.push_back(shape("Tip", "Cylinder", {0, 1.6f * h, -0.05f * h}, {0.38f * h, 0.2f * h, 0.38f * h}, cloth, {-10, 0, 0}));
            head.push_back(shape("Star", "Sphere", {0, 1.85f * h, -0.1f * h}, Vec3(0.18f * h), "CreatureTusk"));
            break;
        case Extra::Horns:
            for (float x : {-1.f, 1.f})
                head.push_back(shape(x < 0 ? "HornL" : "HornR", "Cylinder", {x * 0.4f * h, 0.95f * h, 0},
                                     {0.14f * h, 0.22f * h, 0.14f * h}, "CreatureTusk", {0, 0, x * -35}));
            break;
        case Extra::Nose:
            head.push_back(shape("Nose", "Capsule", {0, 0.42f * h, 0.55f * h}, {0.16f * h, 0.28f * h, 0.16f * h}, skin, {70, 0, 0}));
            for (float x : {-1.f, 1.f})
                head.push_back(shape(x < 0 ? "EarL" : "EarR", "Sphere", {x * 0.5f * h, 0.6f * h, 0}, {0.3f * h, 0.12f * h, 0.2f * h},
                                     skin, {0, 0, x * 10}));
            break;
    }

    // Built from the hand up to the shoulder, because node() takes the finished children as an
    // argument. The capsule's y scale is half the segment length and its centre lies halfway down,
    // so the mesh ends at the next joint.
    auto arm = [&](float side, const char* a, const char* f, const char* hand) {
        Json handNode = node(hand, {0, -s.foreArm, 0}, Json::array({shape("Look", "Sphere", {0, -l * 0.4f, 0}, Vec3(l * 1.25f), skin)}));
        Json fore = node(f, {0, -s.upperArm, 0},
                         Json::array({shape("Look", "Capsule", {0, -s.foreArm * 0.5f, 0}, {l * 0.85f, s.foreArm * 0.5f, l * 0.85f}, skin),
                                      handNode}));
        return node(a, {side * (s.chest.x * 0.5f + l * 0.45f), s.chest.y * 0.88f, 0},
                    Json::array({shape("Look", "Capsule", {0, -s.upperArm * 0.5f, 0}, {l, s.upperArm * 0.5f, l}, skin),
                                 shape("Pad", "Sphere", {0, -l * 0.1f, 0}, Vec3(l * 1.5f), cloth), fore}));
    };
    auto leg = [&](float side, const char* a, const char* b, const char* foot) {
        // The same half limb that hipHeight() adds. Together they bring the sole to the ground:
        // 0.92 - 0.42 - 0.42 - 0.08 = 0 for the first build.
        const float fh = l * 0.5f;
        Json footNode = node(foot, {0, -s.shin, 0},
                             Json::array({shape("Look", "Cube", {0, -fh * 0.5f, l * 0.5f}, {l * 1.1f, fh, l * 2.2f}, cloth)}));
        Json shin = node(b, {0, -s.thigh, 0},
                         Json::array({shape("Look", "Capsule", {0, -s.shin * 0.5f, 0}, {l, s.shin * 0.5f, l}, skin), footNode}));
        return node(a, {side * s.belly.x * 0.27f, 0, 0},
                    Json::array({shape("Look", "Capsule", {0, -s.thigh * 0.5f, 0}, {l * 1.15f, s.thigh * 0.5f, l * 1.15f}, skin), shin}));
    };

    Json spine = node("Spine", {0, s.belly.y * 0.6f, 0},
                      Json::array({shape("Look", "Cube", {0, s.chest.y * 0.5f, 0}, s.chest, skin),
                                   node("Head", {0, s.chest.y, 0}, head), arm(-1, "ArmL", "ForearmL", "HandL"),
                                   arm(1, "ArmR", "ForearmR", "HandR")}));
    // The joint's own height equals the value of the lift curve at 0, so the body stands the same
    // with or without a clip playing.
    Json hips = node("Hips", {0, hipHeight(s), 0},
                     Json::array({shape("Look", s.roundBelly ? "Sphere" : "Cube", {0, s.belly.y * 0.2f, 0}, s.belly, skin),
                                  shape("Belt", "Cube", {0, -s.belly.y * 0.05f, 0},
                                        {s.belly.x * 1.06f, s.belly.y * 0.3f, s.belly.z * 1.06f}, cloth),
                                  spine, leg(-1, "LegL", "ShinL", "FootL"), leg(1, "LegR", "ShinR", "FootR")}));

    // Must sit on the root, since curve paths begin at "Hips", its child.
    Json player = typed("ClipPlayer");
    player["clips"] = creatureClips(s);
    player["defaultClip"] = "idle";
    player["wrapMode"] = "Loop";
    Json root = Json::object();
    root["name"] = s.name;
    root["components"] = Json::array({player});
    root["children"] = Json::array({hips});
    return root;
}

// ---- weapons ------------------------------------------------------------------------------------
// Held in the right hand: blades and heads point forward (+z), staffs stand upright.

Json weaponTemplate(std::string_view name) {
    // The name must end in a digit from 1 to 4, because the result indexes arrays of four; a final
    // 3 gives variant 2. The start of the name picks the kind, and a name that matches none of the
    // prefixes becomes a dagger.
    const int variant = name.back() - '1';  // 0..3
    Json parts = Json::array();
    auto add = [&](Json p) { parts.push_back(std::move(p)); };
    const Vec3 alongZ{90, 0, 0};  // a cylinder's length along the hand's forward axis
    const char* metals[4] = {"WeaponSteel", "WeaponGold", "WeaponDark", "WeaponSteel"};
    const char* metal = metals[variant];
    if (name.starts_with("Axe")) {
        add(shape("Handle", "Cylinder", {0, 0, 0.25f}, {0.06f, 0.38f, 0.06f}, "WeaponWood", alongZ));
        add(shape("Blade", "Cube", {0, 0.12f, 0.55f}, {0.03f, 0.26f, 0.22f}, metal));
        // Variant 1 gets a second blade mirrored below the handle, which makes it double-headed.
        if (variant == 1) add(shape("Blade2", "Cube", {0, -0.12f, 0.55f}, {0.03f, 0.26f, 0.22f}, metal));
    } else if (name.starts_with("Sword")) {
        add(shape("Grip", "Cylinder", {0, 0, 0}, {0.05f, 0.09f, 0.05f}, "WeaponWood", alongZ));
        add(shape("Guard", "Cube", {0, 0, 0.1f}, {0.05f, 0.3f, 0.05f}, "WeaponGold"));
        add(shape("Blade", "Cube", {0, 0, 0.58f}, {0.02f, 0.08f, 0.9f}, "WeaponSteel"));
    } else if (name.starts_with("Hammer")) {
        add(shape("Handle", "Cylinder", {0, 0, 0.3f}, {0.06f, 0.42f, 0.06f}, "WeaponWood", alongZ));
        add(shape("Head", "Cube", {0, 0, 0.72f}, {0.18f, 0.32f, 0.18f}, "WeaponDark"));
    } else if (name.starts_with("Staff")) {
        const char* orbs[4] = {"OrbBlue", "OrbRed", "OrbGreen", "OrbPurple"};
        add(shape("Pole", "Cylinder", {0, 0.3f, 0}, {0.05f, 0.8f, 0.05f}, "WeaponWood"));
        Json orb = shape("Orb", "Sphere", {0, 1.15f, 0}, Vec3(0.17f), orbs[variant]);
        // The glow flickers like a muzzle flash.
        Json glow = shape("Glow", "Sphere", {0, 0, 0}, Vec3(1.6f), "OrbGlow");
        // From its first update the component replaces the 1.6 scale with a random one. Both are
        // relative to the orb, since the glow is its child.
        glow["components"].push_back(typed("MuzzleFlashAnimate"));
        orb["children"] = Json::array({glow});
        add(orb);
    } else if (name.starts_with("Blunt")) {
        add(shape("Handle", "Cylinder", {0, 0, 0.2f}, {0.06f, 0.3f, 0.06f}, "WeaponWood", alongZ));
        if (variant == 0) add(shape("Club", "Capsule", {0, 0, 0.6f}, {0.16f, 0.22f, 0.16f}, "WeaponWood", alongZ));
        else if (variant == 3) add(shape("Bone", "Capsule", {0, 0, 0.6f}, {0.12f, 0.28f, 0.12f}, "CreatureTusk", alongZ));
        else {
            // Left for variants 1 and 2: a ball in gold or dark metal.
            add(shape("Ball", "Sphere", {0, 0, 0.58f}, Vec3(0.24f), metal));
            for (int i = 0; i < 4; ++i) {
                // Spikes at 0, 90, 180 and 270 degrees around the handle's axis. Their centres are
                // 0.13 from it, just outside a ball 0.24 across.
                const float a = kTau * float(i) / 4;
                add(shape("Spike" + std::to_string(i), "Cube", {0.13f * std::cos(a), 0.13f * std::sin(a), 0.58f}, Vec3(0.06f),
                          metal, {0, 0, 45}));
            }
        }
    } else {  // daggers
        add(shape("Grip", "Cylinder", {0, 0, 0}, {0.04f, 0.06f, 0.04f}, "WeaponWood", alongZ));
        add(shape("Guard", "Cube", {0, 0, 0.07f}, {0.04f, 0.14f, 0.03f}, variant == 1 ? "WeaponGold" : "WeaponDark"));
        // The blade widens by 0.01 per variant, from 0.05 to 0.08, and variant 2 is also tilted by
        // 8 degrees.
        add(shape("Blade", "Cube", {0, 0, 0.25f}, {0.02f, 0.05f + 0.01f * float(variant), 0.32f}, metal,
                  {variant == 2 ? -8.f : 0.f, 0, 0}));
    }
    Json root = Json::object();
    root["name"] = std::string(name);
    root["children"] = std::move(parts);
    return root;
}

// Registers the materials and images that are not tied to one creature. Weapon parts, eyes and
// tusks look them up by these names, so renaming one here means changing the templates too.
void registerMaterials(pf::Rendering& r) {
    // Sky: deep blue overhead to a pale horizon, hazy below it.
    auto sky = paint(r, "SkyGradient", 4, 64, [](float, float v) {
        const Color top{0.22f, 0.42f, 0.78f, 1}, horizon{0.78f, 0.86f, 0.95f, 1}, below{0.6f, 0.66f, 0.72f, 1};
        // v = 0.5 is the horizon. The power of 0.6 makes the blue come in quickly above it: at v =
        // 0.75 the mix is already 0.66 of the way to the top colour.
        return v >= 0.5f ? mix(horizon, top, std::pow((v - 0.5f) * 2, 0.6f)) : mix(horizon, below, (0.5f - v) * 2);
    }, pf::TextureWrapMode::Clamp);
    // Has to come before the SkyDome material, because material() falls back to a null shader when
    // the name is unknown.
    if (!r.hasShader("Unlit/Texture"))
        r.registerShader("Unlit/Texture", {pf::ShaderProperty::makeColor("_Color", {1, 1, 1, 1}),
                                           pf::ShaderProperty::makeTexture("_MainTex")});
    material(r, "SkyDome", "Unlit/Texture", {1, 1, 1, 1}, sky);
    material(r, "Cloud", "Transparent/Diffuse", {1, 1, 1, 0.85f});
    auto blob = paint(r, "BlobShadow", 32, 32, [](float u, float v) {
        // 0 in the middle and 1 at the nearest edge; the corners would exceed 1 and are cut off,
        // so alpha reaches exactly 0 there. Halfway out alpha is 0.75 * 0.5 = 0.375.
        const float d = std::min(1.f, 2 * std::hypot(u - 0.5f, v - 0.5f));
        return Color{0, 0, 0, (1 - d * d) * (1 - d)};
    }, pf::TextureWrapMode::Clamp);
    material(r, "BlobShadow", "Transparent/Diffuse", {0, 0, 0, 0.6f}, blob);

    struct Plain {
        const char* name;
        Color colour;
    };
    const Plain plain[] = {
        {"CreatureEye", {0.05f, 0.04f, 0.03f, 1}}, {"CreatureTusk", {0.93f, 0.9f, 0.78f, 1}}, {"WeaponWood", {0.45f, 0.28f, 0.14f, 1}},
        {"WeaponSteel", {0.78f, 0.8f, 0.85f, 1}},  {"WeaponDark", {0.3f, 0.3f, 0.34f, 1}},    {"WeaponGold", {0.9f, 0.72f, 0.25f, 1}},
        {"OrbBlue", {0.25f, 0.5f, 1, 1}},          {"OrbRed", {1, 0.3f, 0.2f, 1}},            {"OrbGreen", {0.3f, 1, 0.4f, 1}},
        {"OrbPurple", {0.75f, 0.35f, 1, 1}},
    };
    for (const Plain& p : plain) material(r, p.name, "Diffuse", p.colour);
    material(r, "OrbGlow", "Transparent/Diffuse", {1, 1, 0.85f, 0.3f});

    // Button images: a dark panel with a light rim, and a swatch per skin theme.
    paint(r, "ButtonPanel", 32, 16, [](float u, float v) {
        // The image is twice as wide as it is high, so the limits differ, but both give a rim two
        // texels thick.
        const bool rim = u < 0.06f || u > 0.94f || v < 0.12f || v > 0.88f;
        return rim ? Color{0.85f, 0.8f, 0.6f, 0.95f} : Color{0.12f, 0.14f, 0.2f, 0.85f};
    });
    for (int theme = 0; theme < 4; ++theme)
        paint(r, std::string("Swatch") + std::string(kColourNames[size_t(theme)]), 32, 16, [theme](float u, float v) {
            const bool rim = u < 0.06f || u > 0.94f || v < 0.12f || v > 0.88f;
            // Uses the same function as the creature skins, so a swatch follows any change to a
            // theme's colours.
            return rim ? Color{0.85f, 0.8f, 0.6f, 1} : skinTexel({0.5f, 0.55f, 0.35f, 1}, Pattern::Mottled, theme, 3, u, v);
        });
}

}  // namespace

// The one place that forms a skin texture's name, used when registering it here. Colours outside 0
// to 3 are clamped, so 7 gives the name for 3.
std::string skinTextureName(std::string_view creature, int colour) {
    return std::string(creature) + "_" + std::string(kColourNames[size_t(std::clamp(colour, 0, 3))]);
}

// Needs a world whose rendering and scenes accept registrations. The shared materials come first,
// then the creatures with their own materials, then the weapons.
void registerSampleContent(pf::World& w) {
    pf::Rendering& r = w.rendering();
    registerMaterials(r);
    int seed = 0;
    for (const CreatureBuild& s : kSpecs) {
        // Seeds run from 1 to 4, and all four themes of a creature share one, so its mottles and
        // spots stay in place when the colour changes.
        ++seed;
        pf::TexturePtr first;
        for (int theme = 0; theme < 4; ++theme) {
            auto t = paint(r, skinTextureName(s.name, theme), 64, 64, [&](float u, float v) {
                return skinTexel(s.skin, s.pattern, theme, seed, u, v);
            });
            if (!first) first = t;
        }
        // The material starts with the theme 0 skin; the other three are registered as textures
        // only. White leaves the painted colours as they are.
        material(r, std::string(s.name) + "Skin", "Diffuse", {1, 1, 1, 1}, first);
        material(r, std::string(s.name) + "Cloth", "Diffuse", s.cloth);
        w.scenes().registerTemplate(s.name, creatureTemplate(s), "generated creature");
    }
    for (std::string_view weapon : kWeaponNames) w.scenes().registerTemplate(std::string(weapon), weaponTemplate(weapon), "generated weapon");
}

}  // namespace flow
