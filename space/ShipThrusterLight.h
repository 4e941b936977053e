#pragma once
// A thruster's glow: the light on the object flickers round its start intensity (as
// LightFlicker does) and is scaled by how hard the ship above pushes this way; it is switched
// off while it would be dimmer than 0.01.
#include "platform/Component.h"
#include "platform/Ref.h"
#include "space/LightFlicker.h"
#include "space/ThrusterDrive.h"

namespace pf {
template <class T>
class ClassBuilder;
class Light;
}  // namespace pf

namespace space {

class ShipThrusterLight : public pf::Component, public Flicker, public ThrusterDrive {
public:
    static constexpr float kOnAbove = 0.01f;  // dimmer than this, the light is off

    pf::Ref<pf::Light> mLight;

    ShipThrusterLight() { variationPercent = {0.9f, 1.1f}; }
    void start() override;
    void update() override;

    static void describe(pf::ClassBuilder<ShipThrusterLight>& c);
};

}  // namespace space
