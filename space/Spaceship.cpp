/*
 * Flies the ship in stages: lateUpdate refreshes the navigation factor and the smoothed input,
 * fixedUpdate turns inputs into force and torque through steer and turn, and onSerializeState
 * writes or reads the same state for the network. mNavigation links them: DamageNavigation moves
 * mFullNavTime ahead, which lowers the factor and with it thrust and turning. start has to run
 * first, since it finds the body, the view and the child objects the rest relies on. A collision
 * sets mForceSync, which makes the next written update a full one.
 */
#include "space/Spaceship.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "platform/net/NetworkView.h"
#include "space/Networking.h"
#include "space/PowerGenerator.h"
#include "space/core/Tools.h"

namespace space {

namespace {
// An input component may come back this far outside -1..1 through float rounding.
constexpr float kInputSlack = 1e-3f;
// Euler angles in a state update: the writer sends 0..360; anything of this size is nonsense.
constexpr float kMaxStreamAngle = 1e4f;

pf::Vec3 clampInput(const pf::Vec3& v) { return glm::clamp(v, pf::Vec3(-1), pf::Vec3(1)); }
}  // namespace

PowerGenerator* Spaceship::generator() const { return powerGenerator.get(); }

// At effectiveness 0.6 this gives 0.7, and an idle generator still leaves 0.25. Without a
// generator it is 0: the ship can thrust but not turn, dampen or brake.
float Spaceship::powerFactor() const {
    const PowerGenerator* g = generator();
    return g ? g->effectiveness() * 0.75f + 0.25f : 0.f;
}

void Spaceship::start() {
    mRb = getComponent<pf::Rigidbody>();
    mChildren.clear();
    std::vector<pf::GameObject*> all;
    transform().descendants(all);
    // The list is taken once, so an object that becomes active later gets no collision messages.
    for (pf::GameObject* o : all)
        if (o->activeInHierarchy()) mChildren.emplace_back(o);
    // Offline the ship always belongs to this peer; connected, only the owner's copy counts as
    // controlled.
    mControlled = !networking::isConnected(world()) || networking::isMine(this);
    if (mControlled && mRb) mRb->isKinematic = false;
    mView = networking::observer(this);
    if (!powerGenerator) powerGenerator = gameObject().getComponentInChildren<PowerGenerator>();
    if (pf::net::NetworkView* v = mView.get()) {
        v->group = networking::kGameChannel;
    } else {
        // With no observing view, the one on the object itself still gives DamageNavigation
        // something to send through.
        mView = getComponent<pf::net::NetworkView>();
        pf::log::warning(classInfo().name + "  on " + gameObject().name + " needs to have a Linkbox observing it");
    }
}

void Spaceship::lateUpdate() {
    const float now = float(world().time.time);
    // Navigation is 0 while at least a second of the outage remains, then recovers linearly: with
    // 0.4 s left it is 0.6.
    mNavigation = 1 - pf::clamp01(mFullNavTime - now);
    // A 0.02 s frame closes 20% of the gap to the input; the clamp keeps a long frame from
    // overshooting it.
    mSmoothMove = pf::lerp(mSmoothMove, mMove, pf::clamp01(world().time.dt() * 10));
}

// There is no test of mControlled here, so remote copies keep flying on their last received input
// between updates.
void Spaceship::fixedUpdate() {
    pf::Rigidbody* rb = mRb.get();
    if (!rb) return;
    const float dt = world().time.dt();
    steer(*rb, dt);
    turn(*rb, dt);
}

void Spaceship::steer(pf::Rigidbody& rb, float dt) {
    pf::Vec3 v = rb.velocity();
    const float s = pf::magnitude(v) * 3.6f;
    // Scaling the whole vector keeps the direction: at 180 km/h with a limit of 150 it shrinks by
    // 150 / 180.
    if (s > maximumSpeed && s > 0) {
        v *= maximumSpeed / s;
        rb.setVelocity(v);
    }
    // The smoothed input decides whether force is applied, while the force itself uses the raw
    // input. After the input is released, thrust stops at once but drift is still cancelled until
    // the smoothed value dies away; then the ship coasts.
    mAppliedThrust = pf::magnitude(mSmoothMove) * mNavigation;
    if (mAppliedThrust > 0.001f) {
        const pf::Vec3 vL = pf::rotate(pf::inverse(rb.rotation()), v);
        // The mass factor cancels the body's own division by mass, so heavy and light ships
        // accelerate alike. At a 0.02 s step k is 20 x mass.
        const float k = dt * 1000 * rb.mass;
        const float d = generator() ? inertiaDampeners * powerFactor() : 0.f;
        pf::Vec3 force;
        if (mMove.z < 0) {
            // Braking opposes the whole local velocity and drops sideways thrust. How far z is
            // below 0 does not scale it; with d = 1 and a 0.02 s step it slows by 3 m/s² per m/s
            // of speed.
            force = vL * (d * -0.15f) * k;
        } else {
            const pf::Vec3 thrust(mMove.x * maneuveringThrusters * 0.25f, mMove.y * maneuveringThrusters * 0.25f,
                                  mMove.z * mainThruster);
            // Without thrust the nose direction stands in, which also avoids normalizing a zero
            // vector.
            const pf::Vec3 n = pf::magnitude(thrust) > 0.001f ? pf::normalize(thrust) : pf::vec::forward;
            // Dampening grows with speed, reaching 0.15 x d at the maximum.
            const float c = maximumSpeed > 0 ? d * (s * 0.15f / maximumSpeed) : 0.f;
            const float along = pf::dot(vL, n);
            // This is the part of the velocity across the thrust direction, reversed: drifting at
            // (3, 0, 10) with forward thrust gives (-3, 0, 0) x c.
            pf::Vec3 correction = (n * along - vL) * c;
            // When the ship moves against its thrust, along is negative, so this term opposes the
            // velocity and grows with the backward speed.
            if (along < 0) correction += vL * (c * along * 0.1f);
            force = (correction + thrust * mNavigation) * k;
        }
        rb.addRelativeForce(force, pf::ForceMode::Force);
    }
    mVelocity = std::nearbyint(pf::magnitude(rb.velocity()) * 3.6f);
}

void Spaceship::turn(pf::Rigidbody& rb, float dt) {
    // Torque builds up here and fades below. Full input at a 0.02 s step adds 5 and then loses a
    // tenth, so the value used settles at 50.
    mTorque += pf::Vec3(-mTurn.x, mTurn.y, -mTurn.z) * (dt * 250);
    pf::Vec3 tau = mTorque * rb.mass * turnThrusters;
    mTorque = pf::lerp(mTorque, pf::vec::zero, pf::clamp01(dt * 5));
    tau.z *= 0.35f;
    tau.x *= 0.6f;
    const float u = powerFactor();
    rb.isKinematic = false;
    // At full power and navigation half the spin goes in each step. With navigation at 0, neither
    // this damping nor the torque below acts.
    rb.setAngularVelocity(rb.angularVelocity() * (1 - 0.5f * u * mNavigation));
    rb.addRelativeTorque(tau * mNavigation * u, pf::ForceMode::Force);
}

void Spaceship::DamageNavigation(float seconds) {
    if (!networking::isConnected(world())) {
        DamageNavigationRPC(seconds);
        return;
    }
    pf::net::NetworkView* view = mView.get();
    if (!view || networking::hasBeenDestroyed(view)) return;
    view->rpc("DamageNavigationRPC", pf::net::Target::All, seconds);
}

void Spaceship::DamageNavigationRPC(float seconds) {
    // A NaN would reach the forces through the navigation factor, and a negative time would
    // undo an outage; what lies beyond the cap changes nothing.
    if (std::isnan(seconds) || seconds < 0) {
        pf::log::warning("DamageNavigationRPC for " + gameObject().name + " ignored: duration out of range");
        return;
    }
    seconds = std::min(seconds, kMaxNavigationOutage);
    const float now = float(world().time.time);
    // An outage that has already ended must restart from now, or the new seconds would be added to
    // a time in the past.
    if (mFullNavTime < now) mFullNavTime = now;
    // Outages add up only as far as the cap: 3 s left plus 2 s more gives 4, not 5.
    mFullNavTime = std::min(now + kMaxNavigationOutage, mFullNavTime + seconds);
}

void Spaceship::onCollisionEnter(const pf::Collision& c) {
    if (!mControlled) return;
    mForceSync = true;
    // One copy is shared by all receivers, so it can outlive this callback.
    const pf::Value record(std::make_shared<const pf::Collision>(c));
    // Objects may have gone since start, or been marked for destruction by an earlier receiver, so
    // each is checked just before sending.
    for (const auto& r : mChildren)
        if (pf::GameObject* o = r.get(); o && !o->destroyRequested()) o->sendMessage("OnSpaceshipCollision", record);
}

void Spaceship::onCollisionExit(const pf::Collision&) { mForceSync = true; }

void Spaceship::onSerializeState(pf::net::StateStream& stream, const pf::MessageSource& info) {
    if (stream.isWriting()) writeState(stream);
    else readState(stream, info);
}

void Spaceship::writeState(pf::net::StateStream& s) {
    pf::Rigidbody* rb = mRb.get();
    if (!rb) return;
    rb->isKinematic = false;
    const double now = networking::time(world());
    char16_t flags = 0;
    // mLastPacketTime moves only on full updates here, so a run of partial ones cannot put off the
    // full one.
    if (mForceSync || networking::forceSync(world()) || mLastPacketTime + 1 < now) {
        flags = kMoveBit | kTurnBit;
    } else {
        // The raw input is compared with the smoothed value sent last, so updates continue while
        // the smoothing still lags behind.
        if (Tools::Deviates(mMove, mLastMove, 0.05f)) flags |= kMoveBit;
        if (Tools::Deviates(mTurn, mLastTurn, 0.05f)) flags |= kTurnBit;
        // Leaving before anything is written keeps a flags value of 0, which readState rejects,
        // off the stream.
        if (!flags) return;
    }
    s.serialize(flags);
    if (flags & kMoveBit) {
        mLastMove = mSmoothMove;
        s.serialize(mMove);
        s.serialize(mSmoothMove);
    }
    if (flags & kTurnBit) {
        mLastTurn = mTurn;
        s.serialize(mTurn);
    }
    if (flags & kMoveBit) {
        pf::Vec3 p = rb->position(), v = rb->velocity();
        s.serialize(p);
        s.serialize(v);
    }
    pf::Vec3 e = pf::eulerAngles(rb->rotation()), w = rb->angularVelocity();
    s.serialize(e);
    s.serialize(w);
    if (flags == (kMoveBit | kTurnBit)) {
        mLastPacketTime = now;
        mForceSync = false;
    }
}

void Spaceship::readState(pf::net::StateStream& s, const pf::MessageSource& info) {
    // Parsed and checked whole before anything is applied.
    char16_t flags = 0;
    if (!s.serialize(flags)) return;
    if (flags < 1 || flags > (kMoveBit | kTurnBit)) return s.reject();
    // Vectors left after the flags: 7 for a full update, 6 for movement only, 3 for turning only.
    const size_t vectors = ((flags & kMoveBit) ? 4 : 0) + ((flags & kTurnBit) ? 1 : 0) + 2;
    if (s.remaining() != vectors) return s.reject();
    pf::Vec3 move{0}, smooth{0}, turning{0}, pos{0}, vel{0}, euler{0}, spin{0};
    bool ok = true;
    if (flags & kMoveBit) ok = s.serialize(move) && s.serialize(smooth);
    if (ok && (flags & kTurnBit)) ok = s.serialize(turning);
    if (ok && (flags & kMoveBit)) ok = s.serialize(pos) && s.serialize(vel);
    ok = ok && s.serialize(euler) && s.serialize(spin);
    if (!ok) return;  // the stream marked itself failed
    const float in = 1 + kInputSlack;
    // Blocks that were not sent are still zero and pass these checks.
    const bool sound = networking::inRange(move, -in, in) && networking::inRange(smooth, -in, in) &&
                       networking::inRange(turning, -in, in) &&
                       networking::inRange(pos, -kMaxStreamCoordinate, kMaxStreamCoordinate) &&
                       networking::inRange(vel, -kMaxStreamSpeed, kMaxStreamSpeed) &&
                       networking::inRange(euler, -kMaxStreamAngle, kMaxStreamAngle) &&
                       networking::inRange(spin, -kMaxStreamAngularSpeed, kMaxStreamAngularSpeed);
    const double stamp = info.timestamp;
    // A stamp far ahead must not be stored, because every normal update after it would then look
    // old.
    if (!sound || !std::isfinite(stamp) || stamp > networking::time(world()) + kMaxStreamLead) return s.reject();
    // Out of order or repeated: not hostile, just old.
    if (stamp <= mLastPacketTime) return;
    mLastPacketTime = stamp;

    if (flags & kMoveBit) {
        mMove = clampInput(move);
        mSmoothMove = clampInput(smooth);
        mAppliedThrust = pf::magnitude(mSmoothMove) * mNavigation;
    }
    if (flags & kTurnBit) mTurn = clampInput(turning);
    pf::Rigidbody* rb = mRb.get();
    if (!rb) return;
    if (flags & kMoveBit) {
        // A movement update releases a kinematic body here, so its rotation below goes through
        // moveRotation; setRotation serves updates that carry turning only.
        if (rb->isKinematic) {
            rb->setPosition(pos);
            rb->isKinematic = false;
        } else {
            rb->movePosition(pos);
        }
        rb->setVelocity(vel);
    }
    const pf::Quat rot = pf::euler(euler);
    if (rb->isKinematic) {
        rb->setRotation(rot);
        rb->isKinematic = false;
    } else {
        rb->moveRotation(rot);
    }
    rb->setAngularVelocity(spin);
}

void Spaceship::describe(pf::ClassBuilder<Spaceship>& c) {
    c.field("powerGenerator", &Spaceship::powerGenerator);
    c.field("maximumSpeed", &Spaceship::maximumSpeed);
    c.field("mainThruster", &Spaceship::mainThruster);
    c.field("maneuveringThrusters", &Spaceship::maneuveringThrusters);
    c.field("turnThrusters", &Spaceship::turnThrusters);
    c.field("inertiaDampeners", &Spaceship::inertiaDampeners);
    c.field("mNavigation", &Spaceship::mNavigation, pf::UsageState);
    c.field("mVelocity", &Spaceship::mVelocity, pf::UsageState);
    c.field("mMove", &Spaceship::mMove, pf::UsageState | pf::UsageNetwork);
    c.field("mTurn", &Spaceship::mTurn, pf::UsageState | pf::UsageNetwork);
    // The name must match the string DamageNavigation passes to rpc.
    c.remote("DamageNavigationRPC", &Spaceship::DamageNavigationRPC, pf::CallerRule::OwnerOrServer);
}

}  // namespace space
