#pragma once
// The water module's effects component: one shared live particle system per effect kind
// (bubbles, rings, ring foam, splash, splash drops, ...), parked far below the scene, into which
// every emitter's bursts go, and the pass that keeps chosen systems' particles on, above or below
// the animated water four times a second.
#include <string>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/World.h"
#include "platform/Scenes.h"
#include "water/WaterTypes.h"

namespace pf {
class ParticleSystem;
}

namespace water {

class UndaraModule;

class UndaraModuleFX : public pf::Component {
public:
    UndaraModuleFX();

    // ---- configuration ----
    std::vector<std::string> effectsLabels;
    std::vector<pf::TemplateRef> effectsSystems;  // emitter system k (1 and up) is template k - 1
    std::vector<Und_FX_ClampType> systemClampType;
    std::vector<int> clampIndex;                  // clamp per system as used (0..3)
    std::vector<std::string> clampOptions;

    // ---- state ----
    std::vector<pf::Ref<pf::GameObject>> fxObjects;  // live instance of each system
    pf::Ref<pf::GameObject> fxParentObject;
    pf::Ref<UndaraModule> moduleObject;
    std::vector<std::string> sysNames;
    bool useDarkUI = true;
    float stagger = 0;
    // The class's stagger counter in a world.
    static int& staggerOffset(pf::World& w) { return w.shared<StaggerCounter<UndaraModuleFX>>().offset; }
    static constexpr int staggerModulus = kStaggerModulus;
    static constexpr float staggerMultiplier = kStaggerMultiplier;

    // Height of the instances: far below anything a level holds.
    static constexpr float kParkedHeight = -10000.f;
    // Clamped particles sit this far off the surface.
    static constexpr float kClampMargin = 0.2f;

    void ClampSystems();
    void UpdateSystems();

    // The particle system of live instance i (0-based); none when missing.
    pf::ParticleSystem* system(int i) const;
    // Clamp type of system i as used at run time (0 for a system without an entry).
    int clampOf(int i) const;

    void start() override;
    void onApplicationQuit() override;

    static void describe(pf::ClassBuilder<UndaraModuleFX>& c);

private:
    std::vector<pf::Ref<pf::ParticleSystem>> systems_;
};

}  // namespace water
