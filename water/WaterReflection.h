#pragma once
// The mirror behind a surface's dynamic reflections. On the surface's reflection plane
// ("Undara_reflectionObject"), it keeps a camera that sees the scene mirrored in the water
// plane, clipped at the plane so nothing under the water shows, drawing into the render texture
// its plane's material holds as "_ReflectionTex" (which the surface copies into its own
// material). The plane itself is not drawn. Lives and sleeps with the plane: the surface
// switches the plane on only on the tiers that reflect.
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Texture.h"

namespace pf {
class Camera;
}

namespace water {

class WaterReflection : public pf::Component {
public:
    float textureScale = 0.5f;     // the texture's size as a share of the screen's
    float clipOffset = 0.05f;      // the clip plane sits this far above the water
    uint32_t reflectLayers = ~(1u << 4);  // what shows in the mirror (not the water itself)

    static constexpr int kMinTextureSize = 16;
    static constexpr const char* kCameraName = "Undara reflection camera";

    pf::Camera* reflectionCamera() const;
    const pf::RenderTexturePtr& texture() const { return texture_; }
    // The viewing camera mirrored: its position and orientation reflected in the plane y = h.
    static void mirrorPose(const pf::Transform& viewer, float h, pf::Vec3& position, pf::Quat& rotation);
    // A projection that draws nothing below the plane (a camera-space plane, ax + by + cz + d >= 0
    // kept), mirrored left to right so the image reads like a reflection.
    static pf::Mat4 clippedMirrorProjection(const pf::Mat4& projection, const pf::Vec4& cameraSpacePlane);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;

    static void describe(pf::ClassBuilder<WaterReflection>& c);

private:
    pf::Camera* viewer() const;
    void ensureTexture();

    pf::RenderTexturePtr texture_;
    pf::Ref<pf::Camera> camera_;
};

}  // namespace water
