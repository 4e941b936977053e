/*
 * Converts points between world, camera, viewport and pixel space and builds the matrices for it.
 * The pixel rectangle gives the aspect unless one is set, and the aspect shapes the projection.
 * World points go through the view and projection matrices to viewport coordinates, the way back
 * inverts them, and z travels along as distance on the forward axis. Screen conversions add only
 * the pixel rectangle's offset and scale. An enabled camera is registered with the world's
 * rendering, which also answers the static camera lookups.
 */
#include "platform/Camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/Rendering.h"
#include "platform/World.h"

namespace pf {

namespace {
// Clamps both corners instead of the size, so a rect hanging over an edge keeps just its visible
// part: x -0.25 with width 1 becomes x 0 with width 0.75. A rect wholly outside ends with size 0.
Rect clampedViewport(const Rect& r) {
    float x0 = std::clamp(r.x, 0.f, 1.f), y0 = std::clamp(r.y, 0.f, 1.f);
    float x1 = std::clamp(r.x + r.width, 0.f, 1.f), y1 = std::clamp(r.y + r.height, 0.f, 1.f);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}
}  // namespace

Rect Camera::pixelRect() const {
    float w, h;
    if (targetTexture) {
        w = float(targetTexture->width());
        h = float(targetTexture->height());
    } else {
        w = float(world().rendering().screenWidth());
        h = float(world().rendering().screenHeight());
    }
    Rect v = clampedViewport(rect);
    return {v.x * w, v.y * h, v.width * w, v.height * h};
}

// Stores the rect unclamped; pixelRect() clamps when it is read, so an overhanging rect comes back
// trimmed.
void Camera::setPixelRect(const Rect& r) {
    float w, h;
    if (targetTexture) {
        w = float(targetTexture->width());
        h = float(targetTexture->height());
    } else {
        w = float(world().rendering().screenWidth());
        h = float(world().rendering().screenHeight());
    }
    // A target of zero size has no normalised form, so rect keeps its old value.
    if (w <= 0 || h <= 0) return;
    rect = {r.x / w, r.y / h, r.width / w, r.height / h};
}

// An empty pixel rect yields 1 so that the projection still gets a usable ratio.
float Camera::aspect() const {
    if (aspectOverride_ > 0) return aspectOverride_;
    Rect p = pixelRect();
    return p.height > 0 && p.width > 0 ? p.width / p.height : 1.f;
}

Mat4 Camera::projectionMatrix() const {
    return hasProjectionOverride_ ? projectionOverride_ : settingsProjectionMatrix();
}

Mat4 Camera::settingsProjectionMatrix() const {
    float n = nearClipPlane, f = farClipPlane;
    // The negated test also catches a NaN far plane. Equal planes would make the depth mapping
    // divide by zero.
    if (!(f > n)) f = n + 1e-3f;
    float a = aspect();
    if (orthographic) {
        // The size is half the height, and the aspect widens it: size 5 at aspect 2 covers x
        // -10..10 and y -5..5.
        float s = orthographicSize;
        return glm::orthoLH_NO(-s * a, s * a, -s, s, n, f);
    }
    float fov = std::clamp(fieldOfView, 1e-3f, 179.f);
    return glm::perspectiveLH_NO(fov * kDeg2Rad, a, n, f);
}

Mat4 Camera::cameraToWorldMatrix() const {
    const Transform& t = transform();
    return glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation());
}

Mat4 Camera::worldToCameraMatrix() const { return glm::inverse(cameraToWorldMatrix()); }

Vec3 Camera::worldToViewportPoint(const Vec3& world) const {
    Vec4 cam = worldToCameraMatrix() * Vec4(world, 1);
    Vec4 clip = projectionMatrix() * cam;
    float w = clip.w;
    // A point level with the camera has w near 0 in perspective; a tiny w of the same sign
    // replaces it, so the division below stays defined and keeps its side.
    if (std::fabs(w) < 1e-12f) w = w < 0 ? -1e-12f : 1e-12f;
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, cam.z};
}

Vec3 Camera::viewportToScreenPoint(const Vec3& v) const {
    Rect p = pixelRect();
    return {p.x + v.x * p.width, p.y + v.y * p.height, v.z};
}

