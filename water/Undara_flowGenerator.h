#pragma once
// Bakes a water surface's shore map: over a square grid of points on the water plane it casts
// rays straight down and stores how near the ground lies, as wave proximity (red) and shore
// proximity (green). The surface shader reads it as "_FlowMap" to calm waves and lay foam
// where the water is shallow. Baked at start, on request, or every `autoGenerateFPS` seconds.
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/World.h"
#include "water/WaterTypes.h"
#include "platform/Math.h"
#include "platform/Mesh.h"
#include "platform/Texture.h"

namespace pf {
class Renderer;
}

namespace water {

class UndaraObject;

class Undara_flowGenerator : public pf::Component {
public:
    // ---- configuration ----
    bool generateOnStart = true;
    bool generateMap = false;        // a bake at the next update
    float autoGenerateFPS = 0;       // above 0: a bake each time this many seconds went by
    int resolutionScale = 50;        // map size in pixels (square)
    float shoreRange = 3;            // depth at which the shore value reaches 0
    float waveRange = 10;            // depth at which the wave value reaches 0
    uint32_t detectLayers = 1;       // what counts as ground

    // ---- state ----
    pf::Texture2DPtr shoreMapTex;
    pf::MeshPtr parentMesh;
    pf::Ref<UndaraObject> parentObject;
    pf::Ref<pf::GameObject> renderObject;
    pf::Ref<pf::Renderer> rendererComponent;
    float autoTimer = 0;
    bool isGenerating = false;
    pf::Vec2 startPos{0, 0};
    float scaleAmtX = 0, scaleAmtY = 0;
    pf::Vec3 testPos{0, 0, 0};
    float setDistance = 0, setDistance2 = 0;
    float stagger = 0;
    // The class's stagger counter in a world.
    static int& staggerOffset(pf::World& w) { return w.shared<StaggerCounter<Undara_flowGenerator>>().offset; }

    // The sampled square is this many surface units wide, centred on the surface.
    static constexpr float kMapWidth = 40;
    static constexpr float kRayLength = 1000;
    static constexpr float kMaxRange = 1000;
    // Map sizes beyond this would cast millions of rays in one frame.
    static constexpr int kMaxResolution = 1024;
    // The world square the map covers, sent with it so the shader can place it: (start x,
    // start z, width x, width z), texel (R - xi, R - yi) holding sample (xi, yi).
    static constexpr const char* kAreaProperty = "_FlowMapArea";

    void ReGenerate();
    void Generate2();
    void SetUpdate();

    void start() override;
    void onEnable() override;
    void onDisable() override;

    static void describe(pf::ClassBuilder<Undara_flowGenerator>& c);

private:
    void schedule();
    bool warnedResolution_ = false;
};

}  // namespace water
