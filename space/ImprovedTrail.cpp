/*
 * Builds a ribbon mesh every frame from points ordered oldest to newest, the last being a head
 * that rides on the object. start makes the carrier, the mesh and two seed points. lateUpdate then
 * moves the head, fixing it in place and adding another when due, ages the points behind it,
 * refreshes colour, drift and cross vectors, and writes the strip. Three points are the least that
 * draw; with two the mesh is emptied and the trail waits for the next movement.
 */
#include "space/ImprovedTrail.h"

#include <cmath>

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/World.h"

namespace space {

using pf::Vec3;

namespace {
constexpr float kMinMove = 0.001f;  // metres the object must move for the head to follow

// The engine's normalise (short vectors give zero), inline for the per-point loop.
inline Vec3 unit(const Vec3& v) {
    const float len = glm::length(v);
    return len > pf::kEpsilon ? v / len : Vec3(0, 0, 0);
}
}

pf::Color ImprovedTrail::gradientColor(const std::vector<pf::Color>& colors, float life) {
    if (colors.empty()) return pf::Color::white();
    // Life 1 gives index 0 and life 0 the last index. With three colours and life 0.25, s is 1.5,
    // halfway between the second and third.
    const float s = (1 - pf::clamp01(life)) * float(colors.size() - 1);
    const size_t i = size_t(s);
    // Life 0, or a list of one colour, lands on the last entry, which has no successor to blend
    // with.
    if (i + 1 >= colors.size()) return colors[i];
    return pf::lerp(colors[i], colors[i + 1], s - float(i));
}

void ImprovedTrail::start() {
    pf::World& w = world();
    mTrans = &transform();
    pf::GameObject* child = w.createObject("ImprovedTrail for " + gameObject().name);
    mChild = child;
    mFilter = child->addComponent<pf::MeshFilter>();
    mRen = child->addComponent<pf::MeshRenderer>();
    camera();
    mMesh = std::make_shared<pf::Mesh>();
    mMesh->name = gameObject().name + " (ImprovedTrail)";
    mFilter->setMesh(mMesh);
    if (material) mRen->setSharedMaterial(material);

    const float now = float(w.time.time);
    // lateUpdate needs a fixed point and a head to measure between, so two transparent seeds are
    // placed at the object.
    for (int i = 0; i < 2; ++i) {
        Point& p = addPoint(now);
        p.pos = mTrans->position();
        p.dir = mTrans->forward();
        p.cross = mTrans->right();
        p.alpha = 0;
    }
}

void ImprovedTrail::onEnable() {
    if (pf::GameObject* c = mChild.get()) c->setActive(true);
}

void ImprovedTrail::onDisable() {
    if (pf::GameObject* c = mChild.get()) c->setActive(false);
}

void ImprovedTrail::onDestroy() {
    // The whole carrier goes with the trail, not only its renderer, so no empty object is left.
    if (pf::GameObject* c = mChild.get()) world().destroy(c);
}

pf::GameObject* ImprovedTrail::camera() {
    // Looked up again whenever the held reference is empty, so a new main camera is adopted after
    // the old one goes. The error is logged once per trail, not every frame.
    if (!mCamera)
        if (pf::Camera* main = pf::Camera::main(world())) mCamera = &main->gameObject();
    if (!mCamera && !mReportedCamera) {
        mReportedCamera = true;
        pf::log::error("ImprovedTrail on \"" + gameObject().name +
                       "\": no main camera; camera-facing trails keep their last orientation until there is one");
    }
    return mCamera.get();
}

// The reference returned points into mPoints and holds only until the list next grows or shrinks.
// A recycled point keeps its old position, direction, cross vector, colour and alpha until they
// are overwritten.
ImprovedTrail::Point& ImprovedTrail::addPoint(float now) {
    Point p;
    if (!mUnused.empty()) {
        p = mUnused.back();
        mUnused.pop_back();
    }
    p.creationTime = now;
    p.vel = localVelocity;
    p.life = 1;
    mPoints.push_back(p);
    return mPoints.back();
}

void ImprovedTrail::discardFirst() {
    mUnused.push_back(mPoints.front());
    mPoints.erase(mPoints.begin());
}

// With a maximum length of 1, nothing starts a point up to 0.5 m, a bend or alpha change can
// between 0.5 and 1 m, and beyond 1 m one is always due. The lower half keeps tight turns from
// crowding the list.
bool ImprovedTrail::newPointDue(const Point& a, float length, const Vec3& n) const {
    if (length > maxSegmentLength) return true;
    if (length <= maxSegmentLength * 0.5f) return false;
    return pf::angle(n, a.dir) > maxSegmentAngleVariance || std::abs(alpha - a.alpha) > maxSegmentAlphaVariance;
}

void ImprovedTrail::lateUpdate() {
    if (!mTrans || mPoints.size() < 2) return;
    pf::World& w = world();
    const float now = float(w.time.time);
    const float dt = w.time.dt();

    // 1. The head follows the object; a new point is started when the path has moved, turned
    //    or faded far enough since the last fixed one.
    const Vec3 pos = mTrans->position();
    {
        // The newest fixed point, just before the head; length, turn and fade are all measured
        // from it.
        Point& a = mPoints[mPoints.size() - 2];
        const Vec3 d = pos - a.pos;
        const float length = pf::magnitude(d);
        if (length > kMinMove) {
            const Vec3 n = d / length;
            bool due;
            // Starting from rest: the tail is made transparent and aimed along the move, and a
            // third point is forced so the strip can be drawn at once.
            if (mPoints.size() == 2) {
                a.alpha = 0;
                a.dir = n;
                due = true;
            } else {
                due = newPointDue(a, length, n);
            }
            Point& h = mPoints.back();
            h.pos = pos;
            h.dir = n;
            h.alpha = alpha;
            h.creationTime = now;
            h.life = 1;
            if (due) {
                // addPoint may reallocate mPoints, so a and h must not be used after this call.
                Point& fresh = addPoint(now);  // h stays behind as a fixed point
                fresh.pos = pos;
                fresh.dir = n;
                fresh.alpha = alpha;
            }
        }
    }

    // 2. Ageing, and the faded tail goes.
    if (mPoints.size() >= 3) age(dt);

    // 3. A dead trail draws nothing.
    if (mPoints.size() < 3) {
        clearMesh();
        // mShown keeps a trail that has not drawn yet from destroying its object before it first
        // moves.
        if (destroyWhenInvisible && mShown) w.destroy(&gameObject());
        return;
    }
    mShown = true;
    // Must come before rebuildMesh, which blends each cross vector with that of the next point.
    refresh(now, dt);
    rebuildMesh();
}

void ImprovedTrail::age(float dt) {
    // Life and alpha lose the same amount, so fainter points vanish sooner: with a lifetime of 2
    // s, a point left at alpha 0.4 is gone after 0.8 s.
    const float dl = segmentLifetime > 0 ? dt / segmentLifetime : 1.f;
    // Stops short of the head, which stays at full life until it is left behind as a fixed point.
    for (size_t i = 0; i + 1 < mPoints.size(); ++i) {
        Point& p = mPoints[i];
        p.life -= dl;
        p.alpha -= dl;
        // The clamp to exactly 0 is what the equality test below relies on. A point goes only when
        // its successor has faded too, so a transparent end remains and the visible part tapers
        // off instead of being cut.
        if (p.life < 0 || p.alpha < 0) p.alpha = 0;
    }
    while (mPoints.size() >= 3 && mPoints[0].alpha == 0 && mPoints[1].alpha == 0) discardFirst();
}

void ImprovedTrail::refresh(float now, float dt) {
    // The default normal sums to 0 and so selects camera facing.
    const bool flat = planeNormal.x + planeNormal.y + planeNormal.z == 1.f;
    const bool falloff = velocityFalloffPower != 1.f;
    const pf::Quat rot = mTrans->rotation();
    pf::GameObject* cam = flat ? nullptr : camera();
    const Vec3 camPos = cam ? cam->transform().position() : Vec3(0, 0, 0);
    const size_t last = mPoints.size() - 1;
    for (size_t i = 0; i <= last; ++i) {
        Point& p = mPoints[i];
        p.col = gradientColor(colors, p.life);
        // The head is left out because it has to stay on the object. Drift turns with the object's
        // present rotation, not the one it had when the point was made.
        if (i < last && p.vel != pf::vec::zero) {
            Vec3 v = pf::rotate(rot, p.vel) * dt;
            // With power 2 and a lifetime of 1 s, a point 0.5 s old drifts at 0.5 squared, a
            // quarter of its speed.
            if (falloff && segmentLifetime > 0) {
                // Past its lifetime a point has no drift left (and a negative base has no power).
                const float left = std::max(0.f, 1 - (now - p.creationTime) / segmentLifetime);
                v *= std::pow(left, velocityFalloffPower);
            }
            p.pos += v;
        }
        // The cross vector is perpendicular to the travel and to the plane normal or the line to
        // the camera. Where those two are parallel it comes out zero, and the point adds no width
        // of its own.
        if (flat)
            p.cross = unit(glm::cross(p.dir, planeNormal));
        else if (cam)
            p.cross = unit(glm::cross(p.dir, unit(camPos - p.pos)));
    }
}

void ImprovedTrail::rebuildMesh() {
    pf::Mesh& m = *mMesh;
    const size_t n = mPoints.size();
    m.vertices.resize(2 * n);
    m.uvs.resize(2 * n);
    m.colors.resize(2 * n);
    m.normals.clear();
    // Each gap between points is a quad of two triangles: 4 points make 8 vertices and 18 indices.
    m.triangles.resize(6 * (n - 1));
    for (size_t k = 0; k < n; ++k) {
        const Point& p = mPoints[k];
        const float t = 1 - p.life;
        // A point's direction belongs to the segment leading up to it, so averaging with the next
        // one's cross vector eases the strip round a bend. The head has no next point and uses its
        // own.
        const Vec3 c = k + 1 < n ? (p.cross + mPoints[k + 1].cross) * 0.5f : p.cross;
        const Vec3 half = c * (sizeCurve.evaluate(t) * 0.5f);
        m.vertices[2 * k] = p.pos + half;
        m.vertices[2 * k + 1] = p.pos - half;
        m.uvs[2 * k] = {0, t};
        m.uvs[2 * k + 1] = {1, t};
        pf::Color col = p.col;
        col.a = p.col.a * p.alpha * alphaCurve.evaluate(t);
        m.colors[2 * k] = col;
        m.colors[2 * k + 1] = col;
    }
    uint32_t* tri = m.triangles.data();
    for (uint32_t k = 0; k + 1 < n; ++k, tri += 6) {
        const uint32_t v = 2 * k;
        // Both triangles wind the same way and share the edge from v + 1 to v + 2. For k = 1 they
        // are 2, 4, 3 and 3, 4, 5.
        tri[0] = v, tri[1] = v + 2, tri[2] = v + 1;
        tri[3] = v + 1, tri[4] = v + 2, tri[5] = v + 3;
    }
    m.recalculateBounds();
    m.changed();
}

void ImprovedTrail::clearMesh() {
    // An idle trail comes here every frame; leaving early avoids marking an already empty mesh as
    // changed.
    if (!mMesh || (mMesh->vertices.empty() && mMesh->triangles.empty())) return;
    pf::Mesh& m = *mMesh;
    m.vertices.clear();
    m.uvs.clear();
    m.colors.clear();
    m.normals.clear();
    m.triangles.clear();
    m.recalculateBounds();
    m.changed();
}

void ImprovedTrail::describe(pf::ClassBuilder<ImprovedTrail>& c) {
    c.field("material", &ImprovedTrail::material)
        .field("maxSegmentLength", &ImprovedTrail::maxSegmentLength)
        .field("maxSegmentAngleVariance", &ImprovedTrail::maxSegmentAngleVariance)
        .field("maxSegmentAlphaVariance", &ImprovedTrail::maxSegmentAlphaVariance)
        .field("segmentLifetime", &ImprovedTrail::segmentLifetime)
        .field("alpha", &ImprovedTrail::alpha, pf::UsageConfig | pf::UsageState)
        .field("localVelocity", &ImprovedTrail::localVelocity)
        .field("velocityFalloffPower", &ImprovedTrail::velocityFalloffPower)
        .field("alphaCurve", &ImprovedTrail::alphaCurve)
        .field("sizeCurve", &ImprovedTrail::sizeCurve)
        .field("colors", &ImprovedTrail::colors)
        .field("planeNormal", &ImprovedTrail::planeNormal)
        .field("destroyWhenInvisible", &ImprovedTrail::destroyWhenInvisible);
}

}  // namespace space
