#pragma once
// The showcase camera: orbits the creature under horizontal drags with a spin that dies away,
// climbs and sinks under vertical drags inside a height band, and comes in closer near the top
// of the band.
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Curve.h"
#include "platform/Math.h"

namespace flow {

class ButtonInterface;

class CamControl : public pf::Component {
public:
    static constexpr float kSpinPerPixel = -50;  // degrees per second per pixel of drag
    static constexpr float kSettleRate = 5;       // per second

    pf::Ref<ButtonInterface> buttonInterface;
    pf::Vec3 center{0, 0, 0};  // looked at
    float radius = 3;
    float angle = 80;  // degrees round the vertical
    float angleSpeed = 0;
    float maxHeight = 3;
    float minHeight = 0.5f;
    float heightRate = 0;
    pf::AnimationCurve crvHeight;  // damping near the top of the band
    pf::AnimationCurve crvLower;   // damping near the bottom
    pf::Vec3 posMove{0, 0, 0};     // world units per second
    bool disableOtherClicks = false;  // the pointer is captured by a drag

    bool CanIClick() const { return !disableOtherClicks; }

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<CamControl>& c);
};

}  // namespace flow
