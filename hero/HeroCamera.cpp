/*
 * Picks one of three camera modes from the number keys and writes the camera object's rotation and
 * position once per frame. start() seeds the yaw, pitch and zoom distances that the modes then
 * carry from frame to frame. Third person and orbit share distant(), which turns the wheel into a
 * wished distance, shortens it in front of walls and can tilt the view to keep the hero framed.
 * Climb events override the mode through DoClimb(), while lastState remembers which one to
 * restore.
 */
#include "hero/HeroCamera.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "hero/HeroClimb.h"
#include "hero/HeroMotor.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/ScreenEffects.h"
#include "platform/World.h"

namespace hero {

using pf::Key;
using pf::Vec3;

void HeroCamera::start() {
    hero = &gameObject();
    hMove = getComponent<HeroMotor>();
    hClimb = getComponent<HeroClimb>();
    if (pf::GameObject* c = cam.get()) {
        const Vec3 e = c->transform().eulerAngles();
        xAngl = e.y;
        // Euler angles read back in 0..360; a pitch of 350 means looking up by 10.
        yAngl = pf::wrapAngle180(e.x);
    }
    // Equal distances let the camera start at rest instead of easing in from the defaults.
    curDist = desDist = finalDist = heroDistance;
    if (HeroClimb* hc = hClimb.get()) hc->doClimbDel.subscribe(this, &HeroCamera::DoClimb);
    if (pf::GameObject* c = cam.get()) {
        if (pf::Camera* camera = c->getComponent<pf::Camera>()) camera->nearClipPlane = 0.01f;
        mB = c->getComponent<pf::MotionBlur>();
        if (pf::MotionBlur* blur = mB.get()) blur->setEnabled(false);
    }
    world().input().setCursorVisible(false);
    if (!headBone) {
        std::vector<pf::GameObject*> all;
        transform().descendants(all, true);
        for (pf::GameObject* o : all)
            if (o->name == "head") headBone = o;  // the last one in hierarchy order wins
    }
    ready();
}

bool HeroCamera::ready() {
    if (cam) return true;
    if (!reportedNoCam_) {
        reportedNoCam_ = true;
        pf::log::error("HeroCamera on \"" + gameObject().name + "\": no camera object set; the camera is not placed");
    }
    return false;
}

bool HeroCamera::grounded() const {
    HeroMotor* m = hMove.get();
    return m && m->Grounded();
}

pf::Camera* HeroCamera::camera() const {
    pf::GameObject* c = cam.get();
    return c ? c->getComponent<pf::Camera>() : nullptr;
}

// A climb forces third person but leaves lastState alone, so a player who grabs a ledge in orbit
// gets orbit back when "None" arrives.
void HeroCamera::DoClimb(std::string s) {
    if (s != "None") {
        if (camState == CameraState::FirstPerson || camState == CameraState::Orbit) camState = CameraState::ThirdPerson;
        return;
    }
    if (std::optional<CameraState> back = pf::enumFromName<CameraState>(lastState)) camState = *back;
}

// Only one turn is taken off: with limits of -80 and 80, 370 becomes 10, while 800 becomes 440 and
// ends at 80.
float HeroCamera::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return std::clamp(angle, min, max);
}

void HeroCamera::lateUpdate() {
    if (!ready()) return;
    pf::Input& in = world().input();
    auto setFov = [this](float fov) {
        if (pf::Camera* c = camera()) c->fieldOfView = fov;
    };
    // The key branches also run the new mode, so the switch shows in the same frame.
    if (in.getKeyDown(Key::Alpha1)) {
        lastState = "FirstPerson";
        setFov(80);
        camState = CameraState::FirstPerson;
        FirstPerson();
    } else if (in.getKeyDown(Key::Alpha2)) {
        lastState = "Orbit";
        setFov(70);
        camState = CameraState::Orbit;
        Orbit();
    } else if (in.getKeyDown(Key::Alpha3)) {
        lastState = "ThirdPerson";
        setFov(70);
        camState = CameraState::ThirdPerson;
        ThirdPerson();
    } else {
        switch (camState) {
            case CameraState::FirstPerson: FirstPerson(); break;
            case CameraState::ThirdPerson: ThirdPerson(); break;
            case CameraState::Orbit: Orbit(); break;
        }
    }
}

