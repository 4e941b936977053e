#pragma once
// On the camera object: a blur and a glow screen effect that are on while the camera is inside
// a collider of the water layer. The camera carries a small trigger sphere on that layer; the
// switch follows one frame after the crossing.
//
// Water-layer colliders overlap (the under-water volume and the surface mesh meet at the
// surface), so the camera keeps every one it is in and counts as under water until it has left
// them all: leaving the surface mesh downwards does not switch the effects off.
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Layers.h"
#include "platform/Ref.h"

namespace pf {
class BlurEffect;
class GlowEffect;
class SphereCollider;
class Collider;
}  // namespace pf

namespace hero {

class UnderWaterFX : public pf::Component {
public:
    // Physics layer of the water colliders.
    static constexpr int waterLayer = pf::layers::kWater;
    static constexpr float sphereRadius = 0.2f;

    // Taken from this object at start-up.
    pf::Ref<pf::BlurEffect> bE;
    pf::Ref<pf::GlowEffect> gE;
    pf::Ref<pf::SphereCollider> sC;

    void start() override;
    void onTriggerEnter(pf::Collider& other) override;
    void onTriggerExit(pf::Collider& other) override;

    // Whether the camera is inside a water-layer collider now (the effects follow next frame).
    bool underWater() const;

    static void describe(pf::ClassBuilder<UnderWaterFX>& c);

private:
    pf::Routine Switch();
    void prune();

    struct Inside {
        pf::Ref<pf::Collider> collider;
        int contacts = 0;
    };
    std::vector<Inside> inside_;
};

// The under-water camera marker: it has no behaviour of its own.
class UnderWaterCamera : public pf::Component {
public:
    void start() override {}
    void update() override {}
    static void describe(pf::ClassBuilder<UnderWaterCamera>&) {}
};

}  // namespace hero
