#include "water/UndaraObject.h"

#include <cmath>

#include "platform/Camera.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Rendering.h"
#include "platform/World.h"
#include "water/UndaraModule.h"
#include "water/UndaraModuleLib.h"
#include "water/WaterShaders.h"

namespace water {

namespace {

constexpr float kOceanYaw = 183.2475f;

using pf::Color;
using pf::lerp;
using pf::Vec2;
using pf::Vec3;

// Where each number slot of a preset line lives in the surface, and how it moves.
enum class Slot { None, Loaded, Blended };
struct NumberSlot {
    float UndaraObject::*field = nullptr;
    Slot mode = Slot::None;
};

const std::array<NumberSlot, preset::kNumberCount>& numberSlots() {
    static const std::array<NumberSlot, preset::kNumberCount> slots = [] {
        std::array<NumberSlot, preset::kNumberCount> s{};
        auto set = [&](size_t k, float UndaraObject::*f, Slot m) { s[k] = {f, m}; };
        set(0, &UndaraObject::overallScale, Slot::None);
        set(1, &UndaraObject::lightAbsorb, Slot::Blended);
        set(2, &UndaraObject::lightRefract, Slot::Blended);
        set(3, &UndaraObject::refractShift, Slot::Blended);
        set(5, &UndaraObject::blurSpread, Slot::Blended);
        set(6, &UndaraObject::surfaceSmooth, Slot::Blended);
        set(7, &UndaraObject::reflectDist, Slot::Blended);
        set(8, &UndaraObject::reflectSpread, Slot::Blended);
        set(9, &UndaraObject::reflectionOffset, Slot::Blended);
        set(10, &UndaraObject::edgeBlend, Slot::Blended);
        set(11, &UndaraObject::normalShore, Slot::Blended);
        set(12, &UndaraObject::specScatterAmt, Slot::Blended);
        set(13, &UndaraObject::specScatterWidth, Slot::Blended);
        set(14, &UndaraObject::hFoamHeight, Slot::Blended);
        set(15, &UndaraObject::hFoamAmt, Slot::Blended);
        set(16, &UndaraObject::hFoamSpread, Slot::Blended);
        set(17, &UndaraObject::foamAmt, Slot::Blended);
        set(18, &UndaraObject::foamScale, Slot::Blended);
        set(19, &UndaraObject::edgeSpread, Slot::Blended);
        set(20, &UndaraObject::detailHeight, Slot::Blended);
        set(21, &UndaraObject::detailScale, Slot::Loaded);
        set(22, &UndaraObject::UpdateSpeed, Slot::Blended);
        set(23, &UndaraObject::rippleSensitivity, Slot::Blended);
        set(24, &UndaraObject::splashSensitivity, Slot::Blended);
        set(25, &UndaraObject::reflectDistUnderAmt, Slot::Blended);
        set(26, &UndaraObject::underRefractionAmount, Slot::Blended);
        set(27, &UndaraObject::underBlurAmount, Slot::Blended);
        set(28, &UndaraObject::etherealShift, Slot::Blended);
        set(29, &UndaraObject::underwaterFogDist, Slot::Blended);
        set(30, &UndaraObject::underwaterFogSpread, Slot::Blended);
        set(31, &UndaraObject::waveHeight, Slot::Blended);
        set(32, &UndaraObject::waveShoreHeight, Slot::Blended);
        set(33, &UndaraObject::waveScale, Slot::Loaded);
        set(34, &UndaraObject::waveShoreScale, Slot::Blended);
        set(35, &UndaraObject::shoreSpeed, Slot::Blended);
        // 36: the debris switch, handled on its own.
        set(37, &UndaraObject::tideAmount, Slot::Blended);
        set(38, &UndaraObject::tideSpread, Slot::Blended);
        set(39, &UndaraObject::underRefractionScale, Slot::Loaded);
        set(40, &UndaraObject::underRefractionSpeed, Slot::Blended);
        // 41: the surface type, written only.
        set(42, &UndaraObject::waveBreakAmt, Slot::Blended);
        set(43, &UndaraObject::shallowFoamAmt, Slot::Blended);
        set(44, &UndaraObject::overallBright, Slot::Blended);
        set(45, &UndaraObject::overallTransparency, Slot::Blended);
        // 46: the flow direction, stored as a fraction of a turn.
        set(47, &UndaraObject::flowSpeed, Slot::Loaded);
        set(48, &UndaraObject::foamSpeed, Slot::Loaded);
        set(49, &UndaraObject::shadowAmount, Slot::Blended);
        set(51, &UndaraObject::castshadowStrength, Slot::Loaded);
        set(52, &UndaraObject::castshadowFade, Slot::Loaded);
        set(53, &UndaraObject::foamMoveSpeed, Slot::Blended);
        return s;
    }();
    return slots;
}

struct ColorSlot {
    Color UndaraObject::*field;
    const char* property;  // set on the material at load
    bool fromMaterial;     // written from the material's current colour
    bool blended;
};

const std::array<ColorSlot, preset::kColorCount>& colorSlots() {
    static const std::array<ColorSlot, preset::kColorCount> slots = {{
        {&UndaraObject::depthColor, "_DepthColor", true, true},
        {&UndaraObject::colorSurfHigh, "_HighColor", true, true},
        {&UndaraObject::colorSurfLow, "_LowColor", true, true},
        {&UndaraObject::depthColorR, "_DepthColorR", true, true},
        {&UndaraObject::depthColorG, "_DepthColorG", true, true},
        {&UndaraObject::depthColorB, "_DepthColorB", true, true},
        {&UndaraObject::specColorH, "_SpecColorH", true, true},
        {&UndaraObject::specColorL, "_SpecColorL", true, true},
        {&UndaraObject::colorDynReflect, "_DynReflColor", true, true},
        {&UndaraObject::foamColor, "_FoamColor", false, true},
        {&UndaraObject::edgeColor, "_EdgeColor", false, true},
        {&UndaraObject::underwaterColor, "_UnderColor", false, true},
        {&UndaraObject::tideColor, "_TideColor", false, true},
        {&UndaraObject::castshadowColor, "_castshadowColor", false, false},
    }};
    return slots;
}

float smoothBlend(float a, float b, float t) {
    const float s = pf::clamp01(t);
    return a + (b - a) * (3 * s * s - 2 * s * s * s);
}

}  // namespace

UndaraObject::UndaraObject() { ResetFlagVariables(); }

std::vector<std::string> UndaraObject::typeOptionsList() const {
    return {typeOptions.begin(), typeOptions.end()};
}

// ---- small operations ---------------------------------------------------------------------

float UndaraObject::floatRound(float x) {
    retFloat = pf::roundDecimals(x, 3);
    return retFloat;
}

Color UndaraObject::LinearTransfer(const Color& c) {
    outColor = c;
    return c;
}

float UndaraObject::LinearVal(float v) {
    outValue = v;
    return v;
}

void UndaraObject::ResetFlagVariables() {
    for (float* f : {&currentBlurSamples, &currentWaveScale, &currentDetailScale, &currentNormalShore,
                     &currentWaveBreakAmt, &currentRefractScale, &currentWaveHeight, &currentDetailHeight,
                     &currentWaveFac, &currentWaveShoreHeight, &currentWaveShoreScale, &currentLightAbsorb,
                     &currentShadowAmount, &currentLightRefract, &currentRefractFlag, &currentUseReflection,
                     &currentReflectDist, &currentReflectSpread, &currentReflectionOffset,
                     &currentReflectDistUnderAmt, &currentBlurSpread, &currentSurfaceSmooth,
                     &currentUnderwaterFogDist, &currentSpecScatterWidth, &currentSpecScatterAmt, &currentTideSpread,
                     &currentFoamScale, &currentShallowFoamAmt, &currentFoamMoveSpeed, &currentHFoamHeight,
                     &currentHFoamAmt, &currentHFoamSpread, &currentEdgeBlend, &currentUVReversal, &currentDetScaleH,
                     &currentOverallScale})
        *f = -1;
    for (Color* c : {&currentColorSurfHigh, &currentColorSurfLow, &currentDepthColor, &currentDepthColorR,
                     &currentDepthColorG, &currentDepthColorB, &currentUnderwaterColor, &currentSpecColorH,
                     &currentSpecColorL, &currentTideColor, &currentColorDynReflect, &currentFoamColor,
                     &currentEdgeColor})
        *c = Color(0, 0, 0, 0);
    currentFlowDir = Vec2(-1, -1);
    currentShoreDir = Vec2(-1, -1);
    texturesWereSet = false;
    refractChanged = false;
    xScaleChanged = true;
    waveTexVec2 = Vec2(0, 0);
}

void UndaraObject::StoreSurfaceHeight() {
    if (UndaraModule* m = module()) {
        currentWaterLevel = m->currentObjectDepth;
        currentSurfaceLevel = m->currentSurfaceLevel;
    }
}

void UndaraObject::MarkAsStarted() { hasStarted = true; }

void UndaraObject::StorePixels() {
    if (main_) pixelsAreSet = true;
}

// ---- wiring -------------------------------------------------------------------------------

UndaraModule* UndaraObject::module() const { return module_.get(); }
UndaraModuleLib* UndaraObject::library() const { return library_.get(); }
pf::MeshRenderer* UndaraObject::mainRenderer() const { return main_.get(); }
pf::MeshRenderer* UndaraObject::farRenderer() const { return far_.get(); }
pf::MeshRenderer* UndaraObject::reflectionRenderer() const { return reflection_.get(); }

pf::MaterialPtr UndaraObject::surfaceMaterial() const {
    auto* r = main_.get();
    return r ? r->sharedMaterial() : nullptr;
}

pf::MaterialPtr UndaraObject::farMaterial() const {
    auto* r = far_.get();
    return r ? r->sharedMaterial() : nullptr;
}

void UndaraObject::awake() {
    if (typeIndex == int(SurfaceType::InfiniteOcean)) transform().setRotation(pf::euler(0, kOceanYaw, 0));
}

void UndaraObject::lookUpShaders() {
    auto& r = world().rendering();
    registerWaterShaders(r);
    pf::ShaderPtr* fields[17] = {&shader_SurfaceBasic,   &shader_SurfaceScaleBasic, &shader_SurfaceUnderBasic,
                                 &shader_RefractBasic,   &shader_SurfaceBasicDX11,  &shader_UnderBasicDX11,
                                 &shader_SurfaceIOS,     &shader_UnderIOS,          &shader_SurfaceAndroid,
                                 &shader_UnderAndroid,   &shader_SurfaceProDX11,    &shader_SurfaceScalePro,
                                 &shader_UnderProDX11,   &shader_RefractProDX11,    &shader_SurfacePro,
                                 &shader_UnderPro,       &shader_RefractPro};
    for (size_t i = 0; i < kSurfaceShaderNames.size(); ++i) *fields[i] = r.findShader(kSurfaceShaderNames[i]);
}

void UndaraObject::chooseShaders(int tier) {
    switch (tier) {
        case 1:
            shaderSurface = shader_SurfaceBasicDX11;
            shaderSurfaceScale = shader_SurfaceScaleBasic;
            shaderUnderwater = shader_UnderBasicDX11;
            shaderUnderwaterFX = shader_RefractBasic;
            break;
        case 2:
            shaderSurface = shader_SurfacePro;
            shaderSurfaceScale = shader_SurfaceScalePro;
            shaderUnderwater = shader_UnderPro;
            shaderUnderwaterFX = shader_RefractPro;
            break;
        case 3:
            shaderSurface = shader_SurfaceProDX11;
            shaderSurfaceScale = shader_SurfaceScalePro;
            shaderUnderwater = shader_UnderProDX11;
            shaderUnderwaterFX = shader_RefractProDX11;
            break;
        case 4:
            shaderSurface = shader_SurfaceIOS;
            shaderSurfaceScale = shader_SurfaceIOS;
            shaderUnderwater = shader_UnderIOS;
            shaderUnderwaterFX = shader_RefractBasic;
            break;
        case 5:
            shaderSurface = shader_SurfaceAndroid;
            shaderSurfaceScale = shader_SurfaceAndroid;
            shaderUnderwater = shader_UnderAndroid;
            shaderUnderwaterFX = shader_RefractBasic;
            break;
        default:
            shaderSurface = shader_SurfaceBasic;
            shaderSurfaceScale = shader_SurfaceScaleBasic;
            shaderUnderwater = shader_SurfaceUnderBasic;
            shaderUnderwaterFX = shader_RefractBasic;
            break;
    }
    if (UndaraModuleLib* lib = library()) {
        lib->shader1 = shaderSurface;
        lib->shader2 = shaderUnderwater;
        lib->shader3 = shaderUnderwaterFX;
        lib->shader4 = shaderSurfaceScale;
    }
}

void UndaraObject::start() {
    baseDir = "Resources/";

    pf::GameObject* mo = world().find(kModuleObjectName);
    if (mo) {
        module_ = mo->getComponent<UndaraModule>();
        library_ = mo->getComponent<UndaraModuleLib>();
    }
    if (!mo) pf::log::warning("UNDARA: Warning... UNDARA_Module game object cannot be found!");

    auto child = [this](const char* name) -> pf::GameObject* {
        pf::Transform* t = transform().find(name);
        return t ? &t->gameObject() : nullptr;
    };
    if (auto* o = child(kSurfaceChildName)) main_ = o->getComponent<pf::MeshRenderer>();
    if (auto* o = child(kFarPlaneChildName)) far_ = o->getComponent<pf::MeshRenderer>();
    if (auto* o = child(kReflectionChildName)) {
        reflectionObject_ = o;
        reflection_ = o->getComponent<pf::MeshRenderer>();
    }
    if (auto* o = child(kShorelineChildName)) flowGenerator_ = o->getComponent("Undara_flowGenerator");
    saveScale = transform().localScale().x;

    // Without data yet, read the store the module points at so the preset index means something.
    if (presetDataArray.empty()) {
        if (module() && module()->includePresetsInBuild)
            PresetSetFileBuild();
        else
            PresetSetFile();
    }
    PresetUpdate();
    PresetLoad();
    presetStartTransition = false;

    invokeRepeating("StoreSurfaceHeight", 0.1f, 0.1f);
    invoke("MarkAsStarted", 0.1f);
    invoke("StorePixels", 1.f);

    lookUpShaders();

    auto& r = world().rendering();
    r.setGlobalFloat("_isMac", 0);
    r.setGlobalFloat("_UndaraIsLinear", r.linearColorSpace ? 1.f : 0.f);
    r.setGlobalFloat("_isHDR", 0);

    if (UndaraModule* m = module()) undaraVersionNumber = m->undaraVersionNumber;
}

void UndaraObject::onApplicationQuit() {
    if (auto* o = reflectionObject_.get()) o->setActive(true);
}

// ---- the per-frame feed ---------------------------------------------------------------------

void UndaraObject::lateUpdate() {
    // A timed blend advances once per frame.
    if (presetStartTransition) PresetUpdate();

    pf::MeshRenderer* mainR = main_.get();
    const bool isOcean = typeIndex == int(SurfaceType::InfiniteOcean);
    if (!isOcean && (!mainR || !mainR->isVisible())) return;

    UndaraModule* mod = module();
    auto& rendering = world().rendering();
    const float t = float(world().time.time);

    // 2. Tier.
    if (mod) {
        useDarkUI = mod->useDarkUI;
        int tier = mod->kilnVersionIndex;
        if (tier < 0 || tier >= kTierCount) {
            if (tier != appliedTier)
                pf::log::warning("UNDARA: platform tier " + std::to_string(tier) + " is not 0..5; using 0");
            tier = 0;
        }
        if (mod->kilnVersionIndex != appliedTier) {
            chooseShaders(tier);
            farShaderApplied = false;
            appliedTier = mod->kilnVersionIndex;
        }
    }

    // 3. Materials of our own.
    if (mainR && !ownSurfaceMaterial_) {
        ownSurfaceMaterial_ = pf::Material::create(shaderSurface, "Undara surface");
        mainR->setSharedMaterial(ownSurfaceMaterial_);
    }
    if (auto* farR = far_.get(); farR && !ownFarMaterial_) {
        ownFarMaterial_ = pf::Material::create(shaderSurfaceScale, "Undara far plane");
        farR->setSharedMaterial(ownFarMaterial_);
    }
    pf::MaterialPtr Mp = surfaceMaterial();
    pf::MaterialPtr Fp = farMaterial();

    // 4. Above or below the water.
    if (mod && Mp) {
        const pf::ShaderPtr& want = currentWaterLevel < 0 ? shaderSurface : shaderUnderwater;
        if (Mp->shader() != want) Mp->setShader(want);
    }
    if (Fp && !farShaderApplied && mod) {
        Fp->setShader(shaderSurfaceScale);
        farShaderApplied = true;
    }

    // 5. Directions.
    if (flow_dir != currentFlowDir) {
        currentFlowDir = flow_dir;
        flow_dir = UndaraModule::UndaraConvertAngleToDegrees(flow_dir_degrees);
    }
    if (shore_dir != currentShoreDir) {
        currentShoreDir = shore_dir;
        shore_dir = UndaraModule::UndaraConvertAngleToDegrees(270);
    }
    waveFac = 1;
    userenderTex = true;

    if (!Mp) return;  // nothing to feed without the main surface
    pf::Material& M = *Mp;
    pf::Material* F = Fp.get();

    // 6. Blur samples.
    if (mod) {
        blurSamples = mod->blurSamples;
        if (float(blurSamples) != currentBlurSamples) {
            M.setFloat("_blurSamples", floatRound(float(blurSamples)));
            currentBlurSamples = float(blurSamples);
        }
    }

    // 7. Flow speeds.
    setflowSpeed = lerp(0.f, 0.3f, flowSpeed);
    wave_speed = -setflowSpeed * flow_dir;
    setshoreflowSpeed = lerp(0.f, 2.f, shoreSpeed);
    shore_speed = -setshoreflowSpeed * shore_dir;
    waveTexVec2 = wave_speed * t;
    M.setTextureOffset("_WaveTex", waveTexVec2);

    // 8. Offsets read back.
    const Vec2 s2 = M.getTextureOffset("_Surface2");
    const Vec2 fm = M.getTextureOffset("_FlowMap");
    M.setFloat("flowOffX", floatRound(s2.x));
    M.setFloat("flowOffY", floatRound(s2.y));
    M.setFloat("shoreOffX", floatRound(fm.x));
    M.setFloat("shoreOffY", floatRound(fm.y));
    M.setFloat("shoreWaveOffX", floatRound(waveTexVec2.x));
    M.setFloat("shoreWaveOffY", floatRound(waveTexVec2.y));

    // 9. Library textures, every second frame.
    if (!enableCustomTextures) {
        if (!texturesWereSet) {
            if (UndaraModuleLib* lib = library()) {
                const std::pair<const char*, pf::TexturePtr*> map[] = {
                    {"_WaveLargeTex", &lib->texDisplace}, {"_Surface1", &lib->texHeight1},
                    {"_Surface2", &lib->texHeight2},      {"_FoamTex", &lib->texFoam},
                    {"_WaveRamp", &lib->texRampWave},     {"_DepthRamp", &lib->texRampDepth},
                    {"_BlurRamp", &lib->texRampBlur},     {"_FoamRamp", &lib->texRampFoam},
                    {"_CubeTex", &lib->texCube1},         {"_WaveTex", &lib->texWave}};
                for (auto& [prop, tex] : map)
                    if (*tex) M.setTexture(prop, *tex);
            }
            texturesWereSet = true;
        } else {
            texturesWereSet = false;
        }
    }

    const float sx = transform().localScale().x;

    // 10. Scales, once started.
    if (hasStarted) feedScales(M, sx);

    // 11. Every frame.
    M.setFloat("_Phase", t);
    const Vec2 s1 = M.getTextureScale("_Surface1");
    M.setFloat("_dScaleX", floatRound(s1.x));
    M.setFloat("_dScaleY", floatRound(s1.y));
    M.setFloat("_Tess", floatRound(waveTessAmt));
    M.setFloat("_minDist", floatRound(lerp(-180.f, 0.f, waveTessMin)));
    M.setFloat("_maxDist", floatRound(lerp(20.f, 500.f, waveTessSpread)));
    M.setFloat("_Displacement", 1);
    useFoamColor = foamColor;
    useDepthColor = depthColor;
    useEdgeColor = edgeColor;

    // 12. Reflections, on tiers 2 and 3 only.
    const int tier = mod ? mod->kilnVersionIndex : 0;
    const bool reflectOn = mod && mod->enableDynamicReflections && enableDynamicReflections;
    pf::GameObject* reflObj = reflectionObject_.get();
    if (reflectOn && tierRendersReflections(tier)) {
        if (reflObj) {
            reflObj->transform().setLocalScale(Vec3(4, 1, 4));
            reflObj->setActive(true);
            reflObj->transform().setEulerAngles(currentWaterLevel < 0 ? Vec3(0, 0, 0) : Vec3(0, 0, 180));
        }
        if (auto* rr = reflection_.get())
            if (auto rm = rr->sharedMaterial())
                if (auto tex = rm->getTexture("_ReflectionTex")) M.setTexture("_ReflectionTex", tex);
    } else {
        userenderTex = false;
        if (reflObj) reflObj->setActive(false);
    }

    // 13. Refraction flag.
    refractFlag = mod && mod->enableRefraction ? 1.f : 0.f;
    if (refractFlag != currentRefractFlag) {
        refractChanged = true;
        currentRefractFlag = refractFlag;
    }

    // 14. The table.
    feedTable(M, F, sx);

    // Directions tidied before the ocean step.
    flow_dir = Vec2(std::clamp(flow_dir.x, -1.f, 1.f), std::clamp(flow_dir.y, -1.f, 1.f));
    shore_dir = Vec2(std::clamp(shore_dir.x, -1.f, 1.f), std::clamp(shore_dir.y, -1.f, 1.f));
    wave_dir = flow_dir;
    foam_dir = flow_dir;
    animationSpeed = 1;
    uvMult4 = 0.1f;
    snapA = snapB = snapC = Vec2(0, 0);

    // 15. Ocean, texture animation, then the height and reflection values.
    stepOcean(M, F, sx);
    animateTextures(M, F);

    M.setFloat("_undara_HeightProjection", floatRound(projectHeight));
    if (F) F->setFloat("_undara_HeightProjection", floatRound(projectHeight));
    if (waveHeightChanged_) {
        useDpWvHt = floatRound(lerp(0.0001f, 15.f, waveFac * waveHeight / 10.f));
        M.setFloat("_undara_DeepWaveHeight", useDpWvHt);
        if (F) F->setFloat("_undara_DeepWaveHeight", useDpWvHt);
    }
    if (detailHeightChanged_) {
        useDtHt = floatRound(lerp(0.0001f, 3.f, waveFac * detailHeight / 3.f));
        M.setFloat("_undara_DetailHeight", useDtHt);
        if (F) F->setFloat("_undara_DetailHeight", useDtHt);
    }
    if (detailScale != currentDetScaleH || xScaleChanged) {
        const float v = floatRound(detailScale * sx * 10.f);
        M.setFloat("_undara_detScale", v);
        if (F) F->setFloat("_undara_detScale", v);
        currentDetScaleH = detailScale;
    }
    const float dyn = reflectOn ? 1.f : 0.f;
    M.setFloat("_useDynamicReflections", dyn);
    if (F) F->setFloat("_useDynamicReflections", dyn);
    currentWaveFac = waveFac;
    refractChanged = false;
    (void)rendering;
}

void UndaraObject::feedScales(pf::Material& M, float sx) {
    xScaleChanged = true;

    setWavScale = waveScale * sx;
    M.setFloat("waveScale", floatRound(setWavScale));
    if (setWavScale != currentWaveScale) {
        M.setTextureScale("_Surface1", Vec2(setWavScale, setWavScale));
        M.setFloat("_dScaleX", floatRound(setWavScale));
        M.setFloat("_dScaleY", floatRound(setWavScale));
        M.setFloat("_TimeX", setWavScale);
        M.setFloat("_TimeY", setWavScale);
        uvMult2 = floatRound(setWavScale) * 0.1f * 0.15f;
        currentWaveScale = setWavScale;
    }

    setDetScale = detailScale * sx * 10.f;
    M.setFloat("detailScale", floatRound(setDetScale));
    if (setDetScale != currentDetailScale) {
        M.setTextureScale("_WaveLargeTex", Vec2(setDetScale, setDetScale));
        M.setTextureScale("_Surface2", Vec2(setDetScale, setDetScale));
        uvMult = floatRound(setDetScale) * 0.1f;
        uvMult6 = uvMult;
        uvMult5 = floatRound(setDetScale) * 0.1f * 12.f;
        currentDetailScale = setDetScale;
    }

    if (normalShore != currentNormalShore) {
        M.setFloat("normalShore", floatRound(normalShore));
        currentNormalShore = normalShore;
    }
    M.setFloat("shoreWaveScale", floatRound(M.getTextureScale("_WaveTex").x));
    if (waveBreakAmt != currentWaveBreakAmt) {
        M.setTextureScale("_WaveTex", Vec2(floatRound(waveBreakAmt), 0));
        currentWaveBreakAmt = waveBreakAmt;
    }
}

void UndaraObject::feedTable(pf::Material& M, pf::Material* F, float sx) {
    UndaraModule* mod = module();
    auto& rendering = world().rendering();
    const float t = float(world().time.time);
    (void)F;

    const auto sendF = [&](const char* name, float& cache, float source, float value) {
        if (source != cache) {
            M.setFloat(name, value);
            cache = source;
        }
    };
    const auto sendC = [&](const char* name, Color& cache, const Color& value) {
        if (value != cache) {
            M.setColor(name, value);
            cache = value;
        }
    };

    if (refractScale != currentRefractScale || xScaleChanged) {
        const float rs = lerp(0.f, 2.25f, refractScale);
        M.setFloat("_RefrScale", floatRound(rs));
        M.setFloat("_MasterScale", floatRound(sx * rs));
        M.setFloat("_WaveAmt", floatRound(sx * rs));
        M.setFloat("_NormalAmt", floatRound(10.f * sx * rs));
        currentRefractScale = refractScale;
    }
    M.setFloat("_ShoreAmt", floatRound(std::sin(0.75f * t) * 4.5f - 3.5f));
    tideAmount = std::sin(0.45f * t) * 0.2f + 0.3f;
    M.setFloat("_TideAmount", floatRound(tideAmount));

    waveHeightChanged_ = waveHeight != currentWaveHeight || waveFac != currentWaveFac;
    if (waveHeightChanged_) {
        useWaveHt = floatRound(lerp(0.0001f, 10.f, waveFac * waveHeight / 10.f));
        M.setFloat("_WaveHeight", useWaveHt);
        currentWaveHeight = waveHeight;
    }
    detailHeightChanged_ = detailHeight != currentDetailHeight || waveFac != currentWaveFac;
    if (detailHeightChanged_) {
        useDetHt = floatRound(lerp(0.0001f, 3.f, waveFac * detailHeight / 3.f));
        M.setFloat("_DetailHeight", useDetHt);
        currentDetailHeight = detailHeight;
    }
    if (waveShoreHeight != currentWaveShoreHeight) {
        usewaveShoreHt = floatRound(lerp(0.0001f, 1.5f, waveShoreHeight * waveFac / 20.f));
        M.setFloat("_WaveShoreHeight", usewaveShoreHt);
        currentWaveShoreHeight = waveShoreHeight;
    }
    sendF("_FlowShoreScale", currentWaveShoreScale, waveShoreScale, floatRound(lerp(0.1f, 4.f, waveShoreScale)));
    M.setFloat("_OverallBright", floatRound(overallBright));
    M.setFloat("_OverallTrans", floatRound(overallTransparency));
    sendF("_DepthAmt", currentLightAbsorb, lightAbsorb, floatRound(lerp(0.f, 50.f, lightAbsorb)));
    sendF("_ShadowAmt", currentShadowAmount, shadowAmount, floatRound(lerp(0.f, 1.f, shadowAmount)));
    if (lightRefract != currentLightRefract || xScaleChanged || refractChanged) {
        // A zero-wide surface has no refraction to speak of (and 500 / 0 has no value).
        const float v = sx != 0.f ? floatRound(lerp(0.f, 500.f / sx, lerp(0.f, 0.1f, lightRefract)) * sx / 10.f) : 0.f;
        M.setFloat("_RefrStrength", v * refractFlag);
        currentLightRefract = lightRefract;
    }
    M.setFloat("_RefrShift", floatRound(lerp(0.f, 0.2f, refractShift)) * refractFlag);
    const float useRefl = userenderTex && M.getTexture("_ReflectionTex") ? 1.f : 0.f;
    sendF("useReflection", currentUseReflection, useRefl, useRefl);
    sendF("_ReflDist", currentReflectDist, reflectDist, floatRound(lerp(-200.f, 200.f, reflectDist)));
    sendF("_ReflBlend", currentReflectSpread, reflectSpread, floatRound(lerp(0.015f, 0.001f, reflectSpread)));
    sendC("_DynReflColor", currentColorDynReflect, colorDynReflect);
    sendF("_ReflectStrength", currentReflectionOffset, reflectionOffset, floatRound(lerp(0.f, 100.f, reflectionOffset)));
    sendF("_UnderReflDist", currentReflectDistUnderAmt, reflectDistUnderAmt,
          floatRound(lerp(-10.f, 0.f, reflectDistUnderAmt)));
    if (blurSpread != currentBlurSpread || refractChanged) {
        M.setFloat("_BlurSpread", floatRound(lerp(0.f, 1.f, blurSpread)) * refractFlag);
        currentBlurSpread = blurSpread;
    }
    sendF("_BumpStrength", currentSurfaceSmooth, surfaceSmooth, floatRound(lerp(0.f, 0.45f, surfaceSmooth)));
    sendC("_HighColor", currentColorSurfHigh, colorSurfHigh);
    sendC("_LowColor", currentColorSurfLow, colorSurfLow);
    sendC("_DepthColor", currentDepthColor, depthColor);
    sendC("_DepthColorR", currentDepthColorR, depthColorR);
    sendC("_DepthColorG", currentDepthColorG, depthColorG);
    sendC("_DepthColorB", currentDepthColorB, depthColorB);
    sendC("_UnderColor", currentUnderwaterColor, underwaterColor);
    sendC("_SpecColorH", currentSpecColorH, specColorH);
    sendC("_SpecColorL", currentSpecColorL, specColorL);
    sendC("_TideColor", currentTideColor, tideColor);
    sendF("_UnderFogDist", currentUnderwaterFogDist, underwaterFogDist, floatRound(lerp(-0.1f, 0.2f, underwaterFogDist)));
    sendF("_SpecScatterWidth", currentSpecScatterWidth, specScatterWidth, floatRound(lerp(0.1f, 10.f, specScatterWidth)));
    sendF("_SpecScatterAmt", currentSpecScatterAmt, specScatterAmt, floatRound(lerp(0.5f, 10.f, specScatterAmt)));
    sendF("_TideSpread", currentTideSpread, tideSpread, floatRound(tideSpread));

    const float surfaceY = transform().position().y;
    M.setFloat("undaraHeight", surfaceY);
    if (mod)
        if (auto pm = mod->refractionPlaneMaterial()) pm->setFloat("undaraHeight", surfaceY);
    if (pf::Camera* cam = mod ? mod->camera() : nullptr) {
        const float camH = std::max(cam->transform().position().y, 0.f);
        rendering.setGlobalFloat("undaraCameraHeight", camH);
        rendering.setGlobalFloat("undaraDiffHeight", camH - surfaceY);
    } else if (pf::GameObject* camObj = mod ? mod->setCamera.get() : nullptr) {
        const float camH = std::max(camObj->transform().position().y, 0.f);
        rendering.setGlobalFloat("undaraCameraHeight", camH);
        rendering.setGlobalFloat("undaraDiffHeight", camH - surfaceY);
    }

    if (foamScale != currentFoamScale || xScaleChanged) {
        const float u = sx * lerp(0.025f, 1.f, foamScale);
        M.setTextureScale("_FoamTex", Vec2(u, u));
        M.setTextureScale("_FoamOverlay", Vec2(u, u));
        uvMult3 = 0.1f * u;
        M.setFloat("_ShallowFoamScale", u);
        currentFoamScale = foamScale;
    }
    sendF("_ShallowFoamAmt", currentShallowFoamAmt, shallowFoamAmt, shallowFoamAmt);
    sendF("_ShallowFoamSpeed", currentFoamMoveSpeed, foamMoveSpeed, foamMoveSpeed);
    M.setFloat("_FoamSpread", floatRound(lerp(0.02f, 1.f, foamAmt + std::sin(t) * (foamAmt + 1.f) * 0.05f)));
    sendF("_FoamHeight", currentHFoamHeight, hFoamHeight, floatRound(lerp(0.f, 1.f, hFoamHeight)));
    sendF("_HeightFoamAmount", currentHFoamAmt, hFoamAmt, floatRound(lerp(0.f, 5.f, hFoamAmt)));
    sendF("_HeightFoamSpread", currentHFoamSpread, hFoamSpread, floatRound(lerp(0.f, 15.f, hFoamSpread)));
    sendC("_FoamColor", currentFoamColor, foamColor);
    sendF("_EdgeBlend", currentEdgeBlend, edgeBlend,
          floatRound(lerp(0.02f, lerp(1.f, 20.f, edgeBlend / 0.2f) * sx, edgeBlend)));
    sendC("_EdgeColor", currentEdgeColor, edgeColor);
    const float uvRev = mod && mod->useUVReversal ? 1.f : 0.f;
    if (uvRev != currentUVReversal) {
        rendering.setGlobalFloat("_UVReversal", uvRev);
        currentUVReversal = uvRev;
    }
}

void UndaraObject::stepOcean(pf::Material& M, pf::Material* F, float sx) {
    pf::MeshRenderer* mainR = main_.get();
    pf::MeshRenderer* farR = far_.get();
    if (typeIndex != int(SurfaceType::InfiniteOcean)) {
        oceanHasStarted = false;
        if (farR) farR->setEnabled(false);
        if (mainR) mainR->setEnabled(true);
        return;
    }
    pf::Transform& tr = transform();
    const Vec3 e = tr.eulerAngles();
    tr.setEulerAngles(Vec3(e.x, kOceanYaw, e.z));
    spacer = sx * 4.f;

    UndaraModule* mod = module();
    pf::GameObject* camObj = mod ? mod->setCamera.get() : nullptr;
    if (!camObj) return;
    pf::Camera* cam = mod->camera();
    const float farClip = cam ? cam->farClipPlane : 1000.f;
    const Vec3 camPos = camObj->transform().position();
    pf::Transform* farT = farR ? &farR->transform() : nullptr;

    if (!oceanHasStarted) {
        setScale = farClip / 20.f;
        tr.setLocalScale(Vec3(5 * overallScale, 1, 5 * overallScale));
        if (farT) farT->setLocalScale(Vec3(setScale * 0.5f, 1, setScale * 0.5f));
        if (isMobileTier(mod->kilnVersionIndex) && mainR) mainR->setEnabled(false);
        tr.setPosition(Vec3(camPos.x, tr.position().y, camPos.z));
        oceanHasStarted = true;
    }
    if (overallScale != currentOverallScale) {
        tr.setLocalScale(Vec3(5 * overallScale, 1, 5 * overallScale));
        currentOverallScale = overallScale;
    }
    setScale = farClip / 20.f;
    if (farT) farT->setLocalScale(Vec3(setScale, 1, setScale));
    if (auto* ro = reflectionObject_.get()) ro->transform().setLocalScale(Vec3(setScale, 1, setScale));
    if (farR) farR->setEnabled(currentWaterLevel < 0);

    if (F) {
        F->copyPropertiesFrom(M);
        for (const char* n : {"_WaveLargeTex", "_Surface1", "_Surface2"})
            F->setTextureScale(n, M.getTextureScale(n) * setScale);
        F->setFloat("_DepthAmt", M.getFloat("_DepthAmt") * setScale);
    }

    // Snap: the ocean jumps to the camera in steps of `spacer`; the offsets shift by the same
    // amount of texture so the waves stay where they are in the world.
    if (!(spacer > 0.f)) return;
    const Vec3 own = tr.position();
    const bool snapX = std::abs(own.x - camPos.x) > spacer;
    const bool snapZ = std::abs(own.z - camPos.z) > spacer;
    Vec2* persistent[6] = {&setSpace, &setSpace2, &setSpace3, &setSpace4, &setSpace5, &setSpace6};
    const float mults[6] = {uvMult, uvMult2, uvMult3, uvMult4, uvMult5, uvMult6};
    if (snapX) {
        const float f = (own.x - camPos.x) / spacer;
        snapA.x = f * uvMult;
        snapB.x = f * uvMult2;
        snapC.x = f * uvMult5;
        for (int i = 0; i < 6; ++i) persistent[i]->x += f * mults[i];
    }
    if (snapZ) {
        const float f = (own.z - camPos.z) / spacer;
        snapA.y = f * uvMult;
        snapB.y = f * uvMult2;
        snapC.y = f * uvMult5;
        for (int i = 0; i < 6; ++i) persistent[i]->y += f * mults[i];
    }
    const float a = detailScale * 0.28f * overallScale;
    const float b = waveScale * 0.0045f * overallScale;
    const float c = detailScale * 3.4f * overallScale;
    if (snapX) {
        const float sgn = camPos.x < own.x ? 1.f : -1.f;
        snapA.y += sgn * a;
        snapB.y += sgn * b;
        snapC.y += sgn * c;
        tr.setPosition(Vec3(camPos.x, tr.position().y, tr.position().z));
    }
    if (snapZ) {
        const float sgn = camPos.z < own.z ? -1.f : 1.f;
        snapA.x += sgn * a;
        snapB.x += sgn * b;
        snapC.x += sgn * c;
        tr.setPosition(Vec3(tr.position().x, tr.position().y, camPos.z));
    }
}

void UndaraObject::animateTextures(pf::Material& M, pf::Material* F) {
    const float t = float(world().time.time);
    const float s = setflowSpeed;
    const Vec2 d = flow_dir, w = wave_dir, o = foam_dir;
    const float fs = foamSpeed, fm = foamMoveSpeed;
    const float u = lerp(0.025f, 1.f, foamScale);

    M.setTextureOffset("_FoamTex", Vec2(o.x * t * fs * fm * u + setSpace3.x, o.y * t * fs * fm * u + setSpace3.y));
    M.setTextureOffset("_FoamOverlay", Vec2(setSpace3.x - 0.5f * o.x * t * fs, setSpace3.y - 0.5f * o.y * t * fs));
    if (typeIndex == int(SurfaceType::InfiniteOcean)) M.setTextureOffset("_FlowMap", setSpace4);
    M.setTextureOffset("_Surface2", Vec2(setSpace.x - 2.5f * shore_dir.x * t * setshoreflowSpeed * s,
                                         setSpace.y - 5.f * shore_dir.y * t * setshoreflowSpeed * s));
    if (F) {
        F->setTextureOffset("_FoamTex", Vec2(o.x * t * fs * fm + setSpace3.x, o.y * t * fs * fm + setSpace3.y));
        pf::MeshRenderer* farR = far_.get();
        pf::MeshRenderer* mainR = main_.get();
        const float mainX = mainR ? mainR->transform().localScale().x : 1.f;
        const float farX = farR ? farR->transform().localScale().x : 1.f;
        if (mainX != 0.f) F->setTextureScale("_FoamTex", M.getTextureScale("_FoamTex") * (farX / mainX));
    }

    const float k1 = std::clamp(waveScale * 0.18f, 0.01f, 1.f);
    const float k2 = std::clamp(detailScale * 1.2f, 0.01f, 1.f);
    const float k3 = std::clamp(detailScale * 14.4f, 0.01f, 1.f);
    const Vec2 W(w.x * t * fs, w.y * t * fs);
    savePos3 += snapC;
    savePos += snapA;
    savePos2 += snapB;
    savePos4 += snapA;

    const Vec2 dts = d * t * s;
    const Vec2 uv5 = dts - savePos3 + k3 * W, uv6 = dts + savePos3 - k3 * W;
    const Vec2 uv1 = dts - savePos + k2 * W, uv2 = dts + savePos - k2 * W;
    const Vec2 uv3 = dts - savePos2 + k1 * W, uv4 = dts + savePos2 - k1 * W;
    const Vec2 uv7 = dts * fm - savePos4 + k2 * fm * W;
    _undara_uvx = uv1.x, _undara_uvy = uv1.y;
    _undara_uv2x = uv2.x, _undara_uv2y = uv2.y;
    _undara_uv3x = uv3.x, _undara_uv3y = uv3.y;
    _undara_uv4x = uv4.x, _undara_uv4y = uv4.y;
    _undara_uv5x = uv5.x, _undara_uv5y = uv5.y;
    _undara_uv6x = uv6.x, _undara_uv6y = uv6.y;
    _undara_uv7x = uv7.x, _undara_uv7y = uv7.y;
    const std::pair<const char*, float> both[] = {
        {"_undara_uv5x", uv5.x}, {"_undara_uv5y", uv5.y}, {"_undara_uv6x", uv6.x}, {"_undara_uv6y", uv6.y},
        {"_undara_uvx", uv1.x},  {"_undara_uvy", uv1.y},  {"_undara_uv2x", uv2.x}, {"_undara_uv2y", uv2.y},
        {"_undara_uv3x", uv3.x}, {"_undara_uv3y", uv3.y}, {"_undara_uv4x", uv4.x}, {"_undara_uv4y", uv4.y}};
    for (auto& [n, v] : both) {
        M.setFloat(n, v);
        if (F) F->setFloat(n, v);
    }
    M.setFloat("_undara_uv7x", uv7.x);
    M.setFloat("_undara_uv7y", uv7.y);
}

// ---- presets ------------------------------------------------------------------------------

std::string UndaraObject::presetFolder() const {
    std::string dir = baseDir;
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    std::string folder = pf::dataFolder();
    size_t start = 0;
    while (start <= dir.size() && !dir.empty()) {
        size_t end = dir.find('/', start);
        if (end == std::string::npos) end = dir.size();
        const std::string part = dir.substr(start, end - start);
        if (!pf::isSafeFileName(part)) {
            pf::log::error("UNDARA: preset folder '" + baseDir + "' is not a plain folder name");
            return {};
        }
        folder += "/" + part;
        start = end + 1;
        if (end == dir.size()) break;
    }
    return folder;
}

std::string UndaraObject::presetFilePath() const {
    const std::string folder = presetFolder();
    if (folder.empty()) return {};
    auto p = pf::safeJoin(folder, presetFile, "preset file name");
    return p ? *p : std::string();
}

void UndaraObject::readPresetText(const std::string& text, const std::string& label) {
    presetDataString = text;
    preset::FileLines lines = preset::splitText(text, label);
    presetDataArray = std::move(lines.valid);
    presetRaw_ = std::move(lines.raw);
    presetOptions.clear();
    for (const auto& l : presetDataArray) presetOptions.push_back(preset::displayName(l));
}

void UndaraObject::PresetSetFile() {
    const bool changed = presetFileIndex != presetFileUseIndex;
    if (!changed && presetsLoaded) return;
    presetFileUseIndex = presetFileIndex;
    presetsLoaded = true;
    presetFromBuild_ = false;

    const std::string folder = presetFolder();
    std::vector<std::string> entries;
    if (!folder.empty()) {
        const std::string prefix = preset::kFilePrefix, suffix = preset::kFileSuffix;
        for (const std::string& path : pf::listFiles(folder, prefix + "*" + suffix)) {
            const size_t slash = path.find_last_of('/');
            const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
            if (!pf::isSafeFileName(file) || file.size() < prefix.size() + suffix.size()) {
                pf::log::warning("UNDARA: preset file '" + file + "' skipped: not a plain file name");
                continue;
            }
            entries.push_back(file.substr(prefix.size(), file.size() - prefix.size() - suffix.size()));
        }
    }
    presetFiles = std::move(entries);

    if (presetFileUseIndex < 0 || presetFileUseIndex >= int(presetFiles.size())) {
        if (presetFiles.empty())
            pf::log::warning("UNDARA: no preset files in '" + folder + "'");
        else
            pf::log::warning("UNDARA: preset file index " + std::to_string(presetFileUseIndex) + " is not 0.." +
                             std::to_string(presetFiles.size() - 1));
        readPresetText({}, {});
        return;
    }
    presetFile = std::string(preset::kFilePrefix) + presetFiles[size_t(presetFileUseIndex)] + preset::kFileSuffix;
    if (changed) pf::log::info("Using Preset File: " + presetFile);
    PresetGetData();
}

void UndaraObject::PresetGetData() {
    const std::string path = presetFilePath();
    std::optional<std::string> text;
    if (!path.empty()) text = pf::readText(path);
    if (!text) {
        readPresetText({}, {});
        return;
    }
    readPresetText(*text, presetFile);
}

void UndaraObject::PresetSetFileBuild() {
    const bool changed = presetFileIndex != presetFileUseIndex;
    presetFileUseIndex = presetFileIndex;
    presetFromBuild_ = true;
    UndaraModuleLib* lib = library();
    const size_t count = lib ? lib->presetRepository.size() : 0;
    if (presetFileIndex < 0 || size_t(presetFileIndex) >= count) {
        if (count == 0)
            pf::log::warning("UNDARA: the water library holds no built-in preset files");
        else
            pf::log::warning("UNDARA: built-in preset file index " + std::to_string(presetFileIndex) + " is not 0.." +
                             std::to_string(count - 1));
        readPresetText({}, {});
        return;
    }
    presetFile = lib->presetRepository[size_t(presetFileIndex)];
    if (changed) pf::log::info("Using Preset File: " + presetFile);
    PresetGetDataBuild();
}

void UndaraObject::PresetGetDataBuild() {
    UndaraModuleLib* lib = library();
    if (!lib || lib->presetRepository.empty()) {
        readPresetText({}, {});
        return;
    }
    // The last asset of that name wins; none of that name: the first one.
    std::string name = lib->presetRepository.front();
    for (const auto& n : lib->presetRepository)
        if (n == presetFile) name = n;
    std::optional<std::string> text = pf::textAsset(name);
    readPresetText(text ? *text : std::string(), name);
}

bool UndaraObject::presetLine(int index, preset::Preset& out) const {
    if (presetDataArray.empty() || index < 0) return false;
    const size_t i = std::min(size_t(index), presetDataArray.size() - 1);
    return preset::parseLine(presetDataArray[i], out);
}

void UndaraObject::PresetLoad() {
    presetUseIndex = presetIndex;
    if (presetIndex < 0) {
        presetUseIndex = presetIndex + 1;
        return;
    }
    presetUseIndex = presetIndex + 1;
    preset::Preset p;
    if (!presetLine(presetIndex, p)) {
        if (!presetDataArray.empty())
            pf::log::warning("UNDARA: preset " + std::to_string(presetIndex) + " of '" + presetFile + "' cannot be read");
        return;
    }
    pf::MaterialPtr M = surfaceMaterial();
    const auto& cs = colorSlots();
    for (size_t k = 0; k < preset::kColorCount; ++k) {
        this->*cs[k].field = p.colors[k];
        if (M) M->setColor(cs[k].property, p.colors[k]);
    }
    const auto& ns = numberSlots();
    for (size_t k = 0; k < preset::kNumberCount; ++k)
        if (ns[k].field && ns[k].mode != Slot::None) this->*ns[k].field = p.numbers[k];
    enableUnderDebris = p.numbers[preset::kSlotEnableUnderDebris] == 1.f;
    flow_dir_degrees = p.numbers[preset::kSlotFlowDirection] * 360.f;
}

void UndaraObject::PresetUpdate() {
    ResetFlagVariables();
    UndaraModule* mod = module();
    if (!mod || !mod->includePresetsInBuild || presetIndex == presetUseIndex) return;
    if (presetStartTransition) {
        PresetDoTransition();
        if (presetStartTransition) return;
    }
    presetTransitionCurrent = 0;
}

void UndaraObject::UndaraSetPreset(int fileIndex, int useIndex) {
    UndaraModuleLib* lib = library();
    const int files = lib ? int(lib->presetRepository.size()) : 0;
    if (fileIndex >= 0 && fileIndex < files)
        presetFileIndex = fileIndex;
    else
        pf::log::warning("UNDARA: built-in preset file " + std::to_string(fileIndex) + " does not exist");
    PresetSetFileBuild();
    if (useIndex >= 0 && useIndex < int(presetDataArray.size()))
        presetIndex = useIndex;
    else
        pf::log::warning("UNDARA: preset " + std::to_string(useIndex) + " does not exist in '" + presetFile + "'");
    PresetUpdate();
    PresetLoad();
}

void UndaraObject::SetPresetTransition(int frmIndex, int toIndex, float setDuration) {
    const int n = int(presetDataArray.size());
    if (frmIndex < 0 || toIndex < 0 || frmIndex >= n || toIndex >= n) {
        pf::log::warning("UNDARA: preset blend " + std::to_string(frmIndex) + " -> " + std::to_string(toIndex) +
                         " needs two presets of 0.." + std::to_string(n - 1));
        return;
    }
    presetTransitionTime = setDuration;
    presetTransIndexFrm = frmIndex;
    presetTransIndexTo = toIndex;
    // A timed blend starts at its source, whatever a finished or manual blend left behind.
    presetTransitionCurrent = 0;
    presetStartTransition = true;
}

void UndaraObject::SetLerpTransition(int frmIndex, int toIndex, float setLerp) {
    const int n = int(presetDataArray.size());
    if (frmIndex < 0 || toIndex < 0 || frmIndex >= n || toIndex >= n) {
        pf::log::warning("UNDARA: preset blend " + std::to_string(frmIndex) + " -> " + std::to_string(toIndex) +
                         " needs two presets of 0.." + std::to_string(n - 1));
        return;
    }
    presetTransitionTime = setLerp;
    presetTransIndexFrm = frmIndex;
    presetTransIndexTo = toIndex;
    PresetDoTransition();
}

void UndaraObject::PresetDoTransition() {
    preset::Preset A, B;
    const int n = int(presetDataArray.size());
    if (presetTransIndexFrm < 0 || presetTransIndexTo < 0 || presetTransIndexFrm >= n || presetTransIndexTo >= n ||
        !presetLine(presetTransIndexFrm, A) || !presetLine(presetTransIndexTo, B)) {
        // The data changed under an armed blend: drop it rather than blend towards nothing.
        presetStartTransition = false;
        presetTransitionCurrent = 0;
        return;
    }
    // A zero (or broken) duration finishes the blend at once.
    const float dt = world().time.dt();
    if (presetTransitionTime > 0.f && std::isfinite(presetTransitionTime))
        presetTransitionCurrent += dt / presetTransitionTime;
    else
        presetTransitionCurrent = 1;
    if (!std::isfinite(presetTransitionCurrent)) presetTransitionCurrent = 1;
    const float t = presetTransitionCurrent;

    const auto& cs = colorSlots();
    for (size_t k = 0; k < preset::kColorCount; ++k)
        if (cs[k].blended) this->*cs[k].field = pf::lerp(A.colors[k], B.colors[k], t);
    const auto& ns = numberSlots();
    for (size_t k = 0; k < preset::kNumberCount; ++k)
        if (ns[k].mode == Slot::Blended) this->*ns[k].field = smoothBlend(A.numbers[k], B.numbers[k], t);

    if (t >= 1.f) {
        presetIndex = presetTransIndexTo;
        presetStartTransition = false;
        presetTransitionCurrent = 0;
    }
}

pf::Color UndaraObject::PresetGetColor(int presetCheck, const std::string& presetKey) {
    const int k = preset::colorKeyIndex(presetKey);
    preset::Preset p;
    if (k < 0 || !presetLine(presetCheck, p)) return Color(0, 0, 0, 1);
    return p.colors[size_t(k)];
}

float UndaraObject::PresetGetFloat(int presetCheck, const std::string& presetKey) {
    const int k = preset::numberKeyIndex(presetKey);
    preset::Preset p;
    if (k < 0 || !presetLine(presetCheck, p)) return 0;
    return p.numbers[size_t(k)];
}

preset::Preset UndaraObject::currentPreset(const std::string& name) const {
    preset::Preset p;
    p.name = preset::fitName(name);
    pf::MaterialPtr M = surfaceMaterial();
    const auto& cs = colorSlots();
    for (size_t k = 0; k < preset::kColorCount; ++k)
        p.colors[k] = cs[k].fromMaterial && M ? M->getColor(cs[k].property) : this->*cs[k].field;
    const auto& ns = numberSlots();
    for (size_t k = 0; k < preset::kNumberCount; ++k)
        if (ns[k].field) p.numbers[k] = this->*ns[k].field;
    p.numbers[preset::kSlotEnableUnderDebris] = enableUnderDebris ? 1.f : 0.f;
    p.numbers[preset::kSlotTypeIndex] = float(typeIndex);
    // A turn is stored as a fraction 0..1; -90 degrees is the same heading as 270.
    p.numbers[preset::kSlotFlowDirection] = pf::wrapAngle360(flow_dir_degrees) / 360.f;
    return p;
}

bool UndaraObject::rewritePresetFile(const std::vector<std::string>& lines) {
    const std::string path = presetFilePath();
    if (path.empty()) return false;
    if (!pf::writeTextAtomic(path, preset::joinLines(lines))) {
        pf::log::error("UNDARA: preset file '" + path + "' could not be written; it is unchanged");
        return false;
    }
    return true;
}

void UndaraObject::PresetSave(const std::string& useName) {
    presetToggleSave = false;
    presetsLoaded = false;  // saving always lists the folder again
    PresetSetFile();
    if (presetFiles.empty() || presetFileUseIndex < 0 || presetFileUseIndex >= int(presetFiles.size())) {
        pf::log::error("UNDARA: preset '" + useName + "' not saved: no preset file to save into");
        return;
    }
    PresetGetData();

    std::string name = useName;
    if (name.empty()) name = "my custom preset" + std::to_string(presetDataArray.size() + 2);
    name = preset::fitName(name);
    const std::string line = preset::formatLine(currentPreset(name), "'" + preset::displayName(name) + "'");

    std::vector<std::string> out;
    bool replaced = false;
    for (const auto& r : presetRaw_) {
        if (!replaced && r.validIndex >= 0 && preset::nameMatches(r.text, name)) {
            out.push_back(line);
            replaced = true;
        } else {
            out.push_back(r.text);
        }
    }
    if (!replaced) out.push_back(line);
    if (!rewritePresetFile(out)) return;
    PresetGetData();
    pf::log::info("Preset '" + presetSaveName + "' has been saved!");
    PresetUpdate();
}

void UndaraObject::PresetRename(const std::string& oldName, const std::string& newName) {
    PresetGetData();
    if (presetRaw_.empty()) {
        pf::log::error("UNDARA: preset '" + oldName + "' not renamed: the preset file is empty or missing");
        return;
    }
    const std::string fitted = preset::fitName(newName);
    std::vector<std::string> out;
    for (const auto& r : presetRaw_) {
        if (r.validIndex >= 0 && preset::nameMatches(r.text, oldName))
            out.push_back(fitted + r.text.substr(preset::kNameLength));
        else
            out.push_back(r.text);
    }
    if (!rewritePresetFile(out)) return;
    PresetGetData();
    pf::log::info("Preset '" + oldName + "' has been renamed to " + newName + "!");
    PresetUpdate();
}

void UndaraObject::PresetDelete(const std::string& preName) {
    PresetGetData();
    if (presetRaw_.empty()) {
        pf::log::error("UNDARA: preset '" + preName + "' not deleted: the preset file is empty or missing");
        return;
    }
    std::vector<std::string> out;
    for (const auto& r : presetRaw_)
        if (!(r.validIndex >= 0 && preset::nameMatches(r.text, preName))) out.push_back(r.text);
    if (!rewritePresetFile(out)) return;
    PresetGetData();
    pf::log::info("Preset '" + preName + "' has been deleted!");
    PresetUpdate();
}

// ---- description ----------------------------------------------------------------------------

void UndaraObject::describe(pf::ClassBuilder<UndaraObject>& c) {
    using U = UndaraObject;
    c.field("typeIndex", &U::typeIndex);
    c.field("overallScale", &U::overallScale);
    c.field("overallBright", &U::overallBright);
    c.field("overallTransparency", &U::overallTransparency);
    c.field("projectHeight", &U::projectHeight);
    c.field("heightScale", &U::heightScale);
    c.field("enableCustomTextures", &U::enableCustomTextures);
    c.field("useDarkUI", &U::useDarkUI);
    c.field("waveHeight", &U::waveHeight);
    c.field("detailHeight", &U::detailHeight);
    c.field("waveShoreHeight", &U::waveShoreHeight);
    c.field("waveScale", &U::waveScale);
    c.field("detailScale", &U::detailScale);
    c.field("waveShoreScale", &U::waveShoreScale);
    c.field("shoreInfluence", &U::shoreInfluence);
    c.field("normalShore", &U::normalShore);
    c.field("waveBreakAmt", &U::waveBreakAmt);
    c.field("waveTessAmt", &U::waveTessAmt);
    c.field("waveTessMin", &U::waveTessMin);
    c.field("waveTessSpread", &U::waveTessSpread);
    c.field("flow_dir_degrees", &U::flow_dir_degrees);
    c.field("flowSpeed", &U::flowSpeed);
    c.field("shoreSpeed", &U::shoreSpeed);
    c.field("waveSpeed", &U::waveSpeed);
    c.field("foamSpeed", &U::foamSpeed);
    c.field("flow_dir", &U::flow_dir);
    c.field("shore_dir", &U::shore_dir);
    c.field("lightAbsorb", &U::lightAbsorb);
    c.field("shadowAmount", &U::shadowAmount);
    c.field("lightRefract", &U::lightRefract);
    c.field("refractShift", &U::refractShift);
    c.field("refractScale", &U::refractScale);
    c.field("blurSpread", &U::blurSpread);
    c.field("surfaceSmooth", &U::surfaceSmooth);
    c.field("colorHeight", &U::colorHeight);
    c.field("colorHeightSpread", &U::colorHeightSpread);
    c.field("colorSurfHigh", &U::colorSurfHigh);
    c.field("colorSurfLow", &U::colorSurfLow);
    c.field("depthColor", &U::depthColor);
    c.field("depthColorR", &U::depthColorR);
    c.field("depthColorG", &U::depthColorG);
    c.field("depthColorB", &U::depthColorB);
    c.field("specColorH", &U::specColorH);
    c.field("specColorL", &U::specColorL);
    c.field("tideColor", &U::tideColor);
    c.field("specScatterWidth", &U::specScatterWidth);
    c.field("specScatterAmt", &U::specScatterAmt);
    c.field("tideAmount", &U::tideAmount);
    c.field("tideSpread", &U::tideSpread);
    c.field("enableDynamicReflections", &U::enableDynamicReflections);
    c.field("reflectDist", &U::reflectDist);
    c.field("reflectDistUnderAmt", &U::reflectDistUnderAmt);
    c.field("reflectSpread", &U::reflectSpread);
    c.field("colorDynReflect", &U::colorDynReflect);
    c.field("reflectionOffset", &U::reflectionOffset);
    c.field("foamScale", &U::foamScale);
    c.field("foamAmt", &U::foamAmt);
    c.field("foamMoveSpeed", &U::foamMoveSpeed);
    c.field("foamColor", &U::foamColor);
    c.field("shallowFoamAmt", &U::shallowFoamAmt);
    c.field("hFoamHeight", &U::hFoamHeight);
    c.field("hFoamAmt", &U::hFoamAmt);
    c.field("hFoamSpread", &U::hFoamSpread);
    c.field("edgeSpread", &U::edgeSpread);
    c.field("edgeBlend", &U::edgeBlend);
    c.field("edgeColor", &U::edgeColor);
    c.field("enableUnderwaterFX", &U::enableUnderwaterFX);
    c.field("enableUnderRefraction", &U::enableUnderRefraction);
    c.field("underRefractionAmount", &U::underRefractionAmount);
    c.field("underRefractionScale", &U::underRefractionScale);
    c.field("underRefractionSpeed", &U::underRefractionSpeed);
    c.field("enableUnderBlur", &U::enableUnderBlur);
    c.field("underBlurAmount", &U::underBlurAmount);
    c.field("blurSamples", &U::blurSamples);
    c.field("enableUnderAutoFog", &U::enableUnderAutoFog);
    c.field("underwaterColor", &U::underwaterColor);
    c.field("enableUnderEthereal", &U::enableUnderEthereal);
    c.field("etherealShift", &U::etherealShift);
    c.field("underwaterFogDist", &U::underwaterFogDist);
    c.field("underwaterFogSpread", &U::underwaterFogSpread);
    c.field("enableUnderDebris", &U::enableUnderDebris);
    c.field("castshadowIsOn", &U::castshadowIsOn);
    c.field("castshadowStrength", &U::castshadowStrength);
    c.field("castshadowFade", &U::castshadowFade);
    c.field("castshadowColor", &U::castshadowColor);
    c.field("splashIsOn", &U::splashIsOn);
    c.field("UpdateSpeed", &U::UpdateSpeed);
    c.field("rippleSensitivity", &U::rippleSensitivity);
    c.field("splashSensitivity", &U::splashSensitivity);
    c.field("presetIndex", &U::presetIndex);
    c.field("presetFileIndex", &U::presetFileIndex);
    c.field("presetFile", &U::presetFile);
    c.field("presetSaveName", &U::presetSaveName);
    c.field("presetTransitionTime", &U::presetTransitionTime);
    c.field("presetTransitionCurrent", &U::presetTransitionCurrent);

    c.message("StoreSurfaceHeight", &U::StoreSurfaceHeight);
    c.message("MarkAsStarted", &U::MarkAsStarted);
    c.message("StorePixels", &U::StorePixels);
    c.message("ResetFlagVariables", &U::ResetFlagVariables);
    c.message("PresetSetFile", &U::PresetSetFile);
    c.message("PresetSetFileBuild", &U::PresetSetFileBuild);
    c.message("PresetGetData", &U::PresetGetData);
    c.message("PresetGetDataBuild", &U::PresetGetDataBuild);
    c.message("PresetLoad", &U::PresetLoad);
    c.message("PresetUpdate", &U::PresetUpdate);
    c.message("PresetDoTransition", &U::PresetDoTransition);
    c.message("PresetSave", &U::PresetSave);
    c.message("PresetDelete", &U::PresetDelete);
}

}  // namespace water