Vec3 Camera::screenToViewportPoint(const Vec3& s) const {
    Rect p = pixelRect();
    return {p.width > 0 ? (s.x - p.x) / p.width : 0.f, p.height > 0 ? (s.y - p.y) / p.height : 0.f, s.z};
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const { return viewportToScreenPoint(worldToViewportPoint(world)); }

Vec3 Camera::viewportToWorldPoint(const Vec3& v) const {
    // Unproject through the inverse projection, then slide along the eye ray to depth z.
    Vec4 ndc{v.x * 2 - 1, v.y * 2 - 1, -1, 1};
    Vec4 cam = glm::inverse(projectionMatrix()) * ndc;
    cam /= cam.w;
    Vec3 p;
    if (orthographic) {
        p = {cam.x, cam.y, v.z};
    } else {
        // The unprojected point lies on the near plane, and scaling it by the ratio of depths
        // keeps it on the same eye ray: cam.z 0.3 and a wanted depth of 3 give k = 10.
        float k = std::fabs(cam.z) > 1e-12f ? v.z / cam.z : 0.f;
        p = {cam.x * k, cam.y * k, v.z};
    }
    return Vec3(cameraToWorldMatrix() * Vec4(p, 1));
}

Vec3 Camera::screenToWorldPoint(const Vec3& s) const { return viewportToWorldPoint(screenToViewportPoint(s)); }

Ray Camera::viewportPointToRay(const Vec2& v) const {
    // The ray starts at near-plane depth. In perspective it points away from the camera position;
    // orthographic rays are parallel, so they share the forward axis.
    Vec3 nearP = viewportToWorldPoint({v.x, v.y, nearClipPlane});
    Vec3 dir;
    if (orthographic)
        dir = transform().forward();
    else
        dir = normalize(nearP - transform().position());
    return {nearP, dir};
}

Ray Camera::screenPointToRay(const Vec2& s) const {
    Vec3 v = screenToViewportPoint({s.x, s.y, 0});
    return viewportPointToRay({v.x, v.y});
}

// Tests the eight corners in clip space without dividing by w, which keeps the comparison valid
// for corners behind the camera. The test is conservative: a box outside the volume that no single
// plane separates still counts as inside.
bool boxInClipVolume(const Mat4& vp, const Vec3& c, const Vec3& e) {
    Vec4 clip[8];
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the signs: i = 5 (binary 101) is the corner +x, -y, +z.
        Vec3 p{c.x + ((i & 1) ? e.x : -e.x), c.y + ((i & 2) ? e.y : -e.y), c.z + ((i & 4) ? e.z : -e.z)};
        clip[i] = vp * Vec4(p, 1);
    }
    // Outside when every corner lies beyond the same clip plane.
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.f, 1.f}) {
            bool allOut = true;
            for (auto& q : clip)
                if (side * q[axis] <= q.w) {
                    allOut = false;
                    break;
                }
            if (allOut) return false;
        }
    return true;
}

bool Camera::seesBounds(const Vec3& c, const Vec3& e) const { return boxInClipVolume(viewProjectionMatrix(), c, e); }

// A new setting has to be added here by hand. An explicitly set aspect is copied too, while a
// projection override stays with its own camera.
void Camera::copyFrom(const Camera& o) {
    fieldOfView = o.fieldOfView;
    nearClipPlane = o.nearClipPlane;
    farClipPlane = o.farClipPlane;
    depth = o.depth;
    cullingMask = o.cullingMask;
    rect = o.rect;
    orthographic = o.orthographic;
    orthographicSize = o.orthographicSize;
    clearFlags = o.clearFlags;
    backgroundColor = o.backgroundColor;
    renderingPath = o.renderingPath;
    depthTextureMode = o.depthTextureMode;
    targetTexture = o.targetTexture;
    useOcclusionCulling = o.useOcclusionCulling;
    hdr = o.hdr;
    aspectOverride_ = o.aspectOverride_;
}

Camera* Camera::main(World& w) { return w.rendering().mainCamera(); }
Camera* Camera::main() {
    World* w = World::current();
    return w ? main(*w) : nullptr;
}
std::vector<Camera*> Camera::allCameras(World& w) { return w.rendering().cameras(); }
std::vector<Camera*> Camera::allCameras() {
    World* w = World::current();
    return w ? allCameras(*w) : std::vector<Camera*>{};
}

void Camera::onEnable() { world().rendering().add(*this); }
void Camera::onDisable() { world().rendering().remove(*this); }

// The aspect and projection overrides are not registered, so they are out of reach for code that
// works through the field descriptions.
void Camera::describe(ClassBuilder<Camera>& c) {
    c.field("fieldOfView", &Camera::fieldOfView);
    c.field("nearClipPlane", &Camera::nearClipPlane);
    c.field("farClipPlane", &Camera::farClipPlane);
    c.field("depth", &Camera::depth);
    c.field("cullingMask", &Camera::cullingMask);
    c.field("rect", &Camera::rect);
    c.field("orthographic", &Camera::orthographic);
    c.field("orthographicSize", &Camera::orthographicSize);
    c.field("clearFlags", &Camera::clearFlags);
    c.field("backgroundColor", &Camera::backgroundColor);
    c.field("renderingPath", &Camera::renderingPath);
    c.field("depthTextureMode", &Camera::depthTextureMode);
    c.field("targetTexture", &Camera::targetTexture);
    c.field("useOcclusionCulling", &Camera::useOcclusionCulling);
    c.field("hdr", &Camera::hdr);
}

}  // namespace pf
