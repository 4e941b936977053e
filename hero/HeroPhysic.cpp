/*
 * Switches the hero between an animated body and a ragdoll and spawns the dust that goes with it.
 * Setup collects the bones that have both a collider and a rigid body and parks them as kinematic
 * triggers. A hard impact or a request flag releases them with the hero's velocity and turns off
 * animation, climbing and movement. While the ragdoll lies about, the per-frame update keeps the
 * hero on the root bone, and once that bone is slow and the hero grounded, a timed stand-up plays
 * before everything is switched back on.
 */
#include "hero/HeroPhysic.h"

#include <algorithm>

#include "hero/HeroAnim.h"
#include "hero/HeroClimb.h"
#include "hero/HeroMotor.h"
#include "hero/HeroSwim.h"
#include "platform/ClipPlayer.h"
#include "platform/Collider.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/Scenes.h"
#include "platform/World.h"

namespace hero {

using pf::Vec3;

void HeroPhysic::start() {
    hero = &gameObject();
    rb = getComponent<pf::Rigidbody>();
    hMotion = getComponent<HeroAnim>();
    hMove = getComponent<HeroMotor>();
    hClimb = getComponent<HeroClimb>();
    hSwim = getComponent<HeroSwim>();

    std::vector<pf::GameObject*> all;
    transform().descendants(all, true);
    bones.assign(all.begin(), all.end());
    for (pf::GameObject* o : all) {
        // Keeps the hero's own collider and body from being treated as a bone. The match is by
        // name, so a bone that shares the hero's name is left out too.
        if (o->name == gameObject().name) continue;
        auto* col = o->getComponent<pf::Collider>();
        auto* body = o->getComponent<pf::Rigidbody>();
        if (!col || !body) continue;
        // As kinematic triggers the bones follow the animation without pushing anything.
        col->isTrigger = true;
        body->isKinematic = true;
        ragdoll_.emplace_back(o);
        // Must be filled in step with ragdoll_: configureBones() uses one index for both lists.
        restPose_.push_back({o->transform().localPosition(), o->transform().localRotation()});
        if (o->name == "root") rootBone = o;
    }
    // Called only for its error message, so a rig without a usable root is reported at startup and
    // not at the first fall.
    if (useRagdoll) ragdollUsable();
}

bool HeroPhysic::ragdollUsable() {
    if (rootBone) return true;
    if (!reportedNoRoot_) {
        reportedNoRoot_ = true;
        pf::log::error("HeroPhysic on \"" + gameObject().name +
                       "\": no bone named \"root\" with a collider and a rigid body; the ragdoll is off");
    }
    return false;
}

// ---- contacts ----------------------------------------------------------------------------------

void HeroPhysic::onCollisionEnter(const pf::Collision& c) {
    const float m = pf::magnitude(c.relativeVelocity);
    if (isRagdoll) return;
    // With startRagdollForce 10 and hardSoftLandFactor 3, an impact of 6 is a "Land", 8 is a
    // "Roll_Impact", and 10 or more also starts the ragdoll. Contacts during a ragdoll raise
    // nothing.
    doPhysDel.raise(m > startRagdollForce - hardSoftLandFactor ? "Roll_Impact" : "Land");
    if (m >= startRagdollForce && useRagdoll && ragdollUsable()) {
        StartRagdoll();
        SpawnFX(dustEffect, c);
        // A second puff follows at wherever the root bone has got to after 1.3 s.
        startRoutine(LateFX(dustEffect, 1.3f));
    }
}

// ---- switching the ragdoll ---------------------------------------------------------------------

void HeroPhysic::configureBones(bool ragdoll, const Vec3& v) {
    for (size_t i = 0; i < ragdoll_.size(); ++i) {
        pf::GameObject* o = ragdoll_[i].get();
        // A bone may have been destroyed since start(); skipping it keeps the index matched to
        // restPose_.
        if (!o) continue;
        auto* body = o->getComponent<pf::Rigidbody>();
        auto* col = o->getComponent<pf::Collider>();
        if (!body) continue;
        if (ragdoll) {
            body->isKinematic = false;
            if (col) col->isTrigger = false;
            body->drag = 0;
            // Every bone gets the same velocity, with 4 taken off the vertical part so that the
            // body drops: (3, -2, 0) becomes (3, -6, 0).
            body->setVelocity({v.x, v.y - 4, v.z});
        } else {
            // The rig's clips need not pose every bone: give the animation its rest pose back.
            o->transform().setLocalPosition(restPose_[i].position);
            o->transform().setLocalRotation(restPose_[i].rotation);
            body->isKinematic = true;
            if (col) col->isTrigger = true;
        }
    }
}

void HeroPhysic::StartRagdoll() {
    if (!ragdollUsable()) {
        // Without a usable root the request is dropped, otherwise update() would try again every
        // frame.
        startRequest = false;
        return;
    }
    startRequest = true;
    // Marks a new ragdoll, so that a StandUp() still waiting from an earlier one does not end it.
    ++serial_;
    pf::Rigidbody* body = rb.get();
    // Read the velocity first: the calls below leave the climb and stop movement, and the bones
    // should inherit the motion from before that.
    const Vec3 v = (body ? body->velocity() : pf::vec::zero) * velocityMultip;
    if (HeroAnim* a = hMotion.get()) a->useProceduralMotions = false;
    // An enabled clip player would go on posing the bones against the physics.
    if (auto* player = getComponent<pf::ClipPlayer>()) player->setEnabled(false);
    if (HeroClimb* c = hClimb.get()) {
        c->ExitClimb();
        c->canClimb = false;
    }
    if (HeroMotor* m = hMove.get()) m->canMove = false;
    isRagdoll = true;
    doPhysDel.raise("Start");
    configureBones(true, v);
    startRequest = false;
}

// Undoes what StartRagdoll() switched off. StandUp() calls it after its wait, and update() calls
// it at once when the climb key or the end flag asks for it.
void HeroPhysic::EndRagdoll() {
    end = true;
    if (HeroAnim* a = hMotion.get()) a->useProceduralMotions = true;
    if (HeroClimb* c = hClimb.get()) c->canClimb = true;
    if (HeroMotor* m = hMove.get()) m->canMove = true;
    isRagdoll = false;
    if (auto* player = getComponent<pf::ClipPlayer>()) player->setEnabled(true);
    // A ragdoll that floated out of the water would otherwise keep gravity off for good.
    HeroSwim* swim = hSwim.get();
    if (pf::Rigidbody* body = rb.get(); body && !(swim && swim->isSwimming)) body->useGravity = true;
    // HeroMotor answers this signal by returning to its normal mode.
    doPhysDel.raise("End");
    startRoutine(LateFX(dustEffect, 0.3f));
    configureBones(false, pf::vec::zero);
    // Reset so that one request ends one ragdoll.
    end = false;
}

// ---- every frame -------------------------------------------------------------------------------

void HeroPhysic::update() {
    if (!useRagdoll) return;
    pf::GameObject* root = rootBone.get();
    auto* rootBody = root ? root->getComponent<pf::Rigidbody>() : nullptr;
    const float s = rootBody ? pf::magnitude(rootBody->velocity()) : 0.f;
    if (isRagdoll) {
        if (!root) return;
        RecenterHero();
        // Started again on each slow frame, but it returns without effect until the hero is
        // grounded. The one that gets through clears isRagdoll, which stops further starts.
        if (s < endRagdollForce) startRoutine(StandUp(standUpMotionLength));
        if (end || world().input().getKeyDown(pf::Key::E)) EndRagdoll();
    } else if (startRequest) {
        StartRagdoll();
    }
}

void HeroPhysic::RecenterHero() {
    pf::GameObject* root = rootBone.get();
    if (!root) return;
    // The hero's own body must not build up a fall of its own while it is being carried along by
    // the bone.
    if (pf::Rigidbody* body = rb.get()) body->setVelocity(pf::vec::zero);
    const Vec3 p = root->transform().position();
    pf::Transform& h = transform();
    // The factor reaches 1 at a frame time of 0.01 s, so at common frame rates the hero is put
    // straight onto the bone.
    h.setPosition(pf::lerp(h.position(), p, world().time.dt() * 100.f));
    root->transform().setPosition(p);  // moving the hero moved its children
}

// Aims at a point beside the root bone, along its right axis; the sign of f picks the side.
// Levelling the target's height to the hero's keeps the hero upright, so only the heading changes.
void HeroPhysic::MainRotation(float f) {
    pf::GameObject* root = rootBone.get();
    if (!root) return;
    pf::Transform& h = transform();
    Vec3 target = root->transform().position() + root->transform().right() * f;
    target.y = h.position().y;
    if (pf::distance(target, h.position()) < pf::kEpsilon) return;  // no direction to face
    h.lookAt(target);
}

pf::Routine HeroPhysic::StandUp(float sec) {
    HeroMotor* m = hMove.get();
    pf::GameObject* root = rootBone.get();
    if (!m || !m->Grounded() || !root) co_return;
    const pf::Transform& r = root->transform();
    // The angle between d and forward is 90 degrees minus half the angle between forward and up.
    // Forward straight up gives 90, level gives 45 and straight down gives 0. The limit of 40
    // therefore counts as lying on the back until forward dips more than 10 degrees below level.
    const Vec3 d = r.forward() - transform().up();
    // Forward straight up leaves no direction to measure: that is lying flat on the back.
    const float a = pf::magnitude(d) < pf::kEpsilon ? 90.f : pf::angle(d, r.forward());
    const bool back = a >= 40.f;
    MainRotation(back ? 2.f : -2.f);
    // Stops update() from recentring the hero or starting another StandUp() while the motion
    // plays.
    isRagdoll = false;
    if (auto* player = getComponent<pf::ClipPlayer>()) {
        player->setEnabled(true);
        player->stop();
    }
    doPhysDel.raise(back ? "Back" : "Front");
    // Only StartRagdoll() changes serial_, so an equal value after the wait means no new ragdoll
    // has begun.
    const unsigned mine = serial_;
    co_await pf::wait(sec);
    if (mine == serial_) EndRagdoll();  // a later ragdoll is not ours to end
}

// ---- effects -----------------------------------------------------------------------------------

pf::GameObject* HeroPhysic::spawn(const std::string& nameFX, const Vec3& pos, const pf::Quat& rot) {
    pf::Scenes& scenes = world().scenes();
    if (!scenes.hasTemplate(nameFX)) {
        // Each missing name is logged once, however often the effect is asked for.
        if (std::find(reportedFx_.begin(), reportedFx_.end(), nameFX) == reportedFx_.end()) {
            reportedFx_.push_back(nameFX);
            pf::log::warning("HeroPhysic on \"" + gameObject().name + "\": no effect template \"" + nameFX +
                             "\"; the effect is not shown");
        }
        return nullptr;
    }
    return scenes.instantiate(nameFX, pos, rot);
}

void HeroPhysic::SpawnFX(const std::string& nameFX, const pf::Collision& c) {
    Vec3 point = transform().position();
    Vec3 normal = pf::vec::up;
    // Only the first contact is used. Without contacts the effect appears at the hero's position,
    // pointing up.
    if (!c.contacts.empty()) {
        point = c.contacts.front().point;
        normal = c.contacts.front().normal;
    }
    spawn(nameFX, point, pf::fromToRotation(pf::vec::up, normal));
}

// The name is taken by value because the routine outlives the call; a reference could dangle after
// the wait. The position is read after the wait, so the effect appears where the body is by then.
pf::Routine HeroPhysic::LateFX(std::string nameFX, float time) {
    co_await pf::wait(time);
    pf::GameObject* root = rootBone.get();
    spawn(nameFX, root ? root->transform().position() : transform().position(), pf::identity());
}

void HeroPhysic::describe(pf::ClassBuilder<HeroPhysic>& c) {
    // The field "start" maps to startRequest, since start is a method here. With useRagdoll on,
    // setting it lets update() begin a ragdoll, and "end" finishes one the same way.
    c.field("useRagdoll", &HeroPhysic::useRagdoll)
        .field("startRagdollForce", &HeroPhysic::startRagdollForce)
        .field("endRagdollForce", &HeroPhysic::endRagdollForce)
        .field("velocityMultip", &HeroPhysic::velocityMultip)
        .field("start", &HeroPhysic::startRequest)
        .field("end", &HeroPhysic::end)
        .field("isRagdoll", &HeroPhysic::isRagdoll)
        .field("hardSoftLandFactor", &HeroPhysic::hardSoftLandFactor)
        .field("standUpMotionLength", &HeroPhysic::standUpMotionLength);
    c.message("StartRagdoll", &HeroPhysic::StartRagdoll)
        .message("EndRagdoll", &HeroPhysic::EndRagdoll)
        .message("RecenterHero", &HeroPhysic::RecenterHero)
        .message("MainRotation", &HeroPhysic::MainRotation);
}

}  // namespace hero