void HeroCamera::ThirdPerson() { distant(false); }
void HeroCamera::Orbit() { distant(true); }

void HeroCamera::distant(bool orbit) {
    pf::GameObject* c = cam.get();
    if (!c) return;
    pf::Input& in = world().input();
    const float dt = world().time.dt();
    const pf::Transform& h = transform();
    pf::Transform& ct = c->transform();

    // Zoom steps grow with distance: at 3, an axis of 0.1 and dt 0.02 take off 0.1 * 0.02 * 200 *
    // 3 = 1.2, and the clamp lifts the resulting 1.8 to 2. The absolute value keeps the wheel's
    // direction when first person has left a negative distance here.
    desDist -= in.getAxis("Mouse ScrollWheel") * dt * float(zoomRate) * std::abs(desDist);
    desDist = std::clamp(desDist, minDistance, maxDistance);
    finalDist = desDist;

    if (orbit)
        xAngl += in.getAxis("Mouse X") * xSpeed * 0.02f;
    else
        xAngl = pf::lerpAngle(ct.eulerAngles().y, h.eulerAngles().y, rotationDampening * dt);
    yAngl = ClampAngle(yAngl, float(minAngleY), float(maxAngleY));

    const pf::Quat r = pf::euler(yAngl, xAngl, 0);
    // o points down and is subtracted, so it lifts the look point above heroPos: for a height of
    // 2, by 1.33 in orbit and 1.67 in third person.
    const Vec3 o{0, heroHeight / (orbit ? -1.5f : -1.2f), 0};
    const Vec3 heroPos = h.position();
    const Vec3 wanted = heroPos - (pf::rotate(r, pf::vec::forward) * desDist + o);

    const Vec3 from{heroPos.x, heroPos.y + heroHeight, heroPos.z};
    // The line covers the whole wished distance, not just curDist. A hit 2 m from its start gives
    // 1.9, which may be less than minDistance because only the wish is clamped.
    if (auto hit = world().physics().linecast(from, wanted, collisionLayers)) {
        finalDist = pf::distance(from, hit->point) - offsetFromWall;
        if (curDist < finalDist)
            curDist = pf::lerp(curDist, finalDist, dt * zoomDampening);
        else
            curDist = finalDist;  // jump in front of the wall at once
    } else {
        curDist = pf::lerp(curDist, finalDist, dt * zoomDampening);
    }
    pf::Quat view = r;
    if (keepHeroInView) {
        // Up at once when the frame would cut the hero, back down as gently as the zoom.
        const float target = framingTarget(yAngl, curDist, -o.y);
        // The first framed frame takes the target directly, as there is no earlier framed pitch to
        // ease from.
        if (!framing_ || target > framePitch_) framePitch_ = target;
        else framePitch_ = pf::lerp(framePitch_, target, dt * zoomDampening);
        framing_ = true;
        view = pf::euler(framePitch_, xAngl, 0);
    }
    // Computed from the view actually used, so a tilt swings the camera around the look point
    // instead of turning it on the spot. yAngl stays the player's own pitch.
    const Vec3 p = heroPos - (pf::rotate(view, pf::vec::forward) * curDist + o);

    // The view is already built, so mouse pitch shows from the next frame on, after the clamp
    // above has limited it.
    if (!in.getKey(Key::LeftShift)) yAngl += in.getAxis("Mouse Y") * ySpeed * -0.02f;
    if (!orbit && mB && grounded()) SprintEffect();
    ct.setRotation(view);
    ct.setPosition(p);
}

