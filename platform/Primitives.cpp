/*
 * Builds the meshes from two generators: addFace appends separate flat quads, and revolve sweeps a
 * profile around the Y axis. Each maker starts with named, appends its geometry and ends with
 * finish, which needs the final vertex list. Both generators index from the current vertex count,
 * so parts can be added to one mesh in turn.
 */
#include "platform/Primitives.h"

#include <cmath>

#include "platform/Rendering.h"

namespace pf {

namespace {

MeshPtr named(const char* name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    return m;
}

// Has to run after the last vertex is added: it gives each vertex a white colour and takes the
// bounds from the finished positions.
void finish(Mesh& m) {
    m.colors.assign(m.vertices.size(), Color{1, 1, 1, 1});
    m.recalculateBounds();
}

// One flat quad a..d (clockwise seen along -n) with its own vertices.
void addFace(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    auto base = uint32_t(m.vertices.size());
    for (Vec3 v : {a, b, c, d}) {
        m.vertices.push_back(v);
        m.normals.push_back(n);
    }
    m.uvs.insert(m.uvs.end(), {Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0)});
    m.triangles.insert(m.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// A surface of revolution about Y from a profile of (radius, height, normal) rows.
struct ProfilePoint {
    float radius, y;
    Vec2 normal;  // (outward, up)
};
// Needs at least two profile points and one segment, since both counts are divided by. The profile
// must run from bottom to top; reversed, the triangles would wind the other way.
void revolve(Mesh& m, const std::vector<ProfilePoint>& profile, int segments) {
    auto base = uint32_t(m.vertices.size());
    for (size_t r = 0; r < profile.size(); ++r) {
        // The last column repeats the first position with u = 1 instead of 0, so the texture
        // closes at the seam instead of running backwards across one segment.
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * kPi * float(s) / float(segments);
            float cx = std::sin(a), cz = std::cos(a);
            const ProfilePoint& p = profile[r];
            m.vertices.push_back({p.radius * cx, p.y, p.radius * cz});
            m.normals.push_back(normalize(Vec3(p.normal.x * cx, p.normal.y, p.normal.x * cz)));
            m.uvs.push_back({float(s) / float(segments), float(r) / float(profile.size() - 1)});
        }
    }
    auto row = uint32_t(segments + 1);
    for (uint32_t r = 0; r + 1 < profile.size(); ++r)
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            // Example with 24 segments, base 0: a row has 25 vertices, so r = 1, s = 2 joins 27
            // and 28 to 52 and 53 in the row above.
            uint32_t i0 = base + r * row + s, i1 = i0 + 1, j0 = i0 + row, j1 = j0 + 1;
            m.triangles.insert(m.triangles.end(), {i0, j1, j0, i0, i1, j1});
        }
}
}  // namespace

MeshPtr makeCube() {
    auto m = named("Cube");
    const float h = 0.5f;
    addFace(*m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
    addFace(*m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, {0, 0, 1});
    addFace(*m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});
    addFace(*m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
    addFace(*m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
    addFace(*m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});
    finish(*m);
    return m;
}

MeshPtr makePlane(int cells) {
    auto m = named("Plane");
    // Zero or negative counts become one cell, which avoids dividing by zero. The default 10 gives
    // 11 x 11 = 121 vertices and 200 triangles.
    cells = std::max(1, cells);
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            float u = float(x) / float(cells), v = float(z) / float(cells);
            m->vertices.push_back({(u - 0.5f) * 10, 0, (v - 0.5f) * 10});
            m->normals.push_back({0, 1, 0});
            m->uvs.push_back({u, v});
        }
    auto row = uint32_t(cells + 1);
    for (uint32_t z = 0; z < uint32_t(cells); ++z)
        for (uint32_t x = 0; x < uint32_t(cells); ++x) {
            uint32_t i = z * row + x;
            m->triangles.insert(m->triangles.end(), {i, i + row, i + row + 1, i, i + row + 1, i + 1});
        }
    finish(*m);
    return m;
}

MeshPtr makeQuad() {
    auto m = named("Quad");
    addFace(*m, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0, -1});
    finish(*m);
    return m;
}

MeshPtr makeSphere(int rings, int segments) {
    auto m = named("Sphere");
    std::vector<ProfilePoint> p;
    // The first and last rows shrink to the poles, where the vertices of a row coincide and half
    // of each quad collapses. Separate vertices still give each column its own u.
    for (int r = 0; r <= rings; ++r) {
        float a = kPi * float(r) / float(rings) - kPi / 2;  // bottom to top
        p.push_back({0.5f * std::cos(a), 0.5f * std::sin(a), {std::cos(a), std::sin(a)}});
    }
    revolve(*m, p, segments);
    finish(*m);
    return m;
}

MeshPtr makeCapsule(int rings, int segments) {
    auto m = named("Capsule");
    std::vector<ProfilePoint> p;
    // At least two steps per cap, even for small ring counts; the default 12 gives 6 steps, so 7
    // rows per cap.
    int half = std::max(2, rings / 2);
    for (int r = 0; r <= half; ++r) {  // bottom cap
        float a = kPi / 2 * float(r) / float(half) - kPi / 2;
        p.push_back({0.5f * std::cos(a), -0.5f + 0.5f * std::sin(a), {std::cos(a), std::sin(a)}});
    }
    // Starts with a second equator row at y = 0.5. The strip from the bottom cap's last row at y =
    // -0.5 forms the straight wall, with horizontal normals at both ends.
    for (int r = 0; r <= half; ++r) {  // top cap
        float a = kPi / 2 * float(r) / float(half);
        p.push_back({0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a), {std::cos(a), std::sin(a)}});
    }
    revolve(*m, p, segments);
    finish(*m);
    return m;
}

MeshPtr makeCylinder(int segments) {
    auto m = named("Cylinder");
    revolve(*m, {{0.5f, -1, {1, 0}}, {0.5f, 1, {1, 0}}}, segments);
    // Caps as fans around their centres.
    for (float y : {-1.f, 1.f}) {
        // The caps get their own rim vertices, because the wall's normals point outward while
        // these point along Y. With 24 segments the wall uses 50 vertices, so the centres are 50
        // and 76.
        auto centre = uint32_t(m->vertices.size());
        m->vertices.push_back({0, y, 0});
        m->normals.push_back({0, y, 0});
        m->uvs.push_back({0.5f, 0.5f});
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * kPi * float(s) / float(segments);
            m->vertices.push_back({0.5f * std::sin(a), y, 0.5f * std::cos(a)});
            m->normals.push_back({0, y, 0});
            m->uvs.push_back({0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
        }
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            uint32_t a = centre + 1 + s, b = a + 1;
            // The rim runs from +Z towards +X, which is clockwise from above but counter-clockwise
            // from below, so the bottom cap swaps two corners to face down.
            if (y > 0)
                m->triangles.insert(m->triangles.end(), {centre, a, b});
            else
                m->triangles.insert(m->triangles.end(), {centre, b, a});
        }
    }
    finish(*m);
    return m;
}

void registerPrimitives(Rendering& r) {
    for (auto m : {makeCube(), makePlane(), makeQuad(), makeSphere(), makeCapsule(), makeCylinder()}) r.addMesh(m);
}

}  // namespace pf
