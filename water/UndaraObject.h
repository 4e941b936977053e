#pragma once
// A body of water: picks the shader variant for the platform tier, feeds the surface material
// once per frame after all other updates, scrolls the wave textures, lets an infinite ocean follow
// the camera, and carries the preset operations (load, blend, save, rename, delete).
//
// The water module's height query reads `useDpWvHt`, `useDtHt`, the `_undara_uv*` offsets and the
// main material's texture scales from here, so floating bodies ride the same waves the shader
// draws: keep the feed and the query in step.
#include <string>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Material.h"
#include "water/PresetFile.h"
#include "water/WaterTypes.h"

namespace pf {
class MeshRenderer;
class Renderer;
}

namespace water {

class UndaraModule;
class UndaraModuleLib;

class UndaraObject : public pf::Component {
public:
    UndaraObject();

    // ---- General ----
    int typeIndex = 0;
    float overallScale = 1;
    float overallBright = 1;
    float overallTransparency = 1;
    float projectHeight = 1;
    float heightScale = 1;
    bool enableCustomTextures = false;
    bool useDarkUI = true;

    // ---- Waves ----
    float waveHeight = 0;
    float detailHeight = 0;
    float waveShoreHeight = 0;
    float waveScale = 0;
    float detailScale = 0;
    float waveShoreScale = 0;
    float shoreInfluence = 0;
    float normalShore = 0;
    float waveBreakAmt = 1;
    float waveTessAmt = 8;
    float waveTessMin = 0;
    float waveTessSpread = 0.2f;

    // ---- Flow ----
    float flow_dir_degrees = 0;
    float flowSpeed = 0.1f;
    float shoreSpeed = 0.1f;
    float waveSpeed = 0.1f;
    float foamSpeed = 0.1f;
    pf::Vec2 flow_dir{0.0015f, 0.0015f};
    pf::Vec2 shore_dir{0.0015f, 0.0015f};

    // ---- Surface light ----
    float lightAbsorb = 0.125f;
    float shadowAmount = 0.5f;
    float lightRefract = 1;
    float refractShift = 1;
    float refractScale = 1;
    float blurSpread = 0.1f;
    float surfaceSmooth = 1;
    float colorHeight = 6;
    float colorHeightSpread = 2.5f;

    // ---- Colours ----
    pf::Color colorSurfHigh{0.25f, 0.5f, 1, 0.75f};
    pf::Color colorSurfLow{0, 0, 0, 0};
    pf::Color depthColor{0, 0, 0, 0};
    pf::Color depthColorR{0, 0, 0, 0};
    pf::Color depthColorG{0, 0, 0, 0};
    pf::Color depthColorB{0, 0, 0, 0};
    pf::Color specColorH{0, 0, 0, 0};
    pf::Color specColorL{0, 0, 0, 0};
    pf::Color tideColor{0, 0, 0, 0};
    float specScatterWidth = 0;
    float specScatterAmt = 0;
    float tideAmount = 0;
    float tideSpread = 0;

    // ---- Reflection ----
    bool enableDynamicReflections = true;
    float reflectDist = 0.2f;
    float reflectDistUnderAmt = 0.2f;
    float reflectSpread = 0.05f;
    pf::Color colorDynReflect{1, 1, 1, 0.4f};
    float reflectionOffset = 0.35f;

    // ---- Foam and edge ----
    float foamScale = 0.5f;
    float foamAmt = 0.3f;
    float foamMoveSpeed = 1;
    pf::Color foamColor{0.9f, 0.9f, 0.9f, 0.9f};
    float shallowFoamAmt = 1;
    float hFoamHeight = 5.5f;
    float hFoamAmt = 1;
    float hFoamSpread = 2;
    float edgeSpread = 0.3f;
    float edgeBlend = 0.3f;
    pf::Color edgeColor{0.9f, 0.9f, 0.9f, 0.9f};

    // ---- Under water ----
    bool enableUnderwaterFX = true;
    bool enableUnderRefraction = true;
    float underRefractionAmount = 1;
    float underRefractionScale = 1;
    float underRefractionSpeed = 1;
    bool enableUnderBlur = true;
    float underBlurAmount = 0.01f;
    int blurSamples = 20;
    bool enableUnderAutoFog = true;
    pf::Color underwaterColor{0.2f, 0.2f, 1, 1};
    bool enableUnderEthereal = true;
    float etherealShift = 0.1f;
    float underwaterFogDist = 1;
    float underwaterFogSpread = 1;
    bool enableUnderDebris = true;

