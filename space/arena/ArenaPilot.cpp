/*
 * Flies the player's ship by writing controller axes and buttons into the world's input, so the
 * ship is steered through the same path as a human's. Each update handles the two toggle keys and,
 * while driving, calls fly(), which picks a prey, settles the mode (Hunt, Heal or Idle), works out
 * turn, throttle and triggers, and writes them. mHeld and mAxesSet remember what the pilot has put
 * into the input, so releaseAll() can undo just that when it is switched off, disabled or without
 * a living unit.
 */
#include "space/arena/ArenaPilot.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "space/ControlScheme.h"
#include "space/GameUnit.h"
#include "space/HealWhileInside.h"
#include "space/Networking.h"
#include "space/Player.h"
#include "space/ProximityManager.h"
#include "space/Spaceship.h"
#include "space/FiredObject.h"
#include "space/Weapon.h"
#include "space/arena/Steering.h"

namespace space::arena {

namespace {
constexpr int kGunButton = 4, kMissileButton = 5;
constexpr float kMissileEvery = 4;  // seconds between missiles
}  // namespace

void ArenaPilot::start() {
    // The input belongs to the world, not to a ship, so a pilot on a ship owned elsewhere would
    // steer the local one too.
    if (!networking::isMine(this)) world().destroy(this);
}

// Passes on changes only, so a button held over many updates is pressed once and released once.
void ArenaPilot::hold(int button, bool down) {
    bool& held = mHeld[button == kGunButton ? 0 : 1];
    if (held == down) return;
    held = down;
    if (down) world().input().pressController(button);
    else world().input().releaseController(button);
}

void ArenaPilot::releaseAll() {
    hold(kGunButton, false);
    hold(kMissileButton, false);
    // Axes the pilot has not written since the last release are left alone, so another source's
    // values are not zeroed.
    if (!mAxesSet) return;
    pf::Input& in = world().input();
    for (const char* axis : {"Look Up", "Look Right", "Forward"}) in.setControllerAxis(axis, 0);
    mAxesSet = false;
}

void ArenaPilot::onDisable() { releaseAll(); }

// Bolt speed in m/s for leading the aim, from the first weapon found under the ship: a
// firingVelocity of 180 gives 50. The floor of 1 keeps the division in fly() finite; 40 stands in
// when that weapon is not Primary or has no FiredObject.
float ArenaPilot::boltSpeed() {
    if (auto* gun = gameObject().getComponentInChildren<Weapon>())
        if (FiredObject* fo = gun->group == Weapon::Group::Primary ? gun->firedObject() : nullptr)
            return std::max(1.f, fo->firingVelocity / 3.6f);
    return 40;
}

GameUnit* ArenaPilot::nearestDrone() const {
    const auto* mine = getComponent<GameUnit>();
    GameUnit* best = nullptr;
    float bestDistance = INFINITY;
    for (auto* u : world().findComponents<GameUnit>()) {
        // Units without a Spaceship are passed over, as are dead ones and those already due for
        // destruction.
        if (u == mine || !u->alive() || u->destroyRequested() || !u->getComponent<Spaceship>()) continue;
        if (mine && u->factionID == mine->factionID) continue;
        const float d = pf::distance(u->transform().position(), transform().position());
        if (d < bestDistance) {
            bestDistance = d;
            best = u;
        }
    }
    return best;
}

void ArenaPilot::update() {
    pf::Input& in = world().input();
    if (!touchKey.empty() && in.getKeyDown(touchKey)) {
        // With driving on and a living unit, fly() sets Controller again in this same update, so
        // the choice lasts only while the pilot is off.
        const bool touch = ControlScheme::current(world()) == ControlScheme::InputSource::Touchpad;
        ControlScheme::setCurrent(world(), touch ? ControlScheme::InputSource::MouseKeyboard
                                                 : ControlScheme::InputSource::Touchpad);
    }
    if (!toggleKey.empty() && in.getKeyDown(toggleKey)) {
        driving = !driving;
        if (!driving) releaseAll();
    }
    if (driving) fly();
}

void ArenaPilot::fly() {
    auto* unit = getComponent<GameUnit>();
    if (!unit || !unit->alive()) return releaseAll();
    ControlScheme::setCurrent(world(), ControlScheme::InputSource::Controller);
    const float now = float(world().time.time);
    const pf::Transform& me = transform();

    // Has to come before the prey is replaced: a dead prey that can still be reached counts once,
    // then the next line swaps it out.
    if (mPrey && !mPrey->alive()) ++mKills;
    if (!mPrey || !mPrey->alive()) mPrey = nearestDrone();

    HealWhileInside* zone = world().findComponent<HealWhileInside>();
    const float health = unit->healthPercent();
    bool inZone = false;
    if (zone)
        if (auto* m = zone->getComponent<ProximityManager>())
            for (const auto& e : m->rigidbodiesInside())
                if (e.rb.get() == getComponent<pf::Rigidbody>()) inZone = true;
    // Besides low health, the first kill sends the ship to the zone once, even undamaged;
    // mHealedOnce stops that from repeating.
    if (mMode != Mode::Heal && zone && (health < healBelow || (!mHealedOnce && mKills > 0))) mMode = Mode::Heal;
    // Healing ends only inside the zone, so a healthy ship still flies there first. Leaving when
    // the zone is gone also guarantees that zone is not null in the Heal branch below.
    if (mMode == Mode::Heal && (!zone || (inZone && health >= healedAt))) {
        mHealedOnce = true;
        mMode = Mode::Hunt;
    }
    // Runs after the Heal exit, so a ship that finishes healing with no prey left goes through
    // Hunt to Idle in one update.
    if (mMode == Mode::Hunt && !mPrey) mMode = Mode::Idle;
    if (mMode == Mode::Idle && mPrey) mMode = Mode::Hunt;

    pf::Vec3 turn{0, 0, 0};
    float forward = 0.3f;
    if (mMode == Mode::Idle) {
        // Nothing left to hunt: come round and cruise back through the middle.
        const pf::Vec3 middle{0, 0, 0};
        if (pf::distance(me.position(), middle) > 60) {
            turn = turnTowards(me, middle, gain);
            forward = angleOff(me, middle) > 30 ? 0.f : 0.5f;
        }
    }
    bool guns = false, missile = false;
    if (mMode == Mode::Heal) {
        const pf::Vec3 centre = zone->transform().position();
        turn = turnTowards(me, centre, gain);
        const float off = angleOff(me, centre);
        // Outside the zone the ship turns without throttle until the centre is within 30 of its
        // nose, then goes full ahead; inside, it holds full reverse to stay there.
        forward = inZone ? -1.f : off > 30 ? 0.f : 1.f;
    } else if (GameUnit* prey = mPrey.get()) {
        pf::Vec3 aim = prey->transform().position();
        const float d = pf::distance(aim, me.position());
        // Lead the prey by its motion relative to ours over the bolt's flight (bolts leave
        // with our own velocity added).
        const auto* mine = getComponent<pf::Rigidbody>();
        // At distance 80 and bolt speed 40 the flight takes 2 seconds, so a relative velocity of 5
        // sideways moves the aim point by 10. The distance is to the prey's present position,
        // which makes this an estimate.
        if (auto* rb = prey->getComponent<pf::Rigidbody>(); rb && mine)
            aim += (rb->velocity() - mine->velocity()) * (d / boltSpeed());
        turn = turnTowards(me, aim, gain);
        // Slow down to turn inside the prey's circle; close in once it is ahead.
        const float off = angleOff(me, aim);
        const float speed = getComponent<Spaceship>()->currentSpeed();
        // Far off the nose, a ship faster than 60 brakes and a slower one coasts round. Once
        // within 25, with keepDistance at 40, it goes full ahead beyond 40, creeps at 0.2 from 20
        // to 40 and cuts the throttle below 20.
        if (off > 60) forward = speed > 60 ? -0.7f : 0.f;
        else if (off > 25) forward = 0.f;
        else forward = d > keepDistance ? 1.f : d < keepDistance * 0.5f ? 0.f : 0.2f;
        guns = d < fireRange && angleOff(me, aim) < fireCone;
        // Needs a target but not the gun's cone or range. The flag is true for a single update, so
        // the button goes down now and up on the next, ready for a new press after kMissileEvery.
        if (Player::of(world()).target && now >= mNextMissile) {
            missile = true;
            mNextMissile = now + kMissileEvery;
        }
    }
    pf::Input& in = world().input();
    in.setControllerAxis("Look Up", turn.x);
    in.setControllerAxis("Look Right", turn.y);
    in.setControllerAxis("Forward", forward);
    mAxesSet = true;
    hold(kGunButton, guns);
    hold(kMissileButton, missile);
}

void ArenaPilot::describe(pf::ClassBuilder<ArenaPilot>& c) {
    c.field("toggleKey", &ArenaPilot::toggleKey);
    c.field("touchKey", &ArenaPilot::touchKey);
    c.field("driving", &ArenaPilot::driving);
    c.field("healBelow", &ArenaPilot::healBelow);
    c.field("healedAt", &ArenaPilot::healedAt);
    c.field("fireCone", &ArenaPilot::fireCone);
    c.field("fireRange", &ArenaPilot::fireRange);
    c.field("keepDistance", &ArenaPilot::keepDistance);
    c.field("gain", &ArenaPilot::gain);
}

}  // namespace space::arena
