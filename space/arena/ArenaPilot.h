#pragma once
// Flies the player's ship round the arena as a player would, through the game controller's
// stick and buttons: it hunts the nearest drone, fires its guns when the drone is in front
// and a missile when the launcher has a lock, and goes to sit in the heal zone when the hull
// is low (or once, after its first kill). Switched on and off with its key (the autopilot
// presses it); off, it holds nothing. T switches the ship's control to the touch zones and
// back, so they can be tried in a window.
#include <string>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
}

namespace space {
class GameUnit;
}

namespace space::arena {

class ArenaPilot : public pf::Component {
public:
    enum class Mode { Hunt, Heal, Idle };

    std::string toggleKey = "f9";
    std::string touchKey = "t";
    bool driving = false;
    float healBelow = 0.55f;   // health share that sends it to the heal zone
    float healedAt = 0.95f;    // and back to the hunt
    float fireCone = 6;        // degrees
    float fireRange = 110;     // m
    float keepDistance = 35;   // m from its prey
    float gain = 3;

    Mode mode() const { return mMode; }
    int kills() const { return mKills; }

    void start() override;
    void update() override;
    void onDisable() override;
    static void describe(pf::ClassBuilder<ArenaPilot>& c);

private:
    void fly();
    void releaseAll();
    void hold(int button, bool down);
    GameUnit* nearestDrone() const;
    // Muzzle speed of the ship's primary guns (m/s).
    float boltSpeed();
    pf::Ref<GameUnit> mPrey;
    Mode mMode = Mode::Hunt;
    bool mHealedOnce = false;
    int mKills = 0;
    float mNextMissile = 0;
    bool mHeld[2] = {false, false};
    bool mAxesSet = false;
};

}  // namespace space::arena
