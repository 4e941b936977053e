#include "water/WaterReflection.h"

#include <cmath>

#include "platform/Camera.h"
#include "platform/MeshRenderer.h"
#include "platform/Rendering.h"
#include "platform/World.h"
#include "water/UndaraModule.h"
#include "water/WaterTypes.h"

namespace water {

using pf::Mat4;
using pf::Vec3;
using pf::Vec4;

pf::Camera* WaterReflection::reflectionCamera() const { return camera_.get(); }

void WaterReflection::mirrorPose(const pf::Transform& viewer, float h, Vec3& position, pf::Quat& rotation) {
    const Vec3 p = viewer.position(), f = viewer.forward(), u = viewer.up();
    position = Vec3(p.x, 2 * h - p.y, p.z);
    rotation = pf::lookRotation(Vec3(f.x, -f.y, f.z), Vec3(u.x, -u.y, u.z));
}

Mat4 WaterReflection::clippedMirrorProjection(const Mat4& P, const Vec4& C) {
    // The near plane becomes the clip plane (Lengyel's oblique frustum): the third row is
    // replaced so that z = -w exactly on the plane, scaled so the far plane still bounds the view.
    auto row = [&](int r) { return Vec4(P[0][r], P[1][r], P[2][r], P[3][r]); };
    const Vec4 corner(C.x > 0 ? 1.f : (C.x < 0 ? -1.f : 0.f), C.y > 0 ? 1.f : (C.y < 0 ? -1.f : 0.f), 1, 1);
    const Vec4 Q = glm::inverse(P) * corner;
    Mat4 out = P;
    const float cq = glm::dot(C, Q);
    if (std::abs(cq) > 1e-12f) {
        const Vec4 r3 = C * (2.f * glm::dot(row(3), Q) / cq) - row(3);
        for (int c = 0; c < 4; ++c) out[c][2] = r3[c];
    }
    // Left and right swap in a mirror.
    Mat4 flip(1);
    flip[0][0] = -1;
    return flip * out;
}

pf::Camera* WaterReflection::viewer() const {
    if (pf::GameObject* mo = world().find(kModuleObjectName))
        if (auto* m = mo->getComponent<UndaraModule>())
            if (pf::Camera* c = m->camera()) return c;
    return pf::Camera::main(world());
}

void WaterReflection::ensureTexture() {
    auto& r = world().rendering();
    const int w = std::max(kMinTextureSize, int(float(r.screenWidth()) * textureScale));
    const int h = std::max(kMinTextureSize, int(float(r.screenHeight()) * textureScale));
    if (!texture_) {
        texture_ = std::make_shared<pf::RenderTexture>(w, h);
        texture_->name = "Undara reflection";
    } else if (texture_->width() != w || texture_->height() != h) {
        texture_->setSize(w, h);
    }
}

void WaterReflection::awake() {
    ensureTexture();
    // The plane's material carries the texture for the surface to pick up; the plane itself
    // draws nothing.
    if (auto* mr = getComponent<pf::MeshRenderer>()) {
        if (!mr->sharedMaterial()) mr->setSharedMaterial(pf::Material::create(nullptr, "Undara reflection"));
        mr->sharedMaterial()->setTexture("_ReflectionTex", texture_);
        mr->setEnabled(false);
    }
    pf::GameObject* co = world().createObject(kCameraName, &gameObject());
    auto* cam = co->addComponent<pf::Camera>();
    cam->targetTexture = texture_;
    cam->depth = -100;
    camera_ = cam;
}

void WaterReflection::onEnable() {
    if (pf::Camera* c = camera_.get()) c->gameObject().setActive(true);
}

void WaterReflection::onDisable() {
    if (pf::Camera* c = camera_.get()) c->gameObject().setActive(false);
}

void WaterReflection::lateUpdate() {
    pf::Camera* cam = camera_.get();
    if (!cam) return;
    pf::Camera* v = viewer();
    const float h = transform().position().y;
    // Seen from below, the surface shows no mirror: nothing to draw.
    if (!v || v == cam || v->transform().position().y <= h) {
        cam->setEnabled(false);
        return;
    }
    cam->setEnabled(true);
    ensureTexture();
    const pf::RenderTexturePtr keep = texture_;
    cam->copyFrom(*v);
    cam->targetTexture = keep;
    cam->depth = -100;
    cam->rect = {0, 0, 1, 1};
    cam->cullingMask = v->cullingMask & reflectLayers;
    cam->setAspect(v->aspect());

    Vec3 pos;
    pf::Quat rot;
    mirrorPose(v->transform(), h, pos, rot);
    cam->transform().setPositionAndRotation(pos, rot);
    // The water plane (a little above it) in this camera's space: above the water is kept.
    const Vec4 worldPlane(0, 1, 0, -(h + clipOffset));
    const Vec4 camPlane = glm::transpose(cam->cameraToWorldMatrix()) * worldPlane;
    cam->setProjectionOverride(clippedMirrorProjection(cam->settingsProjectionMatrix(), camPlane));
}

void WaterReflection::describe(pf::ClassBuilder<WaterReflection>& c) {
    c.field("textureScale", &WaterReflection::textureScale);
    c.field("clipOffset", &WaterReflection::clipOffset);
    c.field("reflectLayers", &WaterReflection::reflectLayers);
    // After the cameras it mirrors have moved.
    c.executionRank(100);
}

}  // namespace water
