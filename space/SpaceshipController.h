#pragma once
// The local player's hands on a ship: movement and turning from mouse and keyboard, a game
// controller or touch zones, and the fire buttons. Braking costs generator power; turning
// goes through a response curve so small deflections turn gently. On a ship another peer
// owns the controller removes itself.
//
// Touch screens: the left quarter brakes (bottom), thrusts (top) and rolls (between); the
// right quarter fires primary (bottom) and secondary (top) weapons and rolls the other way;
// a finger that lands in the centre steers by dragging until it lifts.
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
}

namespace space {

class Spaceship;
class Weapon;

class SpaceshipController : public pf::Component {
public:
    bool movement = true;  // read movement and turning from the devices
    bool weapons = true;   // allow firing

    pf::Ref<Spaceship> mShip;
    pf::Vec3 mDelta{0, 0, 0};  // steering offset in pixels (mouse motion or steering drag)
    int mSteeringTouch = -1;   // finger steering, -1 for none
    float mNextPrimary = 0, mNextSecondary = 0;
    std::vector<pf::Ref<Weapon>> mPrimary, mSecondary;

    // Fires the first weapon of the list that can fire; gives the time of the next allowed
    // shot (now + its cool-down / the number of weapons, so a group fires in turn), or now.
    static float Fire(pf::World& w, const std::vector<pf::Ref<Weapon>>& list);

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<SpaceshipController>& c);

private:
    void touchInput(pf::Vec3& m, pf::Vec3& t);
    void deviceInput(pf::Vec3& m, pf::Vec3& t, bool controller);
    void fireGroup(bool primary);
};

}  // namespace space
