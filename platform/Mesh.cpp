/*
 * Fits boxes round point sets and rebuilds a mesh's derived data, its bounds and vertex normals,
 * from the vertex and triangle arrays.
 */
#include "platform/Mesh.h"

#include <algorithm>

namespace pf {

Bounds boundsOfPoints(const std::vector<Vec3>& points, float pad, const Vec3& fallback) {
    if (points.empty()) return {fallback, Vec3(0)};
    Vec3 lo = points[0], hi = points[0];
    for (auto& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Points at x 0 and 4 with a pad of 1 give centre 2 and half size 3, so the box runs from -1
    // to 5.
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f + Vec3(pad)};
}

void Mesh::recalculateBounds() {
    if (vertices.empty()) {
        bounds = {};
        return;
    }
    Vec3 lo = vertices[0], hi = vertices[0];
    for (auto& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    bounds.center = (lo + hi) * 0.5f;
    bounds.extents = (hi - lo) * 0.5f;
    changed();
}

void Mesh::recalculateNormals() {
    normals.assign(vertices.size(), Vec3(0));
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Left unnormalised: its length is twice the triangle's area, so larger triangles weigh
        // more at shared vertices.
        Vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    // A vertex that no triangle uses still has a zero sum, which normalize keeps at zero.
    for (auto& n : normals) n = normalize(n);
    changed();
}

}  // namespace pf
