/*
 * Turns the current input device into a movement and a turning vector for the ship. Each update
 * starts from the ship's present inputs, lets touchInput or deviceInput overwrite them, then
 * applies the brake cost, the length limits and the turning curve before handing them back. Firing
 * happens inside those two input methods through fireGroup, which keeps a next-shot time for each
 * weapon group. mDelta carries over between frames, so mouse and drag steering act as a held
 * deflection until it is reset.
 */
#include "space/SpaceshipController.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/World.h"
#include "space/ControlScheme.h"
#include "space/FiredObject.h"
#include "space/Networking.h"
#include "space/PowerGenerator.h"
#include "space/Spaceship.h"
#include "space/Weapon.h"
#include "space/core/Tools.h"

namespace space {

namespace {
constexpr float kTurnRamp = 0.35f;
constexpr int kPrimaryButton = 4, kSecondaryButton = 5;
}  // namespace

float SpaceshipController::Fire(pf::World& w, const std::vector<pf::Ref<Weapon>>& list) {
    const float now = float(w.time.time);
    for (const auto& r : list) {
        Weapon* weapon = r.get();
        if (!weapon || !weapon->canFire()) continue;
        weapon->Fire();
        const FiredObject* fo = weapon->firedObject();
        // Weapons that cannot fire still count in the divisor: a cool-down of 0.6 s in a group of
        // three allows the next shot after 0.2 s.
        return now + (fo ? fo->firingFrequency : 0.f) / float(list.size());
    }
    // Nothing fired, so no wait is imposed and the group may try again at once.
    return now;
}

void SpaceshipController::start() {
    if (networking::isConnected(world()) && !networking::isMine(this)) {
        // mShip stays unset on this path, so an update that still comes before the removal does
        // nothing.
        world().destroy(this);
        return;
    }
    mShip = getComponent<Spaceship>();
    mPrimary.clear();
    mSecondary.clear();
    for (auto* w : gameObject().getComponentsInChildren<Weapon>())
        (w->group == Weapon::Group::Primary ? mPrimary : mSecondary).emplace_back(w);
}

void SpaceshipController::fireGroup(bool primary) {
    auto& group = primary ? mPrimary : mSecondary;
    float& next = primary ? mNextPrimary : mNextSecondary;
    if (!weapons || group.empty() || float(world().time.time) < next) return;
    next = Fire(world(), group);
}

void SpaceshipController::touchInput(pf::Vec3& m, pf::Vec3& t) {
    const pf::Input& in = world().input();
    const float W = float(in.screenWidth()), H = float(in.screenHeight());
    // These follow the fingers held right now, so they start from zero; pitch and yaw are rebuilt
    // from mDelta below.
    m.x = m.y = m.z = 0;
    t.z = 0;
    for (const pf::Touch& touch : in.touches()) {
        if (touch.fingerId == mSteeringTouch) {
            if (touch.phase == pf::TouchPhase::Moved) {
                mDelta.x += touch.deltaPosition.x;
                mDelta.y += touch.deltaPosition.y;
            } else if (touch.phase == pf::TouchPhase::Ended || touch.phase == pf::TouchPhase::Canceled) {
                mDelta = pf::vec::zero;
                mSteeringTouch = -1;
            }
            // The steering finger skips the zones, so dragging it to a screen edge neither fires
            // nor rolls.
            continue;
        }
        const pf::Vec2 p = touch.position;
        if (p.x < 0.25f * W) {
            if (p.y < 0.25f * H) m.z = -1;
            else if (p.y > 0.75f * H) m.z = 1;
            else t.z = -1;
        } else if (p.x > 0.75f * W) {
            if (p.y < 0.25f * H) fireGroup(true);
            else if (p.y > 0.75f * H) fireGroup(false);
            else t.z = 1;
        } else if (touch.phase == pf::TouchPhase::Began && p.x > 0.25f * W && p.x < 0.75f * W && p.y > 0.25f * H &&
                   p.y < 0.75f * H) {
            // Only a touch that begins in the centre gets here, not one sliding in from a side. A
            // later one takes over the steering and starts from zero deflection.
            mSteeringTouch = touch.fingerId;
            mDelta = pf::vec::zero;
        }
    }
    // Full deflection is 40% of the shorter side: on a 1000 x 600 screen that is 240 pixels, so a
    // drag of 120 gives 0.5. mDelta itself is not clamped, so a longer drag must come back before
    // the turn eases.
    const float s = std::min(0.4f * W, 0.4f * H);
    t.x = s > 0 ? std::clamp(mDelta.y / s, -1.f, 1.f) : 0.f;
    t.y = s > 0 ? std::clamp(mDelta.x / s, -1.f, 1.f) : 0.f;
}

void SpaceshipController::deviceInput(pf::Vec3& m, pf::Vec3& t, bool controller) {
    pf::Input& in = world().input();
    if (movement) {
        m = {in.getAxis("Right"), in.getAxis("Up"), in.getAxis("Forward")};
        t.z = in.getAxis("Roll");
        if (controller) {
            t.x = in.getAxis("Look Up");
            t.y = in.getAxis("Look Right");
            // Clearing the offset keeps an old mouse deflection from returning when the player
            // changes back to the mouse.
            mDelta = pf::vec::zero;
            in.setCursorLocked(false);
        } else {
            in.setCursorLocked(true);
            mDelta.x += in.getAxis("Mouse X");
            mDelta.y += in.getAxis("Mouse Y");
            // Here half the shorter side is full deflection: 540 pixels on a screen 1080 high.
            const float c = float(std::min(in.screenWidth(), in.screenHeight()));
            t.x = c > 0 ? std::clamp(2 / c * mDelta.y, -1.f, 1.f) : 0.f;
            t.y = c > 0 ? std::clamp(2 / c * mDelta.x, -1.f, 1.f) : 0.f;
        }
    }
    if (weapons) {
        if (!mPrimary.empty() && (in.getMouseButton(0) || in.getControllerButton(kPrimaryButton))) fireGroup(true);
        if (!mSecondary.empty() && (in.getMouseButton(1) || in.getControllerButton(kSecondaryButton))) fireGroup(false);
    }
}

void SpaceshipController::update() {
    Spaceship* ship = mShip.get();
    if (!ship) return;
    pf::Vec3 t = ship->turningInput(), m = ship->moveInput();
    if (ControlScheme::uiMode(world())) {
        mDelta = pf::vec::zero;
    } else {
        const auto source = ControlScheme::current(world());
        if (source == ControlScheme::InputSource::Touchpad) touchInput(m, t);
        else deviceInput(m, t, source == ControlScheme::InputSource::Controller);
    }
    // Braking is paid for: with too little effective power the brake weakens.
    if (m.z < 0) {
        if (PowerGenerator* g = ship->generator()) {
            const float b = world().time.dt() * 30;
            // A frame without elapsed time would divide by zero, so it draws no power and leaves
            // the input alone.
            if (b > 0) m.z = g->DrainPower(b * -m.z) / b - 1;
        }
        // Braking takes away sideways thrust in proportion: at z = -0.4, 60% is left, and at -1
        // none.
        m.x *= m.z + 1;
        m.y *= m.z + 1;
    }
    // Diagonal input gets no extra thrust: (1, 1, 0) becomes about (0.71, 0.71, 0).
    if (pf::magnitude(m) > 1) m = pf::normalize(m);
    float r = pf::magnitude(t);
    if (r > 1) {
        t = pf::normalize(t);
        r = 1;
    }
    // All axes share one factor, so the curve changes the strength of the turn but not its
    // direction. Ramp gets a length of at most 1.
    t *= Tools::Ramp(r, kTurnRamp);
    ship->setTurningInput(t);
    ship->setMoveInput(m);
}

void SpaceshipController::describe(pf::ClassBuilder<SpaceshipController>& c) {
    c.field("movement", &SpaceshipController::movement);
    c.field("weapons", &SpaceshipController::weapons);
}

}  // namespace space
