#pragma once
// Lights and projectors as data for the renderer.
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Material.h"

namespace pf {

class World;

enum class LightType { Spot, Directional, Point, Area };
template <>
inline constexpr std::array enumNames<LightType> = {"Spot", "Directional", "Point", "Area"};

enum class LightShadows { None, Hard, Soft };
template <>
inline constexpr std::array enumNames<LightShadows> = {"None", "Hard", "Soft"};

enum class LightRenderMode { Auto, ForcePixel, ForceVertex };
template <>
inline constexpr std::array enumNames<LightRenderMode> = {"Auto", "ForcePixel", "ForceVertex"};

class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color{1, 1, 1, 1};
    float intensity = 1;
    float range = 10;
    float spotAngle = 30;  // full cone angle, degrees
    TexturePtr cookie;
    float cookieSize = 10;  // directional cookies: world size of one repeat
    uint32_t cullingMask = 0xffffffffu;
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1;
    float shadowBias = 0.05f;
    LightRenderMode renderMode = LightRenderMode::Auto;

    // Enabled lights on active objects, in enable order.
    static std::vector<Light*> allLights(World& w);

    void onEnable() override;
    void onDisable() override;
    static void describe(ClassBuilder<Light>& c);
};

// Projects its material along +Z of its object onto what lies in its frustum.
class Projector : public Component {
public:
    MaterialPtr material;
    float fieldOfView = 60;
    float nearClipPlane = 0.1f;
    float farClipPlane = 100;
    float aspectRatio = 1;
    bool orthographic = false;
    float orthographicSize = 10;
    uint32_t ignoreLayers = 0;  // layer mask of objects not projected on

    // World to the projector's clip space (x, y and z in -1..1 inside its frustum), the way a
    // camera at the projector's pose with these settings would see it.
    Mat4 projectionMatrix() const;
    Mat4 worldToProjectorMatrix() const;
    Mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToProjectorMatrix(); }

    void onEnable() override;
    void onDisable() override;
    static void describe(ClassBuilder<Projector>& c);
};

}  // namespace pf
