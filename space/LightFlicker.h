#pragma once
// A light whose intensity wanders around its start value: every changeFrequency seconds a new
// goal is drawn in variationPercent (as factors of the start intensity) and the intensity eases
// toward it at changeSpeed.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
class Light;
class World;
}  // namespace pf

namespace space {

// The fields and the step of every flickering light of the kit (mixed into its components).
struct Flicker {
    pf::Vec2 variationPercent{0.85f, 1.15f};  // range of factors of the original intensity
    float changeFrequency = 0.01f;           // seconds between new goals
    float changeSpeed = 30;                  // easing rate toward the goal
    float mOriginal = 1;
    float mTarget = 1;
    float mNextChange = 0;

    void begin(float original);
    // Draws a new goal when one is due; gives `current` eased toward the goal over dt.
    float step(pf::World& world, float current);
};

class LightFlicker : public pf::Component, public Flicker {
public:
    pf::Ref<pf::Light> mLight;

    void start() override;
    void update() override;

    static void describe(pf::ClassBuilder<LightFlicker>& c);
};

}  // namespace space
