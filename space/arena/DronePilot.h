#pragma once
// A target drone's mind: it circles a centre point (or, given a path, chases the object a
// SampleOverTime carries along it, flying the path again each time it ends), turns on the nearest ship of another
// faction that comes within engageRange, and fires its guns when that ship is in front of its
// nose. Flies through the drone's own flight model; runs only on the peer that owns the drone.
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
}

namespace space {
class HeatSource;
class SampleOverTime;
class Spaceship;
class Weapon;
}  // namespace space

namespace space::arena {

class DronePilot : public pf::Component {
public:
    float orbitRadius = 40;   // m round the home point
    float orbitPeriod = 30;   // seconds a lap
    float cruise = 0.6f;      // forward input while circling
    float attack = 0.8f;      // forward input while chasing
    float engageRange = 90;   // m
    float fireRange = 70;     // m
    float fireCone = 8;       // degrees off the nose
    float gain = 2.5f;        // how hard it turns
    float retarget = 0.5f;    // seconds between looks for a target

    pf::Vec3 centre{0, 0, 0};  // the point it circles
    pf::Ref<pf::GameObject> path;  // an object moved by a SampleOverTime: patrol behind it
    float pathLead = 12;           // m: the drone slows when this close to the path's object
    pf::Ref<HeatSource> target;

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<DronePilot>& c);

private:
    void pickTarget();
    pf::Vec3 waypoint(float now);
    pf::Ref<Spaceship> mShip;
    std::vector<pf::Ref<Weapon>> mGuns;
    pf::Ref<SampleOverTime> mPath;
    float mNextLook = 0;
    float mPhase = 0;
};

}  // namespace space::arena
