#pragma once
// The one scene-wide water object ("UNDARA_Module"): platform tier and global switches, the
// camera the water follows, height queries for any world point (computed on the CPU from the
// same texture, offsets and scales the surface feeds its material), the camera's depth below
// the water ten times a second, the under-water view switch and the water sounds.
#include <array>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "water/WaterTypes.h"

namespace pf {
class Camera;
class AudioSource;
class Renderer;
class ParticleSystem;
}  // namespace pf

namespace water {

class UndaraObject;
class UndaraModuleLib;
class fx_soundModule;
class UndaraModuleFX;

class UndaraModule : public pf::Component {
public:
    UndaraModule();

    // ---- configuration ----
    int kilnVersionIndex = 0;
    std::vector<std::string> kilnVersionOptions;
    bool includePresetsInBuild = false;
    bool useDarkUI = true;
    bool useUVReversal = false;
    pf::Ref<pf::GameObject> setCamera;  // defaults to the main camera
    pf::Ref<pf::GameObject> setTrack;   // carries the ambient sound; defaults to setCamera
    bool enableUnderwaterPhysics = true;
    bool enableUnderwaterFX = true;
    bool enableUnderwaterDeferred = true;
    bool enableInteraction = true;
    bool enableRefraction = true;
    bool enableDynamicReflections = true;
    bool enableSoravel = false;
    float etherealScroll = 0.1f;
    bool enableBlur = true;
    pf::Color underwaterColor{0.58f, 0.61f, 0.61f, 0};
    bool enableTransition = true;
    float blurAmount = 0.005f;
    float refractionAmount = 20;
    float cameraPlane_offset = 0.1f;
    float transition_offset = 0.1f;
    bool showDebug = false;
    int blurSamples = 20;
    bool causticsOnMobile = false;
    int causticObjectNum = 25;
    int maxEmission = 5000;
    bool playSounds = true;
    float maxVolume = 1;
    int maxSounds = 10;
    std::vector<pf::AudioClipPtr> defaultSplashSound;
    pf::TemplateRef soundObject;
    float hitAmt = 1;
    float origDepthAmt = 1;
    float setvolumetarget = 0.65f;
    float setvolume = 0.65f;

    // ---- run-time state ----
    std::string undaraVersionNumber;
    std::string kilnVersion = "---";
    pf::Ref<pf::Camera> setCameraComponent;
    float currentSurfaceLevel = 0;
    float currentObjectDepth = 0;  // camera depth below the surface: positive under water
    float currentObjectIsOver = 0;
    float currentTransitionDepth = 0;
    float underTrans = 0;
    std::array<float, kHeightSlots> heightValues{};
    float doTransitionTimer = 0;
    pf::Color reflectColor{0, 0, 0, 0};
    // Values taken from the surface while under water.
    float underFogSpread = 0, underFogDist = 0, underLight = 0;
    float refraction = 0, refractionSpeed = 0, refractionScale = 0;
    // Scene-wide: the camera is under water; a surfacing effect is pending. Kept in the world so
    // that worlds side by side each see their own camera.
    struct Shared {
        bool isUnderwater = false;
        bool doWaterTransition = false;
    };
    static bool& isUnderwater(pf::World& w) { return w.shared<Shared>().isUnderwater; }
    static bool& doWaterTransition(pf::World& w) { return w.shared<Shared>().doWaterTransition; }

    // Effect shaders looked up at start, and the two of the current tier.
    pf::ShaderPtr shaderPlaneBasic, shaderRefractMobile, shaderDebris, shaderPlanePro, shaderRefractPro;
    pf::ShaderPtr usePlaneShader, useDropletShader;

    // ---- height queries ----
    // The ten-slot result at a world point. One array, reused by every call: copy to keep.
    const std::array<float, kHeightSlots>& UndaraGetHeightAll(const pf::Vec3& p);
    // One slot by mode name ("height", "surfaceLevel", ...); 0 for an unknown name.
    float UndaraGetHeight(const pf::Vec3& p, const std::string& mode);
    void CalculateHeights(const pf::Vec3& p);
    // Flow direction in the horizontal plane (x, z) for an angle in degrees.
    static pf::Vec2 UndaraConvertAngleToDegrees(float degrees);
    static pf::Vec2 UndaraConvertAngleToVector(float degrees);

    // ---- timers and the under-water switch ----
    void StoreSurfaceHeight();
    void checkUnderwaterEffects();
    pf::Routine checkWaterTransition();
    void PlayUnderwaterSound();

    // ---- effects of the splash system ----
    // Emits addRate particles into the live instance of system fxSystem (0-based) at effectPos
    // with the given size, rotation (degrees), rotation speed, velocity and tint (times each
    // particle's own colour). Without an effects component or instance nothing happens; an index
    // outside the systems is dropped with one warning per index.
    void AddFX(int fxSystem, const pf::Vec3& effectPos, int addRate, float addSize, float addRot, float addARot,
               const pf::Vec3& addVeloc, const pf::Color& addCol);

    // ---- splash sounds from the pool ----
    void AddSoundFX(const pf::AudioClipPtr& sndClip, const pf::Vec3& soundPos, const pf::Vec3& sndVelocity);
    void AddSound(int sndMode, const pf::Vec3& soundPos, const pf::Vec3& sndVelocity);

    // Results of the last calculation.
    float calcHeight() const { return h_; }
    float calcBaseLevel() const { return base_; }
    bool calcFoundWater() const { return found_; }
    UndaraObject* targetSurface() const;

    // Wiring found at start.
    UndaraModuleLib* library() const;
    UndaraModuleFX* effects() const;
    fx_soundModule* soundModule() const;
    pf::GameObject* refractionPlane() const { return refractPlane_.get(); }
    pf::GameObject* dropletPlane() const { return droplets_.get(); }
    pf::GameObject* fadePlane() const { return fade_.get(); }
    pf::GameObject* debris() const { return debris_.get(); }
    pf::Renderer* refractionPlaneRenderer() const;
    // The under-water refraction plane's material (surfaces write "undaraHeight" there).
    pf::MaterialPtr refractionPlaneMaterial() const;
    pf::AudioSource* underwaterSound() const;
    const std::vector<pf::Ref<pf::AudioSource>>& soundPool() const { return soundPool_; }
    int soundRing() const { return soundRing_; }
    pf::Camera* camera() const;

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void onApplicationQuit() override;

    static void describe(pf::ClassBuilder<UndaraModule>& c);

private:
    void applyCameraDefaults();
    void chooseEffectShaders();
    void playPooled(const pf::Vec3& pos, float volume, float pitch);
    void showRenderer(pf::GameObject* o, bool on) const;
    void parkUnderModule(pf::GameObject* o) const;
    void attachToCamera(pf::GameObject* o, const pf::Vec3& localPos, const pf::Vec3& localEuler) const;

    float h_ = -1, base_ = -1, deep_ = -1, detail_ = -1;
    bool found_ = false;
    pf::Ref<UndaraObject> target_;
    pf::Ref<UndaraModuleLib> library_;
    pf::Ref<UndaraModuleFX> effects_;
    std::vector<int> warnedSystems_;
    pf::Ref<fx_soundModule> sound_;
    pf::Ref<pf::GameObject> refractPlane_, droplets_, fade_, soundEffects_, debris_, bubbles_, ripples_;
    bool ripplesLooked_ = false;
    std::vector<pf::Ref<pf::AudioSource>> soundPool_;
    pf::Ref<pf::AudioSource> underwaterSound_;
    int soundRing_ = 0;
};

}  // namespace water
