/*
 * Maintains the point lists of trails and lines and derives their bounds from them. A trail
 * registers with the world's rendering while enabled; each advance then expires old points, checks
 * for self-destruction and records the current position, in that order. A line has no such step:
 * its points are set from outside and converted to world space on request.
 */
#include "platform/Trail.h"

#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/World.h"

namespace pf {

// ---- TrailRenderer -----------------------------------------------------------------------------

void TrailRenderer::advance(double now) {
    while (!points_.empty() && now - points_.front().time > double(time)) points_.pop_front();
    // This has to run between expiry and recording, since a new point would refill the list and
    // hide that the trail ran out. hadPoints_ spares a trail that has not recorded yet. With a
    // time of 5, an object that stops moving is destroyed once its last point is more than 5
    // seconds old.
    if (autodestruct && hadPoints_ && points_.empty()) {
        if (!gameObject().destroyRequested()) world().destroy(&gameObject());
        return;
    }
    Vec3 pos = transform().position();
    // An empty list takes a point without any movement, so a resting object's expired point is
    // replaced at the same place.
    if (points_.empty() || distance(points_.back().position, pos) >= minVertexDistance) points_.push_back({pos, now});
    hadPoints_ = true;
}

Bounds TrailRenderer::bounds() const {
    std::vector<Vec3> pts;
    for (auto& p : points_) pts.push_back(p.position);
    // The live head is not in points_, so it is added here to keep the stretch from the last point
    // to the object inside the bounds.
    pts.push_back(transform().position());
    return boundsOfPoints(pts, std::max(startWidth, endWidth) * 0.5f, transform().position());
}

void TrailRenderer::onEnable() {
    Renderer::onEnable();
    world().rendering().addSimulated(*this);
}

// The points are kept; after enabling again, the first advance drops those that have become too
// old.
void TrailRenderer::onDisable() {
    Renderer::onDisable();
    world().rendering().removeSimulated(*this);
}

void TrailRenderer::describe(ClassBuilder<TrailRenderer>& c) {
    c.field("time", &TrailRenderer::time);
    c.field("startWidth", &TrailRenderer::startWidth);
    c.field("endWidth", &TrailRenderer::endWidth);
    c.field("minVertexDistance", &TrailRenderer::minVertexDistance);
    c.field("autodestruct", &TrailRenderer::autodestruct);
}

// ---- LineRenderer --------------------------------------------------------------------------------

void LineRenderer::setPosition(int index, const Vec3& p) {
    // The list never grows here, so setVertexCount or a direct change of positions has to make
    // room first.
    if (index < 0 || index >= int(positions.size())) {
        log::error("LineRenderer on \"" + gameObject().name + "\": position index " + std::to_string(index) +
                   " out of range 0.." + std::to_string(int(positions.size()) - 1));
        return;
    }
    positions[size_t(index)] = p;
}

float LineRenderer::widthAt(float t) const { return lerp(startWidth, endWidth, t); }
Color LineRenderer::colorAt(float t) const { return lerp(startColor, endColor, t); }

std::vector<Vec3> LineRenderer::worldPositions() const {
    if (useWorldSpace) return positions;
    std::vector<Vec3> out;
    out.reserve(positions.size());
    // Uses the transform as it is now, so local points follow the object while the stored ones
    // stay unchanged.
    for (auto& p : positions) out.push_back(transform().transformPoint(p));
    return out;
}

Bounds LineRenderer::bounds() const {
    return boundsOfPoints(worldPositions(), std::max(startWidth, endWidth) * 0.5f, transform().position());
}

void LineRenderer::describe(ClassBuilder<LineRenderer>& c) {
    c.field("positions", &LineRenderer::positions);
    c.field("useWorldSpace", &LineRenderer::useWorldSpace);
    c.field("startWidth", &LineRenderer::startWidth);
    c.field("endWidth", &LineRenderer::endWidth);
    c.field("startColor", &LineRenderer::startColor);
    c.field("endColor", &LineRenderer::endColor);
}

}  // namespace pf
