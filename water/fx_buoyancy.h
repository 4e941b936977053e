#pragma once
// A buoyancy point: floats a rigid body on the animated water. Each point asks the water module
// for the surface height at its position on its own short timer, pushes the body up in
// proportion to its depth, damps upward speed in the band just below the surface, and can pass
// the water's flow on to the body. Points far from the camera or outside its view skip the
// query and keep their last answer.
#include <array>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/World.h"
#include "water/WaterTypes.h"

namespace pf {
class Renderer;
class Rigidbody;
}  // namespace pf

namespace water {

class UndaraModule;

class fx_buoyancy : public pf::Component {
public:
    // ---- configuration ----
    bool applyToParent = false;     // act on the parent's body; points under one parent share the force
    bool engageBuoyancy = false;    // apply forces at all
    float activationRange = 75;     // farthest camera distance for height queries
    bool inheritForce = false;      // pass the water flow on to the body
    float updateSpeed = 0.065f;     // seconds between updates
    float buoyancyOffset = 0;       // vertical offset of the test point
    float buoyancyStrength = 1;     // scale of the upward force
    float maxVerticalSpeed = 5;     // no upward force while rising at least this fast
    float surfaceRange = 0.2f;      // band below the surface that counts as at the surface
    float forceAmount = 1;          // scale of the flow push
    float forceHeightFactor = 0;    // how much the wave-height ratio scales the flow push (0..1)

    // ---- state ----
    float surfaceLevel = 0;         // surface height at the point, waves included
    float isOver = 0;               // 1 when the last query found water below the point
    float waveHt = 0;               // local wave height over the surface's wave amplitude
    pf::Vec2 forceAngles{0, 0};     // horizontal flow direction (x, z)
    float forceSpeed = 0;           // flow speed * 0.1
    std::array<float, kHeightSlots> heightValues{};  // copy of the last query
    float testObjectHeight = 0;
    float underwaterLevel = 0;      // depth of the test point below the surface
    bool isUnderwater = false;
    bool isUnder = false;           // below the surface band at the last force update
    float splitFac = 1;             // 1, or 1 / number of points under the parent
    float stagger = 0;              // start delay of this point's timer
    float currRange = 0;            // camera distance of the target
    pf::Vec3 currCamPos{0, 0, 0};   // viewport position of the target
    bool performHeight = true;      // query permitted at this update
    bool isEnabled = false;

    // The class's stagger in this world: each point started takes the next slot, wrapping at the modulus.
    static int& staggerOffset(pf::World& w) { return w.shared<StaggerCounter<fx_buoyancy>>().offset; }
    static constexpr int staggerModulus = kStaggerModulus;
    static constexpr float staggerMultiplier = kStaggerMultiplier;

    // The timed update (scheduled; may also be called directly).
    void SetUpdate();

    // Pieces of the update, for reuse and tests.
    // a + (b - a) * (3s^2 - 2s^3) with s = m clamped to 0..1.
    static float smoothStepAt(float a, float b, float m);
    // Blend towards rest in the surface band: h over the jittered surface level. When that
    // level is (nearly) zero the ratio means nothing and the point counts as fully at rest.
    static float surfaceBlend(float h, float surface, float jitter);
    // Weight of the flow push: 1 without a height factor, else the factor scaled by the wave
    // ratio (a ratio that is not a number counts as 0).
    static float flowWeight(float forceHeightFactor, float waveRatio);

    UndaraModule* module() const;
    pf::Rigidbody* body() const;
    pf::Transform* target() const;

    void awake() override;
    void onEnable() override;
    void start() override;
    void onDisable() override;

    static void describe(pf::ClassBuilder<fx_buoyancy>& c);

private:
    void takeStagger();
    void schedule();
    void findModule();
    void reportNonFinite(const char* what);

    pf::Ref<UndaraModule> module_;
    pf::Ref<pf::Renderer> renderer_;
    pf::Ref<pf::Rigidbody> body_;
    pf::Ref<pf::GameObject> target_;
    bool warnedNoModule_ = false;
    bool warnedNonFinite_ = false;
};

}  // namespace water
