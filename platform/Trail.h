#pragma once
// Trails and lines: renderers whose geometry is a list of points.
//
// A trail records its object's position once per frame in Rendering::endFrame (after the GUI
// phase), stamped with game time, and drops points older than `time` seconds.
#include <deque>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/MeshRenderer.h"

namespace pf {

class TrailRenderer : public Renderer {
public:
    float time = 5;  // seconds a point lives
    float startWidth = 1;
    float endWidth = 0;
    float minVertexDistance = 0.1f;  // a new point needs this much movement from the last one
    bool autodestruct = false;       // destroy the object once the trail had points and has none

    struct Point {
        Vec3 position;
        double time;  // game time when recorded
    };
    // Oldest first. The object's current position is the trail's live head and is not stored
    // until it becomes a point.
    const std::deque<Point>& positions() const { return points_; }
    int positionCount() const { return int(points_.size()); }
    void clear() { points_.clear(); }

    // Records and expires points for the given game time (Rendering calls it each frame).
    void advance(double now);

    Bounds bounds() const override;
    void onEnable() override;
    void onDisable() override;
    static void describe(ClassBuilder<TrailRenderer>& c);

private:
    std::deque<Point> points_;
    bool hadPoints_ = false;
};

class LineRenderer : public Renderer {
public:
    std::vector<Vec3> positions;
    bool useWorldSpace = true;  // else positions are in the object's local space
    float startWidth = 1, endWidth = 1;
    Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 1};

    void setVertexCount(int n) { positions.resize(size_t(n < 0 ? 0 : n)); }
    int vertexCount() const { return int(positions.size()); }
    // Out-of-range indices are logged and ignored.
    void setPosition(int index, const Vec3& p);
    void setWidth(float start, float end) {
        startWidth = start;
        endWidth = end;
    }
    void setColors(const Color& start, const Color& end) {
        startColor = start;
        endColor = end;
    }
    // Width and colour at fraction 0..1 along the line.
    float widthAt(float t) const;
    Color colorAt(float t) const;
    // Positions in world space whatever useWorldSpace says.
    std::vector<Vec3> worldPositions() const;

    Bounds bounds() const override;
    static void describe(ClassBuilder<LineRenderer>& c);
};

}  // namespace pf