// Compares the angles to feet and head with half the field of view less the margin, 31 degrees for
// a field of 70. At distance 2, pitch 0 and look height 1.67 the feet lie 39.8 degrees below the
// view axis; the loop stops at pitch 21, where they lie 30.9 below.
float HeroCamera::framingTarget(float pitch, float distance, float lookHeight) const {
    constexpr float kMargin = 4;     // degrees kept between the feet and the frame's edge
    constexpr float kHeadroom = 0.25f;  // the top of the head above the look point (m)
    const pf::Camera* c = camera();
    const float half = (c ? c->fieldOfView : 60.f) * 0.5f - kMargin;
    if (distance <= 0.05f || half <= 1) return pitch;
    auto feetBelowView = [&](float p) {
        // The camera is distance * sin(a) above the look point and the feet are lookHeight below
        // it; taking off the pitch measures from the view axis instead of the horizon.
        const float a = p * pf::kDeg2Rad;
        return std::atan2(distance * std::sin(a) + lookHeight, distance * std::cos(a)) * pf::kRad2Deg - p;
    };
    auto headAboveView = [&](float p) {
        const float a = p * pf::kDeg2Rad;
        return p - std::atan2(distance * std::sin(a) - kHeadroom, distance * std::cos(a)) * pf::kRad2Deg;
    };
    // Raise the pitch a degree at a time until the feet fit, as long as the head still does.
    float p = pitch;
    while (p < float(maxAngleY) && feetBelowView(p) > half && headAboveView(p + 1) <= half) p += 1;
    return p;
}

void HeroCamera::FirstPerson() {
    pf::GameObject* c = cam.get();
    if (!c) return;
    pf::GameObject* headObj = headBone.get();
    if (!headObj) {
        if (!reportedNoHead_) {
            reportedNoHead_ = true;
            pf::log::error("HeroCamera on \"" + gameObject().name +
                           "\": no head bone; the first-person camera is not placed");
        }
        return;
    }
    pf::Input& in = world().input();
    pf::Transform& ct = c->transform();
    xAngl = transform().eulerAngles().y;
    yAngl = ClampAngle(yAngl, float(minAngleY) / 1.5f, float(maxAngleY) / 1.1f);
    // A negative value puts the camera ahead of the head. It also overwrites the shared wish, so a
    // distant mode entered next starts from minDistance after its clamp.
    desDist = fpsCamDist;
    const pf::Quat r = pf::euler(yAngl, xAngl, 0);
    // The camera's axes from before this frame's turn.
    const Vec3 p = headObj->transform().position() - ct.forward() * desDist - (ct.up() * -heroHeight) / 4.f;
    yAngl += in.getAxis("Mouse Y") * ySpeed * -0.02f;
    if (mB && grounded()) SprintEffect();
    ct.setRotation(r);
    ct.setPosition(p);
}

// Both callers check the ground first, so the blur holds its strength in the air. At 0.5 per
// second it takes 1.4 seconds from 0 to 0.7.
void HeroCamera::SprintEffect() {
    pf::MotionBlur* blur = mB.get();
    if (!blur) return;
    const float dt = world().time.dt();
    if (world().input().getKey(Key::LeftShift)) {
        blur->setEnabled(true);
        if (blur->blurAmount < 0.7f) blur->blurAmount += dt * 0.5f;
    } else {
        if (blur->blurAmount > 0) blur->blurAmount -= dt * 0.5f;
        if (blur->blurAmount <= 0) blur->setEnabled(false);
    }
}

void HeroCamera::describe(pf::ClassBuilder<HeroCamera>& c) {
    c.field("collisionLayers", &HeroCamera::collisionLayers)
        .field("heroHeight", &HeroCamera::heroHeight)
        .field("heroDistance", &HeroCamera::heroDistance)
        .field("minDistance", &HeroCamera::minDistance)
        .field("maxDistance", &HeroCamera::maxDistance)
        .field("zoomRate", &HeroCamera::zoomRate)
        .field("zoomDampening", &HeroCamera::zoomDampening)
        .field("xSpeed", &HeroCamera::xSpeed)
        .field("ySpeed", &HeroCamera::ySpeed)
        .field("rotationDampening", &HeroCamera::rotationDampening)
        .field("offsetFromWall", &HeroCamera::offsetFromWall)
        .field("camState", &HeroCamera::camState)
        .field("cam", &HeroCamera::cam)
        .field("headBone", &HeroCamera::headBone)
        .field("fpsCamDist", &HeroCamera::fpsCamDist)
        .field("keepHeroInView", &HeroCamera::keepHeroInView);
    c.message("DoClimb", &HeroCamera::DoClimb);
}

}  // namespace hero
