/*
 * Sweeps a cross-section along a smooth curve through a chain of nodes and keeps the result in a
 * mesh that other components share. start() calls rebuild(), which turns the nodes' positions and
 * up axes into this object's local space, hands them to loftMesh() and moves the result into
 * mesh_. loftMesh() works from its arguments alone and does not touch the scene. The chain queries
 * call nodeList() afresh, so they see a changed chain at once, while the mesh waits for the next
 * rebuild().
 */
#include "platform/SplineMesh.h"

#include <algorithm>
#include <cmath>

#include "platform/Collider.h"
#include "platform/MeshRenderer.h"
#include "platform/Object.h"

namespace pf {

namespace {

// Bounds on what a settings block may ask for, so a typo cannot ask for millions of vertices.
constexpr size_t kMaxNodes = 4096;
constexpr size_t kMaxShapePoints = 256;

// Runs from p1 at t = 0 to p2 at t = 1, with p0 and p3 only shaping the bend, so neighbouring
// spans meet exactly at their shared node.
Vec3 catmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.f * p1) + (p2 - p0) * t + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * t2 +
                   (3.f * p1 - p0 - 3.f * p2 + p3) * t3);
}

// The derivative of catmullRom() by t. At t = 0 it is half of p2 - p0, which is also the slope the
// previous span ends with, so the path has no kink at a node.
Vec3 catmullRomTangent(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
    const float t2 = t * t;
    return 0.5f * ((p2 - p0) + 2.f * (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * t + 3.f * (3.f * p1 - p0 - 3.f * p2 + p3) * t2);
}

}  // namespace

Mesh loftMesh(const std::vector<Vec3>& inPoints, const std::vector<Vec3>& inUps, const LoftSettings& s) {
    Mesh m;
    m.name = "Loft";
    const size_t n = std::min(inPoints.size(), kMaxNodes);
    const size_t w = std::min(s.shape.size(), kMaxShapePoints);
    if (n < 2 || w < 2) return m;
    const int steps = std::clamp(s.segmentsPerSpan, 1, SplineMesh::kMaxSegmentsPerSpan);
    // Two nodes cannot form a loop, so they are lofted as an open chain; rightNeighbour() applies
    // the same limit.
    const bool closed = s.closed && n > 2;
    auto point = [&](long i) {
        // Adding n before the second % keeps the index from going negative: with 4 nodes, -1
        // becomes 3.
        if (closed) return inPoints[size_t((i % long(n) + long(n)) % long(n))];
        // Past the ends the chain runs straight on.
        if (i < 0) return 2.f * inPoints[0] - inPoints[1];
        if (i >= long(n)) return 2.f * inPoints[n - 1] - inPoints[n - 2];
        return inPoints[size_t(i)];
    };
    auto upAt = [&](size_t i) { return i < inUps.size() ? inUps[i] : vec::up; };

    // Across the section: its length so far, for u.
    std::vector<float> across(w, 0.f);
    for (size_t j = 1; j < w; ++j) across[j] = across[j - 1] + glm::length(s.shape[j] - s.shape[j - 1]);
    // A section whose points all coincide has no length; 1 avoids dividing by zero for u.
    const float width = across.back() > 0 ? across.back() : 1.f;

    const size_t spans = closed ? n : n - 1;
    const float angle = s.loftAngle * kDeg2Rad;
    const float ca = std::cos(angle), sa = std::sin(angle);
    const float uvLength = s.uvLength > 0 ? s.uvLength : 1.f;
    float travelled = 0;
    Vec3 last{0, 0, 0}, firstCentre{0, 0, 0};
    Vec3 lastForward = vec::forward;
    size_t rings = 0;
    for (size_t span = 0; span < spans; ++span) {
        const long i = long(span);
        const Vec3 p0 = point(i - 1), p1 = point(i), p2 = point(i + 1), p3 = point(i + 2);
        const Vec3 up1 = upAt(size_t(i) % n), up2 = upAt(size_t(i + 1) % n);
        // The last span of an open chain ends on the last node; other spans leave it to the next.
        const int lastStep = (!closed && span + 1 == spans) ? steps : steps - 1;
        // A ring shared by two spans is made once. With 3 nodes and 8 steps an open chain gets 8 +
        // 9 = 17 rings; a closed one gets 24 here plus the seam ring.
        for (int k = 0; k <= lastStep; ++k) {
            const float t = float(k) / float(steps);
            const Vec3 c = catmullRom(p0, p1, p2, p3, t);
            Vec3 forward = normalize(catmullRomTangent(p0, p1, p2, p3, t));
            if (forward == Vec3(0)) forward = lastForward;  // two nodes on one spot
            lastForward = forward;
            // The blended up is only a hint, since it may lean along the path. right is taken
            // square to it and to forward, then up is recomputed from those two so that the
            // section is not skewed.
            Vec3 up = normalize(lerp(up1, up2, t));
            Vec3 right = normalize(cross(up, forward));
            if (right == Vec3(0)) right = normalize(cross(vec::forward, forward));  // a vertical path
            if (right == Vec3(0)) right = vec::right;
            up = cross(forward, right);
            // Turns the section's axes about forward: at 90 degrees r becomes up and u becomes
            // -right.
            const Vec3 r = right * ca + up * sa, u = up * ca - right * sa;
            // v follows the distance between sampled centres rather than t, so nodes set far apart
            // do not stretch the texture.
            if (rings > 0) travelled += glm::length(c - last);
            else firstCentre = c;
            last = c;
            for (size_t j = 0; j < w; ++j) {
                m.vertices.push_back(c + r * s.shape[j].x + u * s.shape[j].y);
                m.uvs.push_back({across[j] / width, travelled / uvLength});
            }
            ++rings;
        }
    }
    if (closed) {  // the seam ring, on the first node again, so the texture runs on across it
        travelled += glm::length(firstCentre - last);
        for (size_t j = 0; j < w; ++j) {
            // The positions repeat ring 0 but need their own v; reusing ring 0 would run the last
            // strip back to v = 0.
            m.vertices.push_back(m.vertices[j]);
            m.uvs.push_back({across[j] / width, travelled / uvLength});
        }
        ++rings;
    }
    // The index arithmetic needs every ring to hold exactly w vertices in the same order. With w =
    // 2 the first quad becomes 0, 2, 3 and 0, 3, 1.
    for (size_t ring = 0; ring + 1 < rings; ++ring)
        for (size_t j = 0; j + 1 < w; ++j) {
            const auto a = uint32_t(ring * w + j), b = a + 1, c = uint32_t((ring + 1) * w + j), d = c + 1;
            // Clockwise seen from the side the section's +y faces.
            m.triangles.insert(m.triangles.end(), {a, c, d, a, d, b});
        }
    m.colors.assign(m.vertices.size(), Color{1, 1, 1, 1});
    m.recalculateNormals();
    m.recalculateBounds();
    return m;
}

