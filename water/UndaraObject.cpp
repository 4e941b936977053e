// The surface component's wiring: creation, start, shader lookup by tier and its description.
// The per-frame feed is in UndaraObjectFeed.cpp, the presets in UndaraObjectPresets.cpp.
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
using pf::Color;
using pf::Vec2;
}  // namespace

// The change caches have no initialisers in the header, so this call gives them their first
// defined values.
UndaraObject::UndaraObject() { ResetFlagVariables(); }

std::vector<std::string> UndaraObject::typeOptionsList() const {
    return {typeOptions.begin(), typeOptions.end()};
}

// ---- small operations ---------------------------------------------------------------------

float UndaraObject::floatRound(float x) {
    // Rounds to three decimals, so 0.12345 becomes 0.123, and leaves the result in retFloat as
    // well.
    retFloat = pf::roundDecimals(x, 3);
    return retFloat;
}

// The colour passes through unchanged; the call only leaves a copy in outColor. LinearVal does the
// same for a number with outValue.
Color UndaraObject::LinearTransfer(const Color& c) {
    outColor = c;
    return c;
}

float UndaraObject::LinearVal(float v) {
    outValue = v;
    return v;
}

// Puts every change cache back to its starting value, so that the next feed compares the settings
// with these and not with what was sent last. A new cache must be added to one of the lists here,
// or it keeps an undefined value after construction and a stale one after a reset.
void UndaraObject::ResetFlagVariables() {
    // The value -1 lies outside the usual range of these settings: a wave height of 0, for
    // example, still differs from its cache and is sent.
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
    // The flags go back together with the caches: textures count as not yet set, while the x scale
    // counts as changed.
    texturesWereSet = false;
    refractChanged = false;
    xScaleChanged = true;
    waveTexVec2 = Vec2(0, 0);
}

// Copies the module's last stored camera depth and surface height, so readers of this surface need
// no module lookup. The values are as old as the module's own last update, and without a module
// they keep their previous contents.
void UndaraObject::StoreSurfaceHeight() {
    if (UndaraModule* m = module()) {
        currentWaterLevel = m->currentObjectDepth;
        currentSurfaceLevel = m->currentSurfaceLevel;
    }
}

void UndaraObject::MarkAsStarted() { hasStarted = true; }

// The flag stays false when start found no main renderer.
void UndaraObject::StorePixels() {
    if (main_) pixelsAreSet = true;
}

// ---- wiring -------------------------------------------------------------------------------

UndaraModule* UndaraObject::module() const { return module_.get(); }
// Like the other wiring accessors, this gives null until start has run, and afterwards if the
// object or component was not found. Callers have to test the result.
UndaraModuleLib* UndaraObject::library() const { return library_.get(); }
pf::MeshRenderer* UndaraObject::mainRenderer() const { return main_.get(); }
pf::MeshRenderer* UndaraObject::farRenderer() const { return far_.get(); }
pf::MeshRenderer* UndaraObject::reflectionRenderer() const { return reflection_.get(); }

// Returns null when the surface child or its renderer is missing, so a caller can test the
// material alone.
pf::MaterialPtr UndaraObject::surfaceMaterial() const {
    auto* r = main_.get();
    return r ? r->sharedMaterial() : nullptr;
}

pf::MaterialPtr UndaraObject::farMaterial() const {
    auto* r = far_.get();
    return r ? r->sharedMaterial() : nullptr;
}

// Only an infinite ocean is turned: its placed rotation is replaced by a fixed yaw with no tilt.
// Other types keep the rotation they were placed with.
void UndaraObject::awake() {
    if (typeIndex == int(SurfaceType::InfiniteOcean)) transform().setRotation(pf::euler(0, kOceanYaw, 0));
}

void UndaraObject::lookUpShaders() {
    auto& r = world().rendering();
    // Registration comes first, because the lookups below search the same rendering object by
    // name.
    registerWaterShaders(r);
    // The order of this table must match kSurfaceShaderNames entry by entry, since the loop pairs
    // them by index alone. Swapping two entries would give a tier the wrong shader without any
    // error. The name list must not be longer than these 17 slots.
    pf::ShaderPtr* fields[17] = {&shader_SurfaceBasic,   &shader_SurfaceScaleBasic, &shader_SurfaceUnderBasic,
                                 &shader_RefractBasic,   &shader_SurfaceBasicDX11,  &shader_UnderBasicDX11,
                                 &shader_SurfaceIOS,     &shader_UnderIOS,          &shader_SurfaceAndroid,
                                 &shader_UnderAndroid,   &shader_SurfaceProDX11,    &shader_SurfaceScalePro,
                                 &shader_UnderProDX11,   &shader_RefractProDX11,    &shader_SurfacePro,
                                 &shader_UnderPro,       &shader_RefractPro};
    for (size_t i = 0; i < kSurfaceShaderNames.size(); ++i) *fields[i] = r.findShader(kSurfaceShaderNames[i]);
}

