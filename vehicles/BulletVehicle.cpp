// The vehicle model on the physics library's raycast vehicle, run as an action inside every
// physics step of the world the chassis lives in.
#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <memory>

#include "platform/Physics.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "vehicles/VehicleSim.h"

namespace vehicles {

namespace {

btVector3 bt(const pf::Vec3& v) { return {v.x, v.y, v.z}; }

// Casts for the ground with the engine's own ray queries (exact for every shape, triggers left
// out), skipping the car itself. Static ground stands for one fixed body of no motion.
class GroundRays : public btVehicleRaycaster {
public:
    GroundRays(pf::Physics& physics, pf::Rigidbody& chassis) : physics_(physics), chassis_(&chassis) {
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, nullptr);
        fixed_ = std::make_unique<btRigidBody>(ci);
    }

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        const pf::Vec3 a{from.x(), from.y(), from.z()}, b{to.x(), to.y(), to.z()};
        const float length = pf::distance(a, b);
        if (!(length > 0)) return nullptr;
        for (const pf::RaycastHit& hit : physics_.raycastAll(a, (b - a) / length, length)) {
            pf::Rigidbody* body = hit.rigidbody.get();
            if (body && body == chassis_.get()) continue;
            result.m_hitPointInWorld = bt(hit.point);
            result.m_hitNormalInWorld = bt(hit.normal);
            result.m_distFraction = hit.distance / length;
            btRigidBody* ground = body ? body->bulletBody() : nullptr;
            return ground ? ground : fixed_.get();
        }
        return nullptr;
    }

private:
    pf::Physics& physics_;
    pf::Ref<pf::Rigidbody> chassis_;
    std::unique_ptr<btRigidBody> fixed_;
};

// Wheels are mounted in the chassis object's axes; the library keeps bodies at their centre of
// mass, which the car may move, so the mounts follow it before every step.
class Vehicle : public btRaycastVehicle {
public:
    Vehicle(const btVehicleTuning& t, btRigidBody* body, btVehicleRaycaster* rays, pf::Rigidbody& owner,
            std::vector<WheelMount> mounts)
        : btRaycastVehicle(t, body, rays), owner_(&owner), mounts_(std::move(mounts)) {}

    void updateAction(btCollisionWorld* world, btScalar step) override {
        pf::Rigidbody* owner = owner_.get();
        if (!owner || !getRigidBody()->isInWorld()) return;
        const pf::Vec3 com = owner->centerOfMass();
        for (size_t i = 0; i < mounts_.size(); ++i) m_wheelInfo[int(i)].m_chassisConnectionPointCS = bt(mounts_[i].position - com);
        getRigidBody()->activate(true);
        btRaycastVehicle::updateAction(world, step);
    }

private:
    pf::Ref<pf::Rigidbody> owner_;
    std::vector<WheelMount> mounts_;
};

class RaycastModel : public VehicleModel {
public:
    RaycastModel(pf::Rigidbody& chassis, const std::vector<WheelMount>& wheels)
        : time_(chassis.world().time),
          world_(chassis.world().physics().bulletWorld()),
          rays_(chassis.world().physics(), chassis),
          vehicle_(btRaycastVehicle::btVehicleTuning(), chassis.bulletBody(), &rays_, chassis, wheels),
          mounts_(wheels) {
        // Right, up and forward are x, y and z, as everywhere in the engine.
        vehicle_.setCoordinateSystem(0, 1, 2);
        for (const WheelMount& m : wheels) {
            btRaycastVehicle::btVehicleTuning t;
            t.m_suspensionStiffness = m.stiffness;
            t.m_suspensionCompression = m.compressionDamping;
            t.m_suspensionDamping = m.reboundDamping;
            t.m_maxSuspensionTravelCm = m.travel * 100;
            t.m_frictionSlip = m.grip;
            // Enough to carry the whole car on one wheel over a bump.
            t.m_maxSuspensionForce = 1 / std::max(chassis.bulletBody()->getInvMass(), btScalar(1e-4)) * 9.81f * 4;
            btWheelInfo& w = vehicle_.addWheel(bt(m.position - chassis.centerOfMass()), {0, -1, 0}, {-1, 0, 0},
                                               m.restLength, m.radius, t, m.position.z > 0);
            w.m_rollInfluence = m.rollInfluence;
        }
        world_.addAction(&vehicle_);
    }
    ~RaycastModel() override { world_.removeAction(&vehicle_); }

    size_t wheelCount() const override { return mounts_.size(); }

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
        if (i >= mounts_.size()) return c;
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
    btDynamicsWorld& world_;
    GroundRays rays_;
    Vehicle vehicle_;
    std::vector<WheelMount> mounts_;
};

}  // namespace

std::unique_ptr<VehicleModel> makeRaycastVehicle(pf::Rigidbody& chassis, const std::vector<WheelMount>& wheels) {
    if (!chassis.bulletBody()) return nullptr;
    return std::make_unique<RaycastModel>(chassis, wheels);
}

}  // namespace vehicles
