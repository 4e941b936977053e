// The vehicle model on the physics library's raycast vehicle, run through the physics layer's
// per-step action hook of the world the chassis lives in.
#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <memory>

#include "platform/Component.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "vehicles/VehicleSim.h"

namespace vehicles {

namespace {

btVector3 bt(const pf::Vec3& v) { return {v.x, v.y, v.z}; }

// The library's raycast vehicle as a physics action owned by the drivetrain: it runs inside
// each step while the drivetrain is enabled and the chassis simulated, and physics drops it
// when either goes. Wheel rays come from the physics layer (solid colliders only, the car's own
// left out). Wheels are mounted in the chassis object's axes; the library keeps bodies at their
// centre of mass, which the car may move, so the mounts follow it before every step.
class RaycastModel : public VehicleModel {
public:
    RaycastModel(pf::Component& owner, pf::Rigidbody& chassis, const std::vector<WheelMount>& wheels)
        : time_(chassis.world().time),
          physics_(chassis.world().physics()),
          chassis_(&chassis),
          rays_(physics_.makeVehicleRaycaster(pf::kDefaultRaycastLayers, &chassis)),
          vehicle_(btRaycastVehicle::btVehicleTuning(), chassis.bulletBody(), rays_.get()),
          mounts_(wheels) {
        // Right, up and forward are x, y and z, as everywhere in the engine.
        vehicle_.setCoordinateSystem(0, 1, 2);
        com_ = chassis.centerOfMass();
        for (const WheelMount& m : wheels) {
            btRaycastVehicle::btVehicleTuning t;
            t.m_suspensionStiffness = m.stiffness;
            t.m_suspensionCompression = m.compressionDamping;
            t.m_suspensionDamping = m.reboundDamping;
            t.m_maxSuspensionTravelCm = m.travel * 100;
            t.m_frictionSlip = m.grip;
            // Enough to carry the whole car on one wheel over a bump.
            t.m_maxSuspensionForce = 1 / std::max(chassis.bulletBody()->getInvMass(), btScalar(1e-4)) * 9.81f * 4;
            btWheelInfo& w = vehicle_.addWheel(bt(m.position - com_), {0, -1, 0}, {-1, 0, 0}, m.restLength,
                                               m.radius, t, m.position.z > 0);
            w.m_rollInfluence = m.rollInfluence;
        }
        physics_.addAction(vehicle_, owner, &chassis);
    }
    // The drivetrain owns this model, so physics has usually dropped the action already.
    ~RaycastModel() override { physics_.removeAction(vehicle_); }

    size_t wheelCount() const override { return mounts_.size(); }

    bool running() const override { return chassis_.get() && physics_.hasAction(vehicle_); }

    void beginStep() override {
        pf::Rigidbody* chassis = chassis_.get();
        if (!chassis) return;
        const pf::Vec3 com = chassis->centerOfMass();
        if (com == com_) return;
        com_ = com;
        for (size_t i = 0; i < mounts_.size(); ++i)
            vehicle_.getWheelInfo(int(i)).m_chassisConnectionPointCS = bt(mounts_[i].position - com);
    }

    void drive(size_t i, const WheelDrive& d) override {
        if (i >= mounts_.size()) return;
        const int w = int(i);
        vehicle_.applyEngineForce(d.force, w);
        // The library brakes by a largest rolling impulse per step.
        vehicle_.setBrake(d.brake * btScalar(time_.fixedDeltaTime), w);
        vehicle_.setSteeringValue(d.steer * pf::kDeg2Rad, w);
        vehicle_.getWheelInfo(w).m_frictionSlip = mounts_[i].grip * std::max(0.f, d.gripScale);
    }

    WheelContact contact(size_t i) const override {
        WheelContact c;
        // Without its chassis the library's vehicle points at a freed body.
        if (i >= mounts_.size() || !chassis_.get()) return c;
        const btWheelInfo& w = vehicle_.getWheelInfo(int(i));
        c.grounded = w.m_raycastInfo.m_isInContact;
        c.skid = c.grounded ? float(w.m_skidInfo) : 1.f;
        c.suspensionLength = float(w.m_raycastInfo.m_suspensionLength);
        c.load = c.grounded ? float(w.m_wheelsSuspensionForce) : 0.f;
        if (c.grounded) {
            const btRigidBody& body = *vehicle_.getRigidBody();
            const btVector3 v = body.getVelocityInLocalPoint(w.m_raycastInfo.m_contactPointWS - body.getCenterOfMassPosition());
            // Heading and axle as the wheel stands, steering included, flat on the ground.
            const btVector3 up = w.m_raycastInfo.m_contactNormalWS;
            const btVector3 right = w.m_worldTransform.getBasis().getColumn(0);
            const btVector3 heading = right.cross(up).normalized();
            c.forwardSpeed = float(v.dot(heading));
            c.sideSpeed = float(v.dot(up.cross(heading).normalized()));
        }
        return c;
    }

private:
    const pf::Time& time_;
    pf::Physics& physics_;
    pf::Ref<pf::Rigidbody> chassis_;
    std::unique_ptr<btVehicleRaycaster> rays_;
    btRaycastVehicle vehicle_;
    std::vector<WheelMount> mounts_;
    pf::Vec3 com_{0, 0, 0};  // the centre of mass the mounts were last set for
};

}  // namespace

std::unique_ptr<VehicleModel> makeRaycastVehicle(pf::Component& owner, pf::Rigidbody& chassis,
                                                 const std::vector<WheelMount>& wheels) {
    if (!chassis.bulletBody()) return nullptr;
    return std::make_unique<RaycastModel>(owner, chassis, wheels);
}

}  // namespace vehicles
