#pragma once
// A trail mesh left behind its object: points are started as the path goes far enough, bends
// or fades enough; they age, fade, drift and take a colour from a gradient; the mesh is a strip
// two vertices wide per point, flat across a plane or turned to face the main camera. The mesh
// sits on an unparented object of its own ("ImprovedTrail for <object>"), in world coordinates.
//
//   auto* trail = ship->addComponent<space::ImprovedTrail>();
//   trail->material = rendering.findMaterial("ThrusterTrail");
//   trail->colors = {{1, 0.4f, 0.1f, 0}, {1, 0.9f, 0.6f, 1}};  // oldest .. newest
//   trail->alpha = thrust;  // new points' opacity, each frame
//
// Points are pooled: a trail under way allocates nothing once warmed up.
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Curve.h"
#include "platform/Material.h"
#include "platform/Math.h"
#include "platform/Mesh.h"
#include "platform/Ref.h"

namespace pf {
class MeshFilter;
class MeshRenderer;
}  // namespace pf

namespace space {

class ImprovedTrail : public pf::Component {
public:
    struct Point {
        pf::Vec3 pos{0, 0, 0};
        pf::Vec3 dir{0, 0, 1};    // unit vector of travel
        pf::Vec3 cross{1, 0, 0};  // unit vector across the trail
        pf::Vec3 vel{0, 0, 0};    // drift, in the object's local axes, per second
        pf::Color col{1, 1, 1, 1};
        float life = 1;  // 1 at birth, falling to 0 and below
        float alpha = 0;
        float creationTime = 0;
    };

    pf::MaterialPtr material;
    float maxSegmentLength = 1;           // metres before a new point at the latest
    float maxSegmentAngleVariance = 10;   // degrees of turn that start a point past half a segment
    float maxSegmentAlphaVariance = 0.1f; // change of alpha that starts a point past half a segment
    float segmentLifetime = 1;            // seconds to fade; 0 or less fades in one frame
    float alpha = 1;                      // opacity of new points
    pf::Vec3 localVelocity{0, 0, 0};      // drift of points, local axes, per second
    float velocityFalloffPower = 1;       // exponent of the drift's decay over a point's life
    pf::AnimationCurve alphaCurve = pf::AnimationCurve::linear(0, 1, 1, 0);  // opacity over age
    pf::AnimationCurve sizeCurve = pf::AnimationCurve::constant(0, 1, 1);    // width over age
    std::vector<pf::Color> colors;        // gradient over life: first entry for the newest
    pf::Vec3 planeNormal{0, 0, 0};        // components summing to exactly 1: flat across it
    bool destroyWhenInvisible = false;    // remove the object once the trail has died out

    pf::Ref<pf::GameObject> mChild;  // carries the mesh
    pf::Transform* mTrans = nullptr;
    pf::Ref<pf::GameObject> mCamera;  // the main camera's object
    pf::MeshPtr mMesh;
    pf::Ref<pf::MeshFilter> mFilter;
    pf::Ref<pf::MeshRenderer> mRen;
    std::vector<Point> mPoints;  // oldest first; the last follows the object
    std::vector<Point> mUnused;  // recycled

    // The gradient colour for a life value: white without colours.
    static pf::Color gradientColor(const std::vector<pf::Color>& colors, float life);

    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void lateUpdate() override;

    static void describe(pf::ClassBuilder<ImprovedTrail>& c);

private:
    Point& addPoint(float now);
    void discardFirst();
    bool newPointDue(const Point& a, float length, const pf::Vec3& n) const;
    void age(float dt);
    void refresh(float now, float dt);
    void rebuildMesh();
    void clearMesh();
    pf::GameObject* camera();

    bool mShown = false;         // has had a visible strip; only then can it die out
    bool mReportedCamera = false;
};

}  // namespace space