    // ---- Shadow ----
    bool castshadowIsOn = true;
    float castshadowStrength = 0;
    float castshadowFade = 0;
    pf::Color castshadowColor{0, 0, 0, 1};

    // ---- Interaction ----
    bool splashIsOn = true;
    float UpdateSpeed = 0.5f;
    float rippleSensitivity = 0;
    float splashSensitivity = 0.2f;

    // ---- Presets ----
    int presetIndex = 0;
    int presetUseIndex = 0;
    std::vector<std::string> presetOptions;
    int presetFileIndex = 0;
    int presetFileUseIndex = 0;
    std::vector<std::string> presetFiles;
    std::string presetFile = "/RESOURCES/_PRESETS.txt";
    std::string baseDir = "UNDARA - WATER SYSTEM 2";
    std::string presetDataString;
    std::vector<std::string> presetDataArray;
    bool presetsLoaded = false;
    int presetTransIndexFrm = 0;
    int presetTransIndexTo = 0;
    bool presetStartTransition = false;
    float presetTransitionTime = 3;
    float presetTransitionCurrent = 1;
    std::string presetSaveName = "my custom preset";
    bool presetToggleSave = false;
    bool enableUnderDebrisWrite = false;

    // ---- Shaders by name, looked up at start ----
    pf::ShaderPtr shader_SurfaceBasic, shader_SurfaceScaleBasic, shader_SurfaceUnderBasic, shader_RefractBasic;
    pf::ShaderPtr shader_SurfaceBasicDX11, shader_UnderBasicDX11;
    pf::ShaderPtr shader_SurfaceIOS, shader_UnderIOS, shader_SurfaceAndroid, shader_UnderAndroid;
    pf::ShaderPtr shader_SurfaceProDX11, shader_SurfaceScalePro, shader_UnderProDX11, shader_RefractProDX11;
    pf::ShaderPtr shader_SurfacePro, shader_UnderPro, shader_RefractPro;
    // The four working shaders of the current tier.
    pf::ShaderPtr shaderSurface, shaderSurfaceScale, shaderUnderwater, shaderUnderwaterFX;

    // ---- Derived values other components read ----
    float useWaveHt = 0, useDetHt = 0, usewaveShoreHt = 0;
    float useDpWvHt = 0, useDtHt = 0;  // heights the module's query multiplies into its samples
    float setflowSpeed = 0, setshoreflowSpeed = 0;
    pf::Vec2 wave_speed{0, 0}, shore_speed{0, 0};
    pf::Vec2 wave_dir{0, 0}, foam_dir{0, 0};
    float _undara_uvx = 0, _undara_uvy = 0;
    float _undara_uv2x = 0, _undara_uv2y = 0;
    float _undara_uv3x = 0, _undara_uv3y = 0;
    float _undara_uv4x = 0, _undara_uv4y = 0;
    float _undara_uv5x = 0, _undara_uv5y = 0;
    float _undara_uv6x = 0, _undara_uv6y = 0;
    float _undara_uv7x = 0, _undara_uv7y = 0;
    float currentWaterLevel = 0;    // camera depth below the surface: positive below
    float currentSurfaceLevel = 0;  // surface height at the camera
    std::string undaraVersionNumber;
    std::vector<std::string> typeOptionsList() const;

    // ---- State ----
    bool hasStarted = false;
    bool pixelsAreSet = false;
    bool oceanHasStarted = false;
    bool texturesWereSet = false;
    bool refractChanged = false;
    bool xScaleChanged = true;
    bool userenderTex = false;
    bool farShaderApplied = false;
    int appliedTier = -1;
    float waveFac = 1;
    float animationSpeed = 1;
    float retFloat = 0;
    float outValue = 0;
    pf::Color outColor{0, 0, 0, 0};
    pf::Vec2 waveTexVec2{0, 0};
    float saveScale = 1;
    float setScale = 1;
    float spacer = 4;
    float setWavScale = 0, setDetScale = 0;
    float uvMult = 0, uvMult2 = 0, uvMult3 = 0, uvMult4 = 0.1f, uvMult5 = 0, uvMult6 = 0;
    pf::Vec2 setSpace{0, 0}, setSpace2{0, 0}, setSpace3{0, 0}, setSpace4{0, 0}, setSpace5{0, 0}, setSpace6{0, 0};
    pf::Vec2 savePos{0, 0}, savePos2{0, 0}, savePos3{0, 0}, savePos4{0, 0};
    // This frame's snap offsets of the three wave layers (cleared every frame).
    pf::Vec2 snapA{0, 0}, snapB{0, 0}, snapC{0, 0};
    pf::Color useFoamColor, useDepthColor, useEdgeColor;
    float refractFlag = 0;

