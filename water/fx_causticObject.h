#pragma once
// One light of the caustic pool: a downward spot light just under the local water surface,
// lit like the sun, flickering slowly, fading out with distance from the camera, its cookie the
// caustic module's current frame. Placed by hand (`setManual`) it keeps its own pose and ranges.
#include <array>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/World.h"
#include "platform/Math.h"
#include "platform/Random.h"
#include "water/WaterTypes.h"

namespace pf {
class Light;
}

namespace water {

class UndaraModule;
class fx_causticModule;

class fx_causticObject : public pf::Component {
public:
    // ---- configuration ----
    bool setManual = false;
    bool inheritLighting = true;
    float lightRange = 20;    // full strength out to this distance from the camera
    float lightFalloff = 20;  // then fading out over this distance
    float shiftTime = 5;      // flicker period parameter (randomised on creation)
    float surfaceHeight = 0;

    // ---- state ----
    float calcDist = 0;
    float sceneIntense = 0;
    pf::Color sceneTint{1, 1, 1, 1};
    pf::Color localTint{1, 1, 1, 1};
    float lTime = 0;
    std::array<float, kHeightSlots> heightValues{};
    pf::Ref<pf::GameObject> followObject;
    float stagger = 0;
    // The class's stagger counter in a world.
    static int& staggerOffset(pf::World& w) { return w.shared<StaggerCounter<fx_causticObject>>().offset; }

    static constexpr float kSpotAngle = 155;
    static constexpr float kBelowSurface = 0.4f;

    void SetCaustics();
    void SetHeight();

    pf::Light* light() const;
    pf::Light* sunLight() const;
    UndaraModule* module() const;
    fx_causticModule* causticModule() const;

    void awake() override;
    void onEnable() override;
    void start() override;
    void onDisable() override;

    static void describe(pf::ClassBuilder<fx_causticObject>& c);

private:
    void schedule();

    pf::Ref<UndaraModule> module_;
    pf::Ref<fx_causticModule> caustics_;
    pf::Ref<pf::Light> light_, sun_;
    pf::Random random_;
};

}  // namespace water
