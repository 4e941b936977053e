#pragma once
// The camera component: projection settings and the world / screen / viewport conversions.
// Camera space is the engine's own: left-handed, +Z forward; only the GL renderer flips Z.
// Screen points are pixels with the origin bottom-left; z of a screen or viewport point is
// the distance in front of the camera along its forward axis (world units).
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Collider.h"  // Ray
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Texture.h"

namespace pf {

class World;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };
template <>
inline constexpr std::array enumNames<CameraClearFlags> = {"Skybox", "SolidColor", "Depth", "Nothing"};

enum class RenderingPath { UsePlayerSettings, VertexLit, Forward, DeferredLighting };
template <>
inline constexpr std::array enumNames<RenderingPath> = {"UsePlayerSettings", "VertexLit", "Forward",
                                                        "DeferredLighting"};

// Bits of Camera::depthTextureMode.
namespace depthTexture {
constexpr uint32_t None = 0;
constexpr uint32_t Depth = 1;
constexpr uint32_t DepthNormals = 2;
}  // namespace depthTexture

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;  // lower draws first
    uint32_t cullingMask = 0xffffffffu;
    Rect rect{0, 0, 1, 1};  // normalised viewport, bottom-left origin
    bool orthographic = false;
    float orthographicSize = 5;  // half height in world units
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.192f, 0.302f, 0.475f, 0.f};
    RenderingPath renderingPath = RenderingPath::UsePlayerSettings;
    uint32_t depthTextureMode = depthTexture::None;
    RenderTexturePtr targetTexture;
    bool useOcclusionCulling = true;
    bool hdr = false;

    // Pixel rectangle of the viewport on the screen (or on the target texture).
    Rect pixelRect() const;
    void setPixelRect(const Rect& r);  // stored as the normalised rect
    float pixelWidth() const { return pixelRect().width; }
    float pixelHeight() const { return pixelRect().height; }
    // Width / height of the pixel rect unless set explicitly.
    float aspect() const;
    void setAspect(float a) { aspectOverride_ = a; }
    void resetAspect() { aspectOverride_ = 0; }

    // Camera space (+Z forward) to clip space; depth maps near..far to -1..1. An override set
    // by a component (mirrors clip at their plane) replaces the one made from the settings.
    Mat4 projectionMatrix() const;
    void setProjectionOverride(const Mat4& m) { projectionOverride_ = m, hasProjectionOverride_ = true; }
    void resetProjectionOverride() { hasProjectionOverride_ = false; }
    bool hasProjectionOverride() const { return hasProjectionOverride_; }
    // The projection from the settings alone (what an override usually starts from).
    Mat4 settingsProjectionMatrix() const;
    // World to camera space: the inverse of the camera's position and rotation (scale ignored).
    Mat4 worldToCameraMatrix() const;
    Mat4 cameraToWorldMatrix() const;
    Mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    Vec3 worldToScreenPoint(const Vec3& world) const;
    Vec3 worldToViewportPoint(const Vec3& world) const;
    Vec3 screenToWorldPoint(const Vec3& screen) const;
    Vec3 viewportToWorldPoint(const Vec3& viewport) const;
    Vec3 screenToViewportPoint(const Vec3& screen) const;
    Vec3 viewportToScreenPoint(const Vec3& viewport) const;
    // From the near plane through the point; the direction is a unit vector.
    Ray screenPointToRay(const Vec2& screen) const;
    Ray viewportPointToRay(const Vec2& viewport) const;

    // Whether a world box is at least partly inside this camera's view volume.
    bool seesBounds(const Vec3& center, const Vec3& extents) const;

    // Copies every setting of another camera (not its transform).
    void copyFrom(const Camera& other);

    // First enabled camera on an active object tagged "MainCamera", in depth order; none if absent.
    static Camera* main(World& w);
    static Camera* main();  // in World::current()
    // Enabled cameras on active objects, by depth (ties: enable order).
    static std::vector<Camera*> allCameras(World& w);
    static std::vector<Camera*> allCameras();

    void onEnable() override;
    void onDisable() override;
    static void describe(ClassBuilder<Camera>& c);

private:
    float aspectOverride_ = 0;
    Mat4 projectionOverride_{1};
    bool hasProjectionOverride_ = false;
};

// Whether a world box is at least partly inside the clip volume of a view-projection matrix.
bool boxInClipVolume(const Mat4& viewProjection, const Vec3& center, const Vec3& extents);

}  // namespace pf