// ---- the component -------------------------------------------------------------------------------

std::vector<GameObject*> SplineMesh::nodeList() const {
    std::vector<GameObject*> out;
    // Children stand in only when nodes itself is empty. A filled list whose objects are all gone
    // gives an empty chain, and dead entries are skipped, so positions count live nodes.
    if (nodes.empty()) {
        for (GameObject* c : transform().children()) out.push_back(c);
        return out;
    }
    for (const auto& r : nodes)
        if (GameObject* o = r.get()) out.push_back(o);
    return out;
}

GameObject* SplineMesh::startNode() const {
    auto list = nodeList();
    return list.empty() ? nullptr : list.front();
}

int SplineMesh::indexOf(const GameObject* node) const {
    auto list = nodeList();
    auto it = std::find(list.begin(), list.end(), node);
    return it == list.end() ? -1 : int(it - list.begin());
}

GameObject* SplineMesh::rightNeighbour(const GameObject* node) const {
    auto list = nodeList();
    auto it = std::find(list.begin(), list.end(), node);
    if (it == list.end()) return nullptr;
    if (++it != list.end()) return *it;
    return closed && list.size() > 2 ? list.front() : nullptr;
}

void SplineMesh::start() { rebuild(); }

void SplineMesh::rebuild() {
    std::vector<Vec3> points, ups;
    const Transform& self = transform();
    for (GameObject* o : nodeList()) {
        points.push_back(self.inverseTransformPoint(o->transform().position()));
        ups.push_back(self.inverseTransformDirection(o->transform().up()));
    }
    LoftSettings s;
    s.shape = shape;
    s.loftAngle = loftAngle;
    s.segmentsPerSpan = segmentsPerSpan;
    s.closed = closed;
    s.uvLength = uvLength;
    Mesh built = loftMesh(points, ups, s);
    const bool first = !mesh_;
    if (first) mesh_ = std::make_shared<Mesh>();
    // The move below overwrites the version, so the old one is saved and raised by one. Moving
    // into the same object keeps pointers handed out earlier valid.
    const uint32_t version = mesh_->version;
    *mesh_ = std::move(built);
    mesh_->name = gameObject().name + " (Loft)";
    mesh_->version = version + 1;
    ++rebuilds_;
    if (auto* f = getComponent<MeshFilter>(); f && f->sharedMesh() != mesh_) f->setMesh(mesh_);
    if (auto* c = getComponent<MeshCollider>(); c && c->mesh != mesh_) c->mesh = mesh_;
}

// Only the inputs are bound; mesh_ and rebuilds_ are results of rebuild().
void SplineMesh::describe(ClassBuilder<SplineMesh>& c) {
    c.field("nodes", &SplineMesh::nodes);
    c.field("shape", &SplineMesh::shape);
    c.field("loftAngle", &SplineMesh::loftAngle);
    c.field("segmentsPerSpan", &SplineMesh::segmentsPerSpan);
    c.field("closed", &SplineMesh::closed);
    c.field("uvLength", &SplineMesh::uvLength);
}

}  // namespace pf
