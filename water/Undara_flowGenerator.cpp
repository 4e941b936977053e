/*
 * Samples the ground below the water on a grid of downward rays and hands the result to the
 * surface material. start finds the surface, mesh and renderer through the parent, and schedule
 * sets up a staggered repeating SetUpdate. Each tick bakes through Generate2 if generateMap is
 * set, then gives the material the newest map and the world area it covers. The texture, start
 * point and spacing left by the bake are the state the two steps share, so they have to change
 * together.
 */
#include "water/Undara_flowGenerator.h"

#include <string>

#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Physics.h"
#include "platform/World.h"
#include "water/UndaraObject.h"
#include "water/WaterTypes.h"

namespace water {

using pf::Vec3;

// Without a parent nothing is found; parentMesh then stays as it was and Generate2 returns early
// if it is null.
void Undara_flowGenerator::start() {
    pf::Transform* parent = transform().parent();
    if (parent) {
        parentObject = parent->gameObject().getComponent<UndaraObject>();
        // Its own surface's main child, not the first one in the scene: with several surfaces
        // each map belongs to its own water.
        if (pf::Transform* t = parent->find(kSurfaceChildName)) renderObject = &t->gameObject();
    }
    if (pf::GameObject* ro = renderObject.get()) {
        if (auto* mf = ro->getComponent<pf::MeshFilter>()) parentMesh = mf->sharedMesh();
        rendererComponent = ro->getComponent<pf::Renderer>();
    }
    if (generateOnStart) Generate2();
    schedule();
}

// The first enabling may come before start, which does its own scheduling once the references are
// found; this covers enabling again after onDisable cancelled the ticks.
void Undara_flowGenerator::onEnable() {
    if (started()) schedule();
}

void Undara_flowGenerator::onDisable() { cancelInvoke("SetUpdate"); }

void Undara_flowGenerator::schedule() {
    // Cancelling first keeps a second call from leaving two repeating ticks running.
    cancelInvoke("SetUpdate");
    stagger = takeStagger(staggerOffset(world()));
    invokeRepeating("SetUpdate", stagger + 0.1f, 0.1f);
}

// Only raises the flag, so several requests between two ticks cost a single bake.
void Undara_flowGenerator::ReGenerate() { generateMap = true; }

void Undara_flowGenerator::SetUpdate() {
    if (autoGenerateFPS > 0.f) {
        autoTimer += world().time.dt();
        if (autoTimer >= autoGenerateFPS) {
            autoTimer = 0;
            generateMap = true;
        }
    }
    if (generateMap) {
        shoreRange = std::clamp(shoreRange, 0.f, kMaxRange);
        waveRange = std::clamp(waveRange, 0.f, kMaxRange);
        generateMap = false;
        // A surface of type 0 is turned to the fixed yaw before the bake. The grid itself follows
        // the world axes and uses only the parent's position and scale.
        if (UndaraObject* s = parentObject.get(); s && s->typeIndex == 0) {
            pf::Transform& pt = s->transform();
            const Vec3 e = pt.eulerAngles();
            pt.setEulerAngles(Vec3(e.x, kOceanYaw, e.z));
        }
        Generate2();
    }
    pf::Renderer* r = rendererComponent.get();
    // Done on every tick and not just after a bake, so a material swapped in later gets the map as
    // well.
    if (r && shoreMapTex && !isGenerating) {
        shoreMapTex->wrapMode = pf::TextureWrapMode::Clamp;
        if (pf::MaterialPtr m = r->sharedMaterial()) {
            m->setTexture("_FlowMap", shoreMapTex);
            m->setTextureScale("_FlowMap", pf::Vec2(1, 1));
            m->setVector(kAreaProperty, pf::Vec4(startPos.x, startPos.y, scaleAmtX * float(shoreMapTex->width()),
                                                  scaleAmtY * float(shoreMapTex->height())));
        }
    }
}

// Bakes at once, inside the call. The mesh serves only as a sign that a surface was found; its
// vertices are not read.
void Undara_flowGenerator::Generate2() {
    if (!parentMesh) return;
    pf::Transform* parent = transform().parent();
    if (!parent) return;
    int R = resolutionScale;
    if (R < 1 || R > kMaxResolution) {
        if (!warnedResolution_) {
            warnedResolution_ = true;
            pf::log::warning("UNDARA: shore map size " + std::to_string(R) + " on '" + gameObject().name +
                             "' is not 1.." + std::to_string(kMaxResolution) + "; using " +
                             std::to_string(std::clamp(R, 1, kMaxResolution)));
        }
        R = std::clamp(R, 1, kMaxResolution);
    }
    isGenerating = true;
    const Vec3 P = parent->position();
    const Vec3 S = parent->localScale();
    auto tex = std::make_shared<pf::Texture2D>(R, R);
    tex->name = "Undara shore map";
    tex->wrapMode = pf::TextureWrapMode::Repeat;

    // The square's low corner and the sample spacing. With P.x = 100, S.x = 2 and R = 50, x starts
    // at 60 and moves by 1.6, so the last sample lies at 140.
    startPos = pf::Vec2(P.x - kMapWidth * 0.5f * S.x, P.z - kMapWidth * 0.5f * S.z);
    scaleAmtX = kMapWidth * S.x / float(R);
    scaleAmtY = kMapWidth * S.z / float(R);
    const float y = parent->localPosition().y;
    // A range of none means "at the plane or not at all": no 0 / 0.
    auto proximity = [](float d, float range) { return range > 0.f ? 1.f - pf::clamp01(d / range) : (d <= 0.f ? 1.f : 0.f); };
    auto& physics = world().physics();
    // Both ends are included, so a size of 50 casts 51 * 51 = 2601 rays.
    for (int xi = 0; xi <= R; ++xi)
        for (int yi = 0; yi <= R; ++yi) {
            testPos = Vec3(startPos.x + float(xi) * scaleAmtX, y, startPos.y + float(yi) * scaleAmtY);
            setDistance = 0;  // wave value
            setDistance2 = 1;  // shore value
            // Ground 2 below gives 0.8 with a wave range of 10 and about 0.33 with a shore range
            // of 3. A miss keeps the values set above, 0 and 1.
            if (auto hit = physics.raycast(testPos, pf::vec::down, kRayLength, detectLayers, pf::QueryTriggers::Ignore)) {
                setDistance = proximity(hit->distance, waveRange);
                setDistance2 = proximity(hit->distance, shoreRange);
            }
            // Texel R lies one past the last and wraps to 0 (the map's repeat addressing), so
            // column and row 0 end up holding the samples of xi = R and yi = R.
            tex->setPixel((R - xi) % R, (R - yi) % R, pf::Color(setDistance, setDistance2, 0, 1));
        }
    tex->apply(true);
    shoreMapTex = tex;
    isGenerating = false;
}

void Undara_flowGenerator::describe(pf::ClassBuilder<Undara_flowGenerator>& c) {
    using U = Undara_flowGenerator;
    c.field("generateOnStart", &U::generateOnStart);
    c.field("generateMap", &U::generateMap);
    c.field("autoGenerateFPS", &U::autoGenerateFPS);
    c.field("resolutionScale", &U::resolutionScale);
    c.field("shoreRange", &U::shoreRange);
    c.field("waveRange", &U::waveRange);
    c.field("detectLayers", &U::detectLayers);
    c.message("ReGenerate", &U::ReGenerate);
    c.message("Generate2", &U::Generate2);
    c.message("SetUpdate", &U::SetUpdate);
}

}  // namespace water
