/*
 * Puts lights and projectors on their world's rendering registry while they are enabled, maps
 * their fields to named keys, and computes the matrices a projector casts its material with.
 * Enable and disable are a matched pair: the registry is where allLights reads from, so a
 * component shows up there between the two calls. The projector matrices are computed afresh on
 * request from the current fields and transform, with nothing cached.
 */
#include "platform/Light.h"

#include <algorithm>
#include <cmath>

#include "platform/Rendering.h"
#include "platform/World.h"

namespace pf {

// The returned vector belongs to the caller and does not follow lights enabled or disabled
// afterwards; the pointers in it do not own the lights.
std::vector<Light*> Light::allLights(World& w) { return w.rendering().lights(); }

void Light::onEnable() { world().rendering().add(*this); }
void Light::onDisable() { world().rendering().remove(*this); }

void Light::describe(ClassBuilder<Light>& c) {
    c.field("lightType", &Light::type);  // "type" names the class in scene files
    c.field("color", &Light::color);
    c.field("intensity", &Light::intensity);
    c.field("range", &Light::range);
    c.field("spotAngle", &Light::spotAngle);
    c.field("cookie", &Light::cookie);
    c.field("cookieSize", &Light::cookieSize);
    c.field("cullingMask", &Light::cullingMask);
    c.field("shadows", &Light::shadows);
    c.field("shadowStrength", &Light::shadowStrength);
    c.field("shadowBias", &Light::shadowBias);
    c.field("renderMode", &Light::renderMode);
}

Mat4 Projector::projectionMatrix() const {
    // A near plane at or below zero would break the perspective divide, so it is raised to 1e-4; a
    // far plane not beyond it moves to just past near, keeping the depth range non-empty.
    float n = std::max(nearClipPlane, 1e-4f), f = farClipPlane;
    if (!(f > n)) f = n + 1e-3f;
    const float a = aspectRatio > 0 && std::isfinite(aspectRatio) ? aspectRatio : 1.f;
    if (orthographic) {
        // The size is half the height: size 10 with aspect 2 covers x -20..20 and y -10..10.
        const float s = orthographicSize;
        return glm::orthoLH_NO(-s * a, s * a, -s, s, n, f);
    }
    // The angle is vertical, and stops short of 180 degrees, where its half-angle tangent has no
    // finite value.
    const float fov = std::clamp(fieldOfView, 1e-3f, 179.f);
    return glm::perspectiveLH_NO(fov * kDeg2Rad, a, n, f);
}

Mat4 Projector::worldToProjectorMatrix() const {
    const Transform& t = transform();
    // The pose is built from position and rotation alone, so scaling the object does not stretch
    // the frustum.
    return glm::inverse(glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation()));
}

void Projector::onEnable() { world().rendering().add(*this); }
void Projector::onDisable() { world().rendering().remove(*this); }

void Projector::describe(ClassBuilder<Projector>& c) {
    c.field("material", &Projector::material);
    c.field("fieldOfView", &Projector::fieldOfView);
    c.field("nearClipPlane", &Projector::nearClipPlane);
    c.field("farClipPlane", &Projector::farClipPlane);
    c.field("aspectRatio", &Projector::aspectRatio);
    c.field("orthographic", &Projector::orthographic);
    c.field("orthographicSize", &Projector::orthographicSize);
    c.field("ignoreLayers", &Projector::ignoreLayers);
}

}  // namespace pf
