#pragma once
// The hero's collisions: every contact is graded as a soft landing or a hard impact, and a
// strong enough one throws the hero into a ragdoll. The skeleton's bones then become free
// bodies carrying the hero's momentum, the hero object follows the root bone, and once the
// body rests on the ground the hero stands up facing along it and gets its control back.
#include <string>
#include <vector>

#include "hero/HeroTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
class Rigidbody;
struct Collision;
}  // namespace pf

namespace hero {

class HeroAnim;
class HeroMotor;
class HeroClimb;
class HeroSwim;

class HeroPhysic : public pf::Component {
public:
    bool useRagdoll = true;
    float startRagdollForce = 10;
    float endRagdollForce = 0.1f;
    float velocityMultip = 1.2f;
    // Request: start the ragdoll next frame; true while it is being started. Named "start" in
    // scene files (the name of the start-up phase is taken in code).
    bool startRequest = false;
    bool end = false;    // request: end the ragdoll next frame; true while it is being ended
    bool isRagdoll = false;
    float hardSoftLandFactor = 2;
    float standUpMotionLength = 0.7f;
    PhysDelegate doPhysDel;

    // Effect shown at impacts and when the hero gets up.
    static constexpr const char* dustEffect = "FX_Dust";

    void start() override;
    void update() override;
    void onCollisionEnter(const pf::Collision& c) override;

    void StartRagdoll();
    void EndRagdoll();
    void RecenterHero();
    void MainRotation(float f);
    void SpawnFX(const std::string& nameFX, const pf::Collision& c);

    // Read-only views for tools and tests.
    pf::GameObject* root() const { return rootBone.get(); }
    const std::vector<pf::Ref<pf::GameObject>>& ragdollBones() const { return ragdoll_; }
    // Counts ragdolls; a stand-up only ends the ragdoll it was started for.
    unsigned ragdollSerial() const { return serial_; }

    static void describe(pf::ClassBuilder<HeroPhysic>& c);

private:
    pf::Routine StandUp(float sec);
    pf::Routine LateFX(std::string nameFX, float time);
    pf::GameObject* spawn(const std::string& nameFX, const pf::Vec3& pos, const pf::Quat& rot);
    void configureBones(bool ragdoll, const pf::Vec3& velocity);
    bool ragdollUsable();

    struct BonePose {
        pf::Vec3 position{0, 0, 0};
        pf::Quat rotation{1, 0, 0, 0};
    };

    pf::Ref<pf::Rigidbody> rb;
    std::vector<pf::Ref<pf::GameObject>> bones;    // the whole hierarchy, the hero included
    std::vector<pf::Ref<pf::GameObject>> ragdoll_;  // bones with a collider and a body
    std::vector<BonePose> restPose_;                // their local poses in the animated set-up
    pf::Ref<pf::GameObject> hero;
    pf::Ref<pf::GameObject> rootBone;
    pf::Ref<HeroAnim> hMotion;
    pf::Ref<HeroMotor> hMove;
    pf::Ref<HeroClimb> hClimb;
    pf::Ref<HeroSwim> hSwim;
    unsigned serial_ = 0;
    bool reportedNoRoot_ = false;
    std::vector<std::string> reportedFx_;
};

}  // namespace hero
