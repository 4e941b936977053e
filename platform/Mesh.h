#pragma once
// Triangle meshes as plain data: drawn by mesh renderers, collided by mesh colliders.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace pf {

struct Bounds {
    Vec3 center{0, 0, 0};
    Vec3 extents{0, 0, 0};  // half size
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.f; }
};

// The box round `points`, grown by `pad` on every side; an empty box at `fallback` when there
// are no points.
Bounds boundsOfPoints(const std::vector<Vec3>& points, float pad, const Vec3& fallback);

struct Mesh {
    std::string name;
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;
    std::vector<uint32_t> triangles;  // three indices per triangle
    Bounds bounds;
    uint32_t version = 0;  // bumped by every change, so colliders and renderers can rebuild

    void recalculateBounds();
    void recalculateNormals();
    void changed() { ++version; }
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace pf