    // Change caches: a value goes to the material only when it differs from its cache.
    float currentBlurSamples, currentWaveScale, currentDetailScale, currentNormalShore, currentWaveBreakAmt;
    float currentRefractScale, currentWaveHeight, currentDetailHeight, currentWaveFac, currentWaveShoreHeight;
    float currentWaveShoreScale, currentLightAbsorb, currentShadowAmount, currentLightRefract;
    float currentRefractFlag, currentUseReflection, currentReflectDist, currentReflectSpread;
    float currentReflectionOffset, currentReflectDistUnderAmt, currentBlurSpread, currentSurfaceSmooth;
    float currentUnderwaterFogDist, currentSpecScatterWidth, currentSpecScatterAmt, currentTideSpread;
    float currentFoamScale, currentShallowFoamAmt, currentFoamMoveSpeed, currentHFoamHeight, currentHFoamAmt;
    float currentHFoamSpread, currentEdgeBlend, currentUVReversal, currentDetScaleH, currentOverallScale;
    pf::Color currentColorSurfHigh, currentColorSurfLow, currentDepthColor, currentDepthColorR, currentDepthColorG;
    pf::Color currentDepthColorB, currentUnderwaterColor, currentSpecColorH, currentSpecColorL, currentTideColor;
    pf::Color currentColorDynReflect, currentFoamColor, currentEdgeColor;
    pf::Vec2 currentFlowDir, currentShoreDir;

    // ---- Operations ----
    void StoreSurfaceHeight();
    void MarkAsStarted();
    void StorePixels();
    float floatRound(float x);
    pf::Color LinearTransfer(const pf::Color& c);
    float LinearVal(float v);
    void ResetFlagVariables();

    // Presets.
    void PresetSetFile();
    void PresetSetFileBuild();
    void PresetGetData();
    void PresetGetDataBuild();
    void PresetLoad();
    void PresetUpdate();
    void UndaraSetPreset(int fileIndex, int useIndex);
    void SetPresetTransition(int frmIndex, int toIndex, float setDuration);
    void SetLerpTransition(int frmIndex, int toIndex, float setLerp);
    void PresetDoTransition();
    pf::Color PresetGetColor(int presetCheck, const std::string& presetKey);
    float PresetGetFloat(int presetCheck, const std::string& presetKey);
    void PresetSave(const std::string& useName);
    void PresetRename(const std::string& oldName, const std::string& newName);
    void PresetDelete(const std::string& preName);

    // The folder of the folder store: data area + "/" + baseDir; empty when baseDir is unsafe.
    std::string presetFolder() const;
    // The surface's current look as a preset (the first nine colours from the material).
    preset::Preset currentPreset(const std::string& name) const;

    // Wiring found at start.
    UndaraModule* module() const;
    UndaraModuleLib* library() const;
    pf::MeshRenderer* mainRenderer() const;
    pf::MeshRenderer* farRenderer() const;
    pf::MeshRenderer* reflectionRenderer() const;
    // M and F: the main surface's and far plane's shared materials.
    pf::MaterialPtr surfaceMaterial() const;
    pf::MaterialPtr farMaterial() const;

    void awake() override;
    void start() override;
    void lateUpdate() override;
    void onApplicationQuit() override;

    static void describe(pf::ClassBuilder<UndaraObject>& c);

private:
    void chooseShaders(int tier);
    void lookUpShaders();
    void feedScales(pf::Material& M, float sx);
    void feedTable(pf::Material& M, pf::Material* F, float sx);
    void stepOcean(pf::Material& M, pf::Material* F, float sx);
    void animateTextures(pf::Material& M, pf::Material* F);
    bool presetLine(int index, preset::Preset& out) const;
    void readPresetText(const std::string& text, const std::string& label);
    bool rewritePresetFile(const std::vector<std::string>& lines);
    std::string presetFilePath() const;

    pf::Ref<UndaraModule> module_;
    pf::Ref<UndaraModuleLib> library_;
    pf::Ref<pf::MeshRenderer> main_, far_, reflection_;
    pf::Ref<pf::GameObject> reflectionObject_;
    pf::Ref<pf::Component> flowGenerator_;
    pf::MaterialPtr ownSurfaceMaterial_, ownFarMaterial_;
    // Every line of the current preset file as read, so rewrites keep lines we could not parse.
    std::vector<preset::FileLines::Raw> presetRaw_;
    bool presetFromBuild_ = false;
    bool waveHeightChanged_ = false, detailHeightChanged_ = false;
    bool tierApplied_ = false;
};

}  // namespace water
