/*
 * Turns trigger contacts with water into a swimming state and then drives the hero's body from it.
 * The trigger callbacks keep volumes_, from which distY, the surface height, is taken. Each
 * physics step first drops dead volumes, then sets the drag, applies the floating force, applies
 * the steering force and raises doSwimDel. After the frame updates, lateUpdate tilts the root bone
 * for show only, undoing its own earlier tilt first. Climbing and ragdoll states are read from the
 * sibling components, and their signals are used to keep the motor off while the hero is in water.
 */
#include "hero/HeroSwim.h"

#include <algorithm>
#include <cmath>

#include "hero/HeroCamera.h"
#include "hero/HeroClimb.h"
#include "hero/HeroMotor.h"
#include "hero/HeroPhysic.h"
#include "platform/Collider.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/Scenes.h"
#include "platform/World.h"

namespace hero {

using pf::Vec3;

void HeroSwim::start() {
    hero = &gameObject();
    rb = getComponent<pf::Rigidbody>();
    if (!rb) {
        reportedNoBody_ = true;
        pf::log::error("HeroSwim on \"" + gameObject().name + "\": no rigid body on the object; the hero cannot swim");
    }
    // An upward acceleration of 2. Floating, MoveDive and WaterRagdoll all scale this one vector,
    // so changing it alters the lift, the sinking, the dive direction and the ragdoll's buoyancy
    // together.
    liftVector = {0, 2, 0};
    hMove = getComponent<HeroMotor>();
    hPhys = getComponent<HeroPhysic>();
    hCam = getComponent<HeroCamera>();
    hClimb = getComponent<HeroClimb>();
    if (HeroCamera* c = hCam.get(); c && c->cam) cam = c->cam.get();

    std::vector<pf::GameObject*> all;
    transform().descendants(all, true);
    bones.assign(all.begin(), all.end());
    for (pf::GameObject* o : all)
        if (o->name == "root") {
            // The first bone with this name wins. Without one, rootB stays null: the dive pitch is
            // not shown, and a ragdoll in water is not ended from here.
            rootB = o;
            break;
        }

    // The surface effect is created once and then only switched on and off. It may be null when
    // the template is missing, so each use checks it.
    surfSplash = spawn(surfEffect, transform().position());
    if (pf::GameObject* s = surfSplash.get()) s->setActive(false);

    // Leaving a climb or a ragdoll gives the motor its control back; in water it must stay off.
    if (HeroClimb* c = hClimb.get()) c->doClimbDel.subscribe(this, &HeroSwim::holdMotor);
    if (HeroPhysic* p = hPhys.get()) p->doPhysDel.subscribe(this, &HeroSwim::holdMotor);
}

// ---- siblings ------------------------------------------------------------------------------------

pf::GameObject* HeroSwim::camera() {
    // The lookup is repeated while cam is null, because the camera component may get its camera
    // object only after start() has run here. The warning is given once, since this is called from
    // both the physics and the frame phase.
    if (!cam)
        if (HeroCamera* c = hCam.get(); c && c->cam) cam = c->cam.get();
    if (!cam && !reportedNoCam_) {
        reportedNoCam_ = true;
        pf::log::warning("HeroSwim on \"" + gameObject().name + "\": the hero camera has no camera object; no diving");
    }
    return cam.get();
}

bool HeroSwim::climbing() const {
    const HeroClimb* c = hClimb.get();
    return c && c->isClimbing;
}

bool HeroSwim::ragdoll() const {
    const HeroPhysic* p = hPhys.get();
    return p && p->isRagdoll;
}

// Signal listener for both climbing and ragdoll. Only "None" and "End" matter, and only while
// swimming; on land the motor keeps whatever state the sender gave it.
void HeroSwim::holdMotor(std::string s) {
    if (!isSwimming || (s != "None" && s != "End")) return;
    if (HeroMotor* m = hMove.get()) m->canMove = false;
}

// ---- water volumes -------------------------------------------------------------------------------

void HeroSwim::onTriggerEnter(pf::Collider& other) {
    if (other.gameObject().name != waterTriggerName) return;
    auto it = std::find_if(volumes_.begin(), volumes_.end(), [&](const Volume& v) { return v.collider.get() == &other; });
    if (it != volumes_.end()) {
        // Contacts are counted per volume, as several of the hero's colliders can touch the same
        // water. With two inside, the count is 2; the first exit leaves 1 and the hero goes on
        // swimming, and the second removes the volume.
        ++it->contacts;
        return;
    }
    volumes_.push_back({pf::Ref<pf::Collider>(&other), 1});
    enterWater(other);
}

void HeroSwim::onTriggerExit(pf::Collider& other) {
    if (other.gameObject().name != waterTriggerName) return;
    auto it = std::find_if(volumes_.begin(), volumes_.end(), [&](const Volume& v) { return v.collider.get() == &other; });
    // An exit can arrive for a volume that refreshVolumes has already dropped; it is ignored, so
    // nothing is counted down twice.
    if (it == volumes_.end()) return;
    if (--it->contacts > 0) return;
    volumes_.erase(it);
    // The surface is recomputed from what remains: with tops at 5 and 3, leaving the first lowers
    // distY to 3.
    refreshVolumes();
}

void HeroSwim::enterWater(pf::Collider& volume) {
    const float top = volume.bounds().max().y;
    if (isSwimming) {
        // Another volume over the one we are in: only the surface can rise.
        distY = std::max(distY, top);
        return;
    }
    // From here to the end runs once per swim, on the first volume. Motor and gravity go off
    // together, because the forces in Floating and MoveDive take over from both.
    isSwimming = true;
    distY = top;
    if (HeroMotor* m = hMove.get()) m->canMove = false;
    if (pf::Rigidbody* body = rb.get()) body->useGravity = false;
    startRoutine(LateFX(splashEffect, 0));
    if (pf::GameObject* s = surfSplash.get()) s->setActive(true);
}

void HeroSwim::refreshVolumes() {
    std::erase_if(volumes_, [](const Volume& v) {
        const pf::Collider* c = v.collider.get();
        return !c || c->destroyRequested() || !c->isActiveAndEnabled();
    });
    if (volumes_.empty()) {
        if (isSwimming) leaveWater();
        return;
    }
    // Starting at minus infinity lets surfaces below height zero count. The dereference in the
    // loop relies on the erase above having removed null references.
    float top = -INFINITY;
    for (const Volume& v : volumes_) top = std::max(top, v.collider->bounds().max().y);
    distY = top;
}

void HeroSwim::leaveWater() {
    // Cleared before the motor is handed back, so that a later "None" or "End" signal no longer
    // makes holdMotor switch it off.
    isSwimming = false;
    distY = 0;
    // In a ragdoll, neither motor nor gravity is touched here. In a climb, gravity returns but the
    // motor stays off.
    if (!ragdoll()) {
        if (HeroMotor* m = hMove.get(); m && !climbing()) m->canMove = true;
        if (pf::Rigidbody* body = rb.get()) body->useGravity = true;
    }
    if (pf::GameObject* s = surfSplash.get()) s->setActive(false);
}

// ---- every physics step --------------------------------------------------------------------------

void HeroSwim::fixedUpdate() {
    // Without any volume known, isSwimming was set from outside (tools, tests): leave it be.
    if (isSwimming && !volumes_.empty()) refreshVolumes();
    // Tested after the refresh, which may just have ended the swim. A climb only pauses the
    // forces: isSwimming and the volumes are kept, so swimming resumes afterwards if the hero is
    // still in water.
    if (!canSwim || !isSwimming || climbing()) return;
    pf::Rigidbody* body = rb.get();
    if (!body) return;
    body->drag = waterDrag;
    Floating();
    MoveDive();
    doSwimDel.raise();
}

// Steers the hero's depth towards offsetToSurf with constant pushes, not a spring. With the
// surface at 5 and an offset of 1.6 the target height is 3.4: at 3.0 the depth is 2.0 and the hero
// is pushed up by 2; at 3.8 it is 1.2 and the hero is pushed down by 3, unless it stands on the
// ground.
void HeroSwim::Floating() {
    pf::Rigidbody* body = rb.get();
    if (!body) return;
    const float d = std::abs(distY - transform().position().y);
    // A dead band of about half a centimetre around the floating depth.
    if (pf::roundDecimals(d, 2) != pf::roundDecimals(offsetToSurf, 2)) {
        if (d > offsetToSurf) {
            body->addForce(liftVector, pf::ForceMode::Acceleration);
        } else if (d < offsetToSurf) {
            const HeroMotor* m = hMove.get();
            if (!(m && m->Grounded())) body->addForce(-liftVector * 1.5f, pf::ForceMode::Acceleration);
        }
        if (ragdoll()) WaterRagdoll();
        const Vec3 v = body->velocity();
        // Above a speed of about 2.45 (the square root of 6), velocity is eased towards length 1
        // in the same direction. At speed 5 and a dt of 0.02 the factor is 0.08, giving 4.68.
        if (pf::sqrMagnitude(v) > 6) body->setVelocity(pf::lerp(v, pf::normalize(v), world().time.dt() * 4.f));
    }
    FXWaterSurf();
}

void HeroSwim::MoveDive() {
    pf::Rigidbody* body = rb.get();
    if (!body) return;
    pf::Input& in = world().input();
    pf::Transform& t = transform();
    const float mouseX = in.getAxis("Mouse X");
    // Turning comes before the movement test, so the hero can turn without swimming, and the
    // direction below uses the new facing.
    if (mouseX != 0) t.rotateAround(t.position(), t.up(), mouseX * world().time.dt() * rotationSpeed * pf::kRad2Deg);
    const float h = in.getAxis("Horizontal"), v = in.getAxis("Vertical");
    if (h == 0 && v == 0) return;
    // Without a camera there is no view to dive along: swim level.
    pf::GameObject* c = camera();
    // The angle is 90 for a level view and 180 straight down. Above 140 a downward vector joins
    // the direction, (0, -2.8, 0) with the default values; above 150 the push is also tripled,
    // from 2.5 to 7.5. Normalizing keeps diagonal input from being stronger than straight input.
    const float a = c ? pf::roundDecimals(pf::angle(c->transform().forward(), t.up()), 0) : 90.f;
    diveVec = a > 140 ? -liftVector * waterDrag : Vec3(0);
    const Vec3 dir = t.right() * h + t.forward() * v + diveVec;
    body->addForce(pf::normalize(dir) * (a > 150 ? swimSpeed * 3.f : swimSpeed), pf::ForceMode::Acceleration);
}

// Called from Floating while the hero is outside the dead band. Each bone with a body gets the
// water drag, triple lift and a random spin.
void HeroSwim::WaterRagdoll() {
    pf::Random& random = world().random();
    for (const auto& ref : bones) {
        pf::GameObject* o = ref.get();
        if (!o) continue;
        auto* body = o->getComponent<pf::Rigidbody>();
        if (!body) continue;
        body->drag = waterDrag;
        body->addForce(liftVector * 3.f, pf::ForceMode::Acceleration);
        body->addTorque(random.insideUnitSphere() * 30.f, pf::ForceMode::Acceleration);
    }
    pf::GameObject* root = rootB.get();
    auto* rootBody = root ? root->getComponent<pf::Rigidbody>() : nullptr;
    // A root bone slower than about 0.03 counts as settled. Setting end is only a request, which
    // HeroPhysic acts on later.
    if (rootBody && pf::sqrMagnitude(rootBody->velocity()) < 0.001f)
        if (HeroPhysic* p = hPhys.get()) p->end = true;
}

void HeroSwim::FXWaterSurf() {
    pf::GameObject* s = surfSplash.get();
    if (!s) return;
    const Vec3 p = transform().position();
    s->transform().setPosition({p.x, distY, p.z});
}

// ---- after all frame updates ---------------------------------------------------------------------

void HeroSwim::lateUpdate() {
    pf::GameObject* root = rootB.get();
    // Clips need not pose the root: take last frame's pitch off a bone nobody re-posed.
    if (root && pitchApplied_ && root->transform().localRotation() == pitchLeft_)
        root->transform().setLocalRotation(pitchBase_);
    // Cleared each frame so that one stored pose is restored at most once. Without the restore
    // above, tilts would add up: 20 degrees, then 40, then 60.
    pitchApplied_ = false;

    const HeroMotor* m = hMove.get();
    if (canSwim && isSwimming && !(m && m->Grounded()) && !ragdoll() && !climbing()) DiveRotation();
}

void HeroSwim::DiveRotation() {
    pf::GameObject* c = camera();
    if (!c) return;
    const pf::Transform& t = transform();
    float e = pf::angle(c->transform().forward(), t.up());
    // A level view gives 0 and a view at 120 gives 30; from 150 on the target jumps to a fixed
    // 140. Upward views give negative targets, which never pass the threshold of 5 below.
    e = e < 150 ? e - 90.f : 140.f;
    // Eased even when no tilt is applied. With a dt of 0.02 and a rotationSpeed of 1, it covers 2%
    // of the gap per frame: from 0 towards 30 it reaches 0.6.
    curAngle = pf::lerp(curAngle, e, world().time.dt() * rotationSpeed);
    pf::GameObject* root = rootB.get();
    if (curAngle > 5 && root) {
        pf::Transform& r = root->transform();
        // The rotations before and after the tilt are both kept: lateUpdate compares the bone with
        // the second and, if they are equal, goes back to the first.
        pitchBase_ = r.localRotation();
        r.rotateAround(r.position(), t.right(), curAngle);
        pitchLeft_ = r.localRotation();
        pitchApplied_ = true;
    }
}

// ---- effects -------------------------------------------------------------------------------------

pf::GameObject* HeroSwim::spawn(const std::string& nameFX, const Vec3& pos) {
    pf::Scenes& scenes = world().scenes();
    if (!scenes.hasTemplate(nameFX)) {
        // Each missing template is reported once by name, however often it is requested. Callers
        // must accept the null result.
        if (std::find(reportedFx_.begin(), reportedFx_.end(), nameFX) == reportedFx_.end()) {
            reportedFx_.push_back(nameFX);
            pf::log::warning("HeroSwim on \"" + gameObject().name + "\": no effect template \"" + nameFX +
                             "\"; the effect is not shown");
        }
        return nullptr;
    }
    return scenes.instantiate(nameFX, pos, pf::identity());
}

// The name is taken by value because the coroutine outlives the call, and a reference could dangle
// after the wait. The position is read after the wait, so the effect appears where the hero is by
// then.
pf::Routine HeroSwim::LateFX(std::string nameFX, float time) {
    co_await pf::wait(time);
    spawn(nameFX, transform().position());
}

void HeroSwim::describe(pf::ClassBuilder<HeroSwim>& c) {
    c.field("canSwim", &HeroSwim::canSwim)
        .field("swimSpeed", &HeroSwim::swimSpeed)
        .field("rotationSpeed", &HeroSwim::rotationSpeed)
        .field("waterDrag", &HeroSwim::waterDrag)
        .field("offsetToSurf", &HeroSwim::offsetToSurf)
        .field("isSwimming", &HeroSwim::isSwimming)
        .field("liftVector", &HeroSwim::liftVector);
    c.message("Floating", &HeroSwim::Floating)
        .message("MoveDive", &HeroSwim::MoveDive)
        .message("DiveRotation", &HeroSwim::DiveRotation)
        .message("WaterRagdoll", &HeroSwim::WaterRagdoll)
        .message("FXWaterSurf", &HeroSwim::FXWaterSurf);
    // After the motor (default rank 0), whose drag would otherwise overwrite the water's.
    c.executionRank(1);
}

}  // namespace hero
