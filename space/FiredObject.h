#pragma once
// Every projectile carries one: its lifetime, muzzle speed, the cool-down and energy cost of
// the launcher that fires it. Only the owner's copy runs it: it keeps the projectile from
// hitting its shooter for the first second, moves its "No Collisions" objects to the
// "Projectile" layer (so only the owner's copy collides), and at the end of its life makes it
// explode (with an Explosive) or removes it on every peer.
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
class Collider;
}  // namespace pf

namespace space {

class GameUnit;

class FiredObject : public pf::Component {
public:
    // The shooter's colliders are ignored this long after launch (seconds).
    static constexpr float kIgnoreShooterFor = 1;

    float timeToLive = 10;        // seconds
    float firingVelocity = 150;   // km/h, added to the shooter's velocity
    float firingFrequency = 0.25f;  // seconds between shots of one launcher
    float energyCost = 2;         // energy per shot

    std::vector<pf::Ref<pf::Collider>> mColliders;  // its own colliders
    float mSpawnTime = 0, mDestroyTime = 0;
    bool mIsMine = true;
    std::vector<pf::Ref<pf::Collider>> mIgnoredColliders;  // the shooter's, for the first second
    pf::Ref<GameUnit> mShooter;  // the unit whose launcher made it (on the owner's peer)

    // 0 at launch, 1 at the end of life.
    float lifetime() const;
    void setIgnoreColliders(std::vector<pf::Ref<pf::Collider>> colliders) { mIgnoredColliders = std::move(colliders); }

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<FiredObject>& c);

private:
    void ignoreShooter(bool ignore);
};

}  // namespace space
