#pragma once
// Floating and swimming in water volumes: trigger colliders on objects named "WaterTrigger",
// whose bounding-box top is the water surface. Inside, the hero has no gravity and no motor;
// lift forces hold it at a fixed depth, the movement axes swim it along its facing, a steep
// downward look dives, and the body pitches to match. A ragdoll in water floats and tumbles.
//
// Volumes may overlap: the hero keeps every volume it is in, floats at the highest top among
// them, and stops swimming only when it has left them all.
//
// Runs after the motor in every phase, so that the water drag set here is the one the
// physics step uses, whatever order the components were created in.
#include <string>
#include <vector>

#include "hero/HeroTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
class Rigidbody;
class Collider;
}  // namespace pf

namespace hero {

class HeroMotor;
class HeroPhysic;
class HeroCamera;
class HeroClimb;

class HeroSwim : public pf::Component {
public:
    bool canSwim = true;
    float swimSpeed = 2.5f;
    float rotationSpeed = 1;
    float waterDrag = 1.4f;
    float offsetToSurf = 1.6f;
    bool isSwimming = false;
    pf::Vec3 liftVector{0, 2, 0};
    SwimDelegate doSwimDel;

    // Name of the objects whose trigger colliders are water volumes.
    static constexpr const char* waterTriggerName = "WaterTrigger";
    static constexpr const char* surfEffect = "FX_WaterSurf";
    static constexpr const char* splashEffect = "FX_Splash";

    void start() override;
    void fixedUpdate() override;
    void lateUpdate() override;
    void onTriggerEnter(pf::Collider& other) override;
    void onTriggerExit(pf::Collider& other) override;

    void Floating();
    void MoveDive();
    void DiveRotation();
    void WaterRagdoll();
    void FXWaterSurf();

    // Read-only views of the private state, for tools and tests.
    float surfaceHeight() const { return distY; }
    const pf::Vec3& diveVector() const { return diveVec; }
    float currentAngle() const { return curAngle; }
    pf::GameObject* surfaceRings() const { return surfSplash.get(); }
    pf::GameObject* rootBone() const { return rootB.get(); }
    // Water volumes the hero is in now.
    size_t volumeCount() const { return volumes_.size(); }

    static void describe(pf::ClassBuilder<HeroSwim>& c);

private:
    pf::Routine LateFX(std::string nameFX, float time);
    pf::GameObject* spawn(const std::string& nameFX, const pf::Vec3& pos);
    void enterWater(pf::Collider& volume);
    void leaveWater();
    // Drops volumes that were destroyed or switched off without an exit, and takes the
    // highest top of the rest; leaves the water when none is left.
    void refreshVolumes();
    pf::GameObject* camera();
    bool climbing() const;
    bool ragdoll() const;
    // The motor stays off in water: leaving a climb or a ragdoll hands it control back.
    void holdMotor(std::string s);

    struct Volume {
        pf::Ref<pf::Collider> collider;
        int contacts = 0;  // the hero's colliders touching it
    };

    pf::Ref<pf::GameObject> hero;
    pf::Ref<pf::Rigidbody> rb;
    pf::Ref<pf::GameObject> cam;
    pf::Ref<HeroMotor> hMove;
    pf::Ref<HeroPhysic> hPhys;
    pf::Ref<HeroCamera> hCam;
    pf::Ref<HeroClimb> hClimb;
    float distY = 0;
    pf::Vec3 diveVec{0, 0, 0};
    float curAngle = 0;
    std::vector<pf::Ref<pf::GameObject>> bones;
    pf::Ref<pf::GameObject> rootB;
    pf::Ref<pf::GameObject> surfSplash;

    std::vector<Volume> volumes_;
    // The dive pitch put on the root bone last frame, taken off again unless something
    // re-posed the bone since.
    pf::Quat pitchBase_{1, 0, 0, 0};
    pf::Quat pitchLeft_{1, 0, 0, 0};
    bool pitchApplied_ = false;
    std::vector<std::string> reportedFx_;
    bool reportedNoCam_ = false;
    bool reportedNoBody_ = false;
};

}  // namespace hero