// Selects the four working shaders from the handles that lookUpShaders filled, so that method has
// to run first. It only changes fields here and in the library; putting the shaders on materials
// is a separate step.
void UndaraObject::chooseShaders(int tier) {
    switch (tier) {
        // This tier has its own surface and under-water shaders but shares the scaled surface and
        // the refraction effect with the default case.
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
        // Tiers 2 and 3 differ in three of the four shaders; the scaled surface is the same for
        // both.
        case 3:
            shaderSurface = shader_SurfaceProDX11;
            shaderSurfaceScale = shader_SurfaceScalePro;
            shaderUnderwater = shader_UnderProDX11;
            shaderUnderwaterFX = shader_RefractProDX11;
            break;
        // Tiers 4 and 5 have no separate scaled variant, so the surface shader fills both places,
        // and the refraction effect comes from the basic set.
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
        // Tier 0 and any unknown number end here, so the working shaders are assigned whatever
        // value comes in.
        default:
            shaderSurface = shader_SurfaceBasic;
            shaderSurfaceScale = shader_SurfaceScaleBasic;
            shaderUnderwater = shader_SurfaceUnderBasic;
            shaderUnderwaterFX = shader_RefractBasic;
            break;
    }
    // Publishes the choice for components that read the library. The library belongs to the module
    // object, so with several surfaces the last one to choose decides what is there. Note that the
    // scaled surface goes into shader4, not shader2.
    if (UndaraModuleLib* lib = library()) {
        lib->shader1 = shaderSurface;
        lib->shader2 = shaderUnderwater;
        lib->shader3 = shaderUnderwaterFX;
        lib->shader4 = shaderSurfaceScale;
    }
}

// The order matters: the module is found first because it decides which preset store is read, and
// presets are loaded before the timers are set up. Missing children or a missing module leave
// empty references, and start carries on.
void UndaraObject::start() {
    // Replaces the default from the header before any preset call, because the preset folder path
    // is built from baseDir.
    baseDir = "Resources/";

    // The module and the library are two components of one object, so a single lookup by name
    // serves both.
    pf::GameObject* mo = world().find(kModuleObjectName);
    if (mo) {
        module_ = mo->getComponent<UndaraModule>();
        library_ = mo->getComponent<UndaraModuleLib>();
    }
    if (!mo) pf::log::warning("UNDARA: Warning... UNDARA_Module game object cannot be found!");

    // Looks up a child by name below this surface and gives null when there is none, so each part
    // of the wiring is optional.
    auto child = [this](const char* name) -> pf::GameObject* {
        pf::Transform* t = transform().find(name);
        return t ? &t->gameObject() : nullptr;
    };
    if (auto* o = child(kSurfaceChildName)) main_ = o->getComponent<pf::MeshRenderer>();
    if (auto* o = child(kFarPlaneChildName)) far_ = o->getComponent<pf::MeshRenderer>();
    if (auto* o = child(kReflectionChildName)) {
        // The object is kept besides its renderer because onApplicationQuit switches the whole
        // object on.
        reflectionObject_ = o;
        reflection_ = o->getComponent<pf::MeshRenderer>();
    }
    // Fetched by class name and held as a plain component, so this code needs no declaration of
    // its type.
    if (auto* o = child(kShorelineChildName)) flowGenerator_ = o->getComponent("Undara_flowGenerator");
    // Only the x scale is kept, taken before anything in start could alter it.
    saveScale = transform().localScale().x;

    // Without data yet, read the store the module points at so the preset index means something.
    if (presetDataArray.empty()) {
        // Without a module the file store is used, the same as when includePresetsInBuild is off.
        if (module() && module()->includePresetsInBuild)
            PresetSetFileBuild();
        else
            PresetSetFile();
    }
    PresetUpdate();
    PresetLoad();
    // Cleared after the load, so the surface begins with no blend pending, whatever the preset
    // calls left in the flag.
    presetStartTransition = false;

    // These calls find their methods by name, so each string must match a message registered in
    // describe. The first copy comes after 0.1 s and then ten follow each second.
    invokeRepeating("StoreSurfaceHeight", 0.1f, 0.1f);
    invoke("MarkAsStarted", 0.1f);
    // Runs once, a full second after start, well after hasStarted is set at 0.1 s.
    invoke("StorePixels", 1.f);

    lookUpShaders();

    auto& r = world().rendering();
    r.setGlobalFloat("_isMac", 0);
    // Shaders read this as a number: 1 for linear colour space, 0 otherwise. It is a global value
    // and is set once, so a later change of colour space would not reach it from here.
    r.setGlobalFloat("_UndaraIsLinear", r.linearColorSpace ? 1.f : 0.f);
    r.setGlobalFloat("_isHDR", 0);

    // A copy taken once; a version text the module sets later does not arrive here.
    if (UndaraModule* m = module()) undaraVersionNumber = m->undaraVersionNumber;
}

// Leaves the reflection child active at the end of a run, even if it was switched off meanwhile.
// Without such a child nothing happens.
void UndaraObject::onApplicationQuit() {
    if (auto* o = reflectionObject_.get()) o->setActive(true);
}

// ---- the per-frame feed ---------------------------------------------------------------------

void UndaraObject::describe(pf::ClassBuilder<UndaraObject>& c) {
    using U = UndaraObject;
    // Only settings are listed. Caches, wave offsets and other run-time state are left out, since
    // the constructor, start and the frame feed produce them again. A new setting needs a line
    // here to be known to the platform by name.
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

    // The first three are the targets of the timers set in start. Renaming one means changing the
    // string in both places, as the compiler cannot check the match.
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
    // Unlike the messages above, this one and PresetDelete take an argument, the preset's name.
    c.message("PresetSave", &U::PresetSave);
    c.message("PresetDelete", &U::PresetDelete);
}

}  // namespace water
