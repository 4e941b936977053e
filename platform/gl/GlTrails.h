#pragma once
// Trails and line renderers as camera-facing strips: two vertices per point, turned about the
// strip's own direction so the flat side faces the eye. The strip building is pure.
#include <vector>

#include "platform/Math.h"

namespace pf {
class World;
class Camera;
class Renderer;
class TrailRenderer;
class LineRenderer;
}  // namespace pf

namespace pf::gl {

class Draw2D;

struct StripPoint {
    Vec3 position;
    float width = 1;
    Color color{1, 1, 1, 1};
};

struct StripVertex {
    Vec3 position;
    Vec2 uv;  // u along the strip 0..1 (by point index), v 0 on one edge and 1 on the other
    Color color;
};

// Vertices 2i (v = 0) and 2i + 1 (v = 1) straddle point i by half its width. Fewer than two
// distinct points give nothing. Points where the eye looks along the strip keep the previous
// side direction.
std::vector<StripVertex> buildStrip(const std::vector<StripPoint>& points, const Vec3& eye);
// Two triangles per segment over buildStrip's vertices.
std::vector<uint32_t> stripTriangles(size_t pointCount);

// A trail's points newest first: the live head (the object's position) then the recorded
// points. Width runs from startWidth to endWidth and alpha from the tint's to 0 with a
// point's age over the trail's time.
std::vector<StripPoint> trailPoints(const TrailRenderer& trail, const Vec3& head, double now, const Color& tint);
// A line's points in world space with its width and colour gradients (by index fraction).
std::vector<StripPoint> linePoints(const LineRenderer& line, const Color& tint);

class GlTrails {
public:
    explicit GlTrails(Draw2D& draw) : draw_(draw) {}
    // Every trail and line of the list the camera sees, blended far to near over the frame
    // (depth tested, depth not written). Returns the number drawn.
    int draw(const std::vector<Renderer*>& renderers, const Camera& camera, const Mat4& viewProjection, double now);

private:
    Draw2D& draw_;
};

}  // namespace pf::gl
