#pragma once
// Places the camera object after every frame in one of three modes: a third-person chase
// camera that swings behind the hero, a free orbit turned by the mouse, and first person at
// the head. The distant modes zoom with the wheel and pull in in front of level geometry.
#include <string>

#include "hero/HeroTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Layers.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
class MotionBlur;
class Camera;
}  // namespace pf

namespace hero {

class HeroMotor;
class HeroClimb;

class HeroCamera : public pf::Component {
public:
    using CameraState = camera::CameraState;

    uint32_t collisionLayers = pf::kAllLayers;
    float heroHeight = 2;
    float heroDistance = 3;
    float minDistance = 2;
    float maxDistance = 10;
    int zoomRate = 200;
    float zoomDampening = 5;
    float xSpeed = 200;
    float ySpeed = 200;
    float rotationDampening = 3;
    float offsetFromWall = 0.1f;
    CameraState camState = CameraState::ThirdPerson;
    pf::Ref<pf::GameObject> cam;
    // Head bone for first person; when empty, the descendant named "head".
    pf::Ref<pf::GameObject> headBone;
    float fpsCamDist = -0.15f;
    // Levels switch this on: a distant camera pulled in close (a wall behind the hero) rises and
    // looks down, so the hero stays in the frame from head to feet.
    bool keepHeroInView = false;

    void start() override;
    void lateUpdate() override;

    void DoClimb(std::string s);
    // Brings the angle once into -360..360 and clamps it.
    static float ClampAngle(float angle, float min, float max);
    void FirstPerson();
    void ThirdPerson();
    void Orbit();
    void SprintEffect();

    // Read-only views of the private state, for tools and tests.
    float yaw() const { return xAngl; }
    float pitch() const { return yAngl; }
    float currentDistance() const { return curDist; }
    float desiredDistance() const { return desDist; }
    float allowedDistance() const { return finalDist; }
    float framingPitch() const { return framePitch_; }
    const std::string& lastChosenState() const { return lastState; }
    static constexpr int minAngleY = -80;
    static constexpr int maxAngleY = 80;

    static void describe(pf::ClassBuilder<HeroCamera>& c);

private:
    void distant(bool orbit);
    bool ready();
    bool grounded() const;
    pf::Camera* camera() const;

    pf::Ref<pf::GameObject> hero;
    float xAngl = 0;
    float yAngl = 0;
    float curDist = 3;
    float desDist = 3;
    float finalDist = 3;
    pf::Ref<HeroMotor> hMove;
    pf::Ref<HeroClimb> hClimb;
    std::string lastState = "ThirdPerson";
    pf::Ref<pf::MotionBlur> mB;
    // The pitch the camera actually uses when keeping the hero in view.
    float framingTarget(float pitch, float distance, float lookHeight) const;
    float framePitch_ = 0;
    bool framing_ = false;
    bool reportedNoCam_ = false;
    bool reportedNoHead_ = false;
};

}  // namespace hero
