/*
 * Steers a ship at full thrust toward a heat source and ends the flight once none has been found
 * for long enough. Each steering update refreshes the target, turns its direction into turning
 * input and passes that to the ship found at start.
 */
#include "space/Missile.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/World.h"
#include "space/Explosive.h"
#include "space/HeatSource.h"
#include "space/Networking.h"
#include "space/Spaceship.h"
#include "space/core/Tools.h"

namespace space {

void Missile::start() {
    // Only this component goes, not the object, and the return leaves the ship reference unset.
    if (!networking::isMine(this)) {
        world().destroy(this);
        return;
    }
    mControl = Tools::FindInParents<Spaceship>(&transform());
}

void Missile::update() {
    const float now = float(world().time.time);
    if (now > mNextUpdate) {
        mNextUpdate = now + updateFrequency;
        // With oneTarget a search runs only while there is no target; otherwise each steering
        // update searches again and replaces even a target set by the launcher.
        if (!currentTarget || !oneTarget)
            currentTarget = HeatSource::Find(world(), transform().position(), transform().forward(), sensorRange, sensorAngle);
        if (HeatSource* target = currentTarget.get()) {
            const pf::Vec3 offset = target->transform().position() - transform().position();
            const float distance = pf::magnitude(offset);
            const pf::Vec3 local = transform().inverseTransformDirection(pf::normalize(offset));
            // The gain grows as the target nears: 0.5 at 150 m, 1.75 at 75 m, close to 3 at
            // contact.
            const float k = (1 - distance / sensorRange) * 2.5f + 0.5f;
            mTurn.x = std::clamp(local.y * k, -1.f, 1.f);
            mTurn.y = std::clamp(local.x * k, -1.f, 1.f);
            mTimeSinceTarget = 0;
        } else {
            // Steering updates may be skipped between frames, so the waiting interval is added as
            // well as this frame's time. The last turn is kept and sent again meanwhile.
            mTimeSinceTarget += updateFrequency + world().time.dt();
        }
        if (Spaceship* ship = mControl.get()) {
            ship->setTurningInput({mTurn.x, mTurn.y, 0});
            ship->setMoveInput({0, 0, 1});
        }
    }
    if (mTimeSinceTarget > kGiveUpAfter) giveUp();
}

void Missile::giveUp() {
    pf::GameObject* root = mControl ? &mControl->gameObject() : &gameObject();
    if (auto* charge = root->getComponentInChildren<Explosive>()) charge->Explode();
    else networking::destroy(&gameObject());
}

void Missile::describe(pf::ClassBuilder<Missile>& c) {
    c.field("sensorRange", &Missile::sensorRange);
    c.field("sensorAngle", &Missile::sensorAngle);
    c.field("updateFrequency", &Missile::updateFrequency);
    c.field("oneTarget", &Missile::oneTarget);
}

}  // namespace space
