#pragma once
// A sky dome that stays round the camera (its parent) at twice the far clip distance, and
// switches between a see-through and a sphere-mapped look.
#include <string>
#include <vector>

#include "flow/FlowTypes.h"
#include "platform/Camera.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/MeshRenderer.h"
#include "platform/Texture.h"

namespace flow {

class BetterSkyboxHandler : public pf::Component {
public:
    static constexpr const char* kSkyObject = "BS_SkyObject";
    static constexpr int kSkyQueue = 1998;  // just before the opaque geometry

    std::string BSVersionNumber = "0.1";
    int skyIndex = 0;
    int skyUseIndex = 0;
    std::vector<std::string> skyOptions{" OFF ", "Horizon Fix", "Custom SphereMap (2D)", "Custom ShereMap (CUBE)"};
    bool lockRotation = false;
    float yRotation = 0;  // degrees
    pf::TexturePtr customSpheremap2D;
    pf::MaterialPtr useMat;
    pf::MaterialPtr alphaMat;
    pf::Ref<pf::Camera> useCamera;
    pf::Ref<pf::Renderer> thisRender;
    float setScale = 200;
    pf::CameraClearFlags saveCamFlag = pf::CameraClearFlags::Skybox;

    void start() override;
    void lateUpdate() override;
    void onEnable() override;
    void onDisable() override;
    void onApplicationQuit() override;
    static void describe(pf::ClassBuilder<BetterSkyboxHandler>& c);

private:
    // The parent's camera and the sky child's renderer, looked up again while missing.
    bool findParts();
    void switchSky();
    MissingRefs missing_;
};

}  // namespace flow
