// The surface's per-frame material feed: tier and shader choice, the value table sent through
// the change caches, the infinite ocean's camera snap and the scrolling wave offsets.
#include <cmath>

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Rendering.h"
#include "platform/World.h"
#include "water/UndaraModule.h"
#include "water/UndaraModuleLib.h"
#include "water/UndaraObject.h"

namespace water {

namespace {
using pf::Color;
using pf::lerp;
using pf::Vec2;
using pf::Vec3;
}  // namespace

// Runs the whole frame's feed in a fixed order: tier and materials first, then speeds and scales,
// then feedTable, stepOcean and animateTextures. Each stage leaves members for the next: the table
// reads userenderTex and refractChanged, the ocean step fills the snap vectors, and the texture
// step adds them up. Moving a stage makes later ones work with last frame's values.
void UndaraObject::lateUpdate() {
    // A timed blend advances once per frame.
    if (presetStartTransition) PresetUpdate();

    pf::MeshRenderer* mainR = main_.get();
    const bool isOcean = typeIndex == int(SurfaceType::InfiniteOcean);
    // An ordinary surface that is missing or out of view costs nothing further. The infinite ocean
    // must go on regardless, because it still has to follow the camera and stepOcean may have
    // switched its main renderer off itself.
    if (!isOcean && (!mainR || !mainR->isVisible())) return;

    UndaraModule* mod = module();
    auto& rendering = world().rendering();
    const float t = float(world().time.time);

    // 2. Tier.
    if (mod) {
        useDarkUI = mod->useDarkUI;
        // The first frame always chooses: no tier has been applied yet, whatever the module says
        // (-1 is a tier a designer can type as well as the "none yet" mark).
        const int asked = mod->kilnVersionIndex;
        if (!tierApplied_ || asked != appliedTier) {
            // The fallback changes only the local copy. appliedTier stores the number that was
            // asked for, so a setting of 7 warns once, runs as tier 0 and then matches on the next
            // frame instead of warning again.
            int tier = asked;
            if (tier < 0 || tier >= kTierCount) {
                pf::log::warning("UNDARA: platform tier " + std::to_string(tier) + " is not 0..5; using 0");
                tier = 0;
            }
            chooseShaders(tier);
            // Lowering this flag makes step 4 set the far plane's shader again after a tier
            // change; otherwise it would keep the one from the previous tier.
            farShaderApplied = false;
            appliedTier = asked;
            tierApplied_ = true;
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
        // A negative currentWaterLevel selects the surface shader, zero or more the underwater
        // one. The comparison with the material's present shader limits setShader to real changes.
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
    // Both are reset every frame. waveFac scales the wave heights further down, and userenderTex
    // stays true unless the reflection step clears it before feedTable reads it.
    waveFac = 1;
    userenderTex = true;

    if (!Mp) return;  // nothing to feed without the main surface
    pf::Material& M = *Mp;
    pf::Material* F = Fp.get();

    // 6. Blur samples.
    if (mod) {
        blurSamples = mod->blurSamples;
        // The cache is a float while the setting is an integer, hence the casts. The material is
        // written only when the module's sample count differs from the last one sent.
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
        // The flag flips on each pass, so a texture swapped in the library reaches the material
        // within two frames. Empty library slots are skipped and leave the material's current
        // texture in place. A missing library still raises the flag, and the next attempt comes
        // two frames later.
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
    // Both sliders map to distances: waveTessMin 0.5 gives -90, and waveTessSpread 0.5 gives 260.
    M.setFloat("_minDist", floatRound(lerp(-180.f, 0.f, waveTessMin)));
    M.setFloat("_maxDist", floatRound(lerp(20.f, 500.f, waveTessSpread)));
    M.setFloat("_Displacement", 1);
    useFoamColor = foamColor;
    useDepthColor = depthColor;
    useEdgeColor = edgeColor;

    // 12. Reflections, on tiers 2 and 3 only.
    const int tier = mod ? mod->kilnVersionIndex : 0;
    // The module and the surface must both allow reflections; either one can turn them off.
    const bool reflectOn = mod && mod->enableDynamicReflections && enableDynamicReflections;
    pf::GameObject* reflObj = reflectionObject_.get();
    if (reflectOn && tierRendersReflections(tier)) {
        if (reflObj) {
            // For the infinite ocean this scale lasts only until stepOcean, which replaces it with
            // one derived from the far clip distance. The half turn about z flips the reflection
            // object over while the view is below the water.
            reflObj->transform().setLocalScale(Vec3(4, 1, 4));
            reflObj->setActive(true);
            reflObj->transform().setEulerAngles(currentWaterLevel < 0 ? Vec3(0, 0, 0) : Vec3(0, 0, 180));
        }
        if (auto* rr = reflection_.get())
            if (auto rm = rr->sharedMaterial())
                if (auto tex = rm->getTexture("_ReflectionTex")) M.setTexture("_ReflectionTex", tex);
    } else {
        // Clearing this makes feedTable send useReflection as 0 even if a reflection texture is
        // still bound to the material.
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
    // The snap vectors hold this frame's jump only. animateTextures adds them to running totals,
    // so a value left over from an earlier jump would be added again on every frame.
    snapA = snapB = snapC = Vec2(0, 0);

    // 15. Ocean, texture animation, then the height and reflection values.
    stepOcean(M, F, sx);
    animateTextures(M, F);

    M.setFloat("_undara_HeightProjection", floatRound(projectHeight));
    if (F) F->setFloat("_undara_HeightProjection", floatRound(projectHeight));
    // feedTable has already updated the height caches, so the change can only be recognised here
    // through the flag it left. A waveHeight of 5 gives about 7.5 here, against about 5 for
    // _WaveHeight.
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
    // Stored only now because feedTable compares waveFac for the wave height and again for the
    // detail height; updating it between the two would hide the change from the second test.
    currentWaveFac = waveFac;
    refractChanged = false;
    (void)rendering;
}

// Turns the scale settings into texture tiling and works out the uvMult factors that stepOcean
// uses to convert a camera jump into texture offset. It raises xScaleChanged on every run, so
// values that depend on the surface's width are sent again later in the frame even when their own
// setting has not moved.
void UndaraObject::feedScales(pf::Material& M, float sx) {
    xScaleChanged = true;

    // Tiling grows with the surface, so waves keep their size in the world: waveScale 0.5 on a
    // surface scaled by 4 gives 2. The cache holds the product, so a change to either factor is
    // noticed.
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
        // With detailScale 0.2 and a scale of 5, setDetScale is 10, which makes uvMult and uvMult6
        // 1 and uvMult5 12.
        uvMult = floatRound(setDetScale) * 0.1f;
        uvMult6 = uvMult;
        uvMult5 = floatRound(setDetScale) * 0.1f * 12.f;
        currentDetailScale = setDetScale;
    }

    if (normalShore != currentNormalShore) {
        M.setFloat("normalShore", floatRound(normalShore));
        currentNormalShore = normalShore;
    }
    // Read before the tiling is updated just below, so after a change of waveBreakAmt this float
    // follows one frame later.
    M.setFloat("shoreWaveScale", floatRound(M.getTextureScale("_WaveTex").x));
    if (waveBreakAmt != currentWaveBreakAmt) {
        M.setTextureScale("_WaveTex", Vec2(floatRound(waveBreakAmt), 0));
        currentWaveBreakAmt = waveBreakAmt;
    }
}

// Sends the settings to the main material only; the infinite ocean's far plane receives them when
// stepOcean copies that material. Values that move with time or have several inputs are written
// directly or under their own condition, the rest through the two cached senders. It also sets
// waveHeightChanged_ and detailHeightChanged_ for lateUpdate to use.
void UndaraObject::feedTable(pf::Material& M, pf::Material* F, float sx) {
    UndaraModule* mod = module();
    auto& rendering = world().rendering();
    const float t = float(world().time.time);
    (void)F;

    // The cache holds the raw setting, not the mapped value that goes to the shader. A change in
    // some other input of the value therefore sends nothing until the setting itself changes.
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
        // With refractScale 0.4 and a width of 5, rs is 0.9, the two scaled amounts are 4.5 and
        // _NormalAmt is 45.
        const float rs = lerp(0.f, 2.25f, refractScale);
        M.setFloat("_RefrScale", floatRound(rs));
        M.setFloat("_MasterScale", floatRound(sx * rs));
        M.setFloat("_WaveAmt", floatRound(sx * rs));
        M.setFloat("_NormalAmt", floatRound(10.f * sx * rs));
        currentRefractScale = refractScale;
    }
    // Swings between -8 and 1 about every 8.4 seconds, while the tide below moves between 0.1 and
    // 0.5 about every 14. Both depend on time alone and so bypass the caches.
    M.setFloat("_ShoreAmt", floatRound(std::sin(0.75f * t) * 4.5f - 3.5f));
    tideAmount = std::sin(0.45f * t) * 0.2f + 0.3f;
    M.setFloat("_TideAmount", floatRound(tideAmount));

    // Kept in a member because the cache is overwritten a few lines down, while lateUpdate still
    // needs to know about the change for the deep wave height.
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
    // Reflection needs both the switch and a texture actually bound to the material, so it stays
    // off until the reflection step has found one.
    const float useRefl = userenderTex && M.getTexture("_ReflectionTex") ? 1.f : 0.f;
    sendF("useReflection", currentUseReflection, useRefl, useRefl);
    sendF("_ReflDist", currentReflectDist, reflectDist, floatRound(lerp(-200.f, 200.f, reflectDist)));
    // The range runs backwards: a larger reflectSpread gives a smaller blend value, with 0.5
    // giving 0.008.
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
        // A camera below world height 0 counts as being at 0, and the difference uses that limited
        // height. With the surface at 3, a camera at 12 gives 9 and one at -5 gives -3. These are
        // global shader values, so they hold the result of whichever surface updated last.
        const float camH = std::max(cam->transform().position().y, 0.f);
        rendering.setGlobalFloat("undaraCameraHeight", camH);
        rendering.setGlobalFloat("undaraDiffHeight", camH - surfaceY);
    } else if (pf::GameObject* camObj = mod ? mod->setCamera.get() : nullptr) {
        const float camH = std::max(camObj->transform().position().y, 0.f);
        rendering.setGlobalFloat("undaraCameraHeight", camH);
        rendering.setGlobalFloat("undaraDiffHeight", camH - surfaceY);
    }

    if (foamScale != currentFoamScale || xScaleChanged) {
        // foamScale 0.5 on a width of 4 gives a tiling of 2.05. uvMult3 is a tenth of that, so the
        // foam offset shifts in proportion when the ocean jumps.
        const float u = sx * lerp(0.025f, 1.f, foamScale);
        M.setTextureScale("_FoamTex", Vec2(u, u));
        M.setTextureScale("_FoamOverlay", Vec2(u, u));
        uvMult3 = 0.1f * u;
        M.setFloat("_ShallowFoamScale", u);
        currentFoamScale = foamScale;
    }
    sendF("_ShallowFoamAmt", currentShallowFoamAmt, shallowFoamAmt, shallowFoamAmt);
    sendF("_ShallowFoamSpeed", currentFoamMoveSpeed, foamMoveSpeed, foamMoveSpeed);
    // The sine makes the foam edge breathe. With foamAmt 0.5 the blend input swings between 0.425
    // and 0.575, and some movement remains at 0 because of the added 1.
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

// Keeps the infinite ocean under the camera. It fixes the yaw, sizes the near and far planes,
// refreshes the far material from the main one, and moves the surface once the camera has gone too
// far. The texture shift for that move goes to the snap vectors and the setSpace totals, which
// animateTextures applies in the same frame. For other surface types it only restores the
// renderers.
void UndaraObject::stepOcean(pf::Material& M, pf::Material* F, float sx) {
    pf::MeshRenderer* mainR = main_.get();
    pf::MeshRenderer* farR = far_.get();
    if (typeIndex != int(SurfaceType::InfiniteOcean)) {
        // Clearing the flag lets a later switch back to the ocean run its setup again. The main
        // renderer is turned on here because that setup may have turned it off on a mobile tier.
        oceanHasStarted = false;
        if (farR) farR->setEnabled(false);
        if (mainR) mainR->setEnabled(true);
        return;
    }
    pf::Transform& tr = transform();
    const Vec3 e = tr.eulerAngles();
    // The jump arithmetic below ties world x and z to fixed texture axes, which holds for a single
    // yaw only, so any other rotation about y is overwritten each frame.
    tr.setEulerAngles(Vec3(e.x, kOceanYaw, e.z));
    // sx was read before this step could resize the surface, so the spacing follows a new scale
    // one frame later. With overallScale 1 the width is 5 and the spacing 20.
    spacer = sx * 4.f;

    UndaraModule* mod = module();
    pf::GameObject* camObj = mod ? mod->setCamera.get() : nullptr;
    // Without a camera object the setup has not been marked as done, so it runs on the first frame
    // that has one.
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
        // Starting exactly at the camera leaves no distance to cover, so the first frame causes no
        // jump and no texture shift. The height is left alone.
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
        // The copy resets the far material to the main one's values each frame, so the
        // multiplications below start afresh and do not build up. They make up for the far plane's
        // larger size: a far clip of 1000 gives a setScale of 50.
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
    // The two arrays are matched by index, so each running offset moves by its own texture's
    // factor. Reordering one without the other shifts the wrong texture.
    Vec2* persistent[6] = {&setSpace, &setSpace2, &setSpace3, &setSpace4, &setSpace5, &setSpace6};
    const float mults[6] = {uvMult, uvMult2, uvMult3, uvMult4, uvMult5, uvMult6};
    if (snapX) {
        // The surface lands on the camera itself, so f is the real distance in spacings and not a
        // whole step. From 0 to a camera at 25 with a spacing of 20 it is -1.25.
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
    // A jump on one axis also shifts the other texture axis by these fixed amounts, whatever its
    // length; only the direction picks the sign. They are added after both blocks above because
    // those assign the snap components and would wipe out an earlier addition.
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
        // The position is read again here so that an x move made just above is kept when both axes
        // jump in one frame.
        tr.setPosition(Vec3(tr.position().x, tr.position().y, camPos.z));
    }
}

// Sets the scrolling offsets from total time plus the shifts gathered from camera jumps. The
// setSpace totals go straight into texture offsets, while the snap vectors are added to the
// savePos totals behind the numbered coordinates. It must run once per frame, after stepOcean, or
// a jump would be counted twice or arrive late.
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
        // The far plane's foam tiling grows by the ratio of the two widths, so a far scale of 50
        // over a main scale of 5 gives ten times the tiling. A zero main width would divide by
        // zero, and the scale is then left as it is.
        if (mainX != 0.f) F->setTextureScale("_FoamTex", M.getTextureScale("_FoamTex") * (farX / mainX));
    }

    // The limits keep each drift factor between 0.01 and 1, so small scales still move. The third
    // reaches its ceiling already at a detailScale of about 0.07.
    const float k1 = std::clamp(waveScale * 0.18f, 0.01f, 1.f);
    const float k2 = std::clamp(detailScale * 1.2f, 0.01f, 1.f);
    const float k3 = std::clamp(detailScale * 14.4f, 0.01f, 1.f);
    const Vec2 W(w.x * t * fs, w.y * t * fs);
    savePos3 += snapC;
    savePos += snapA;
    savePos2 += snapB;
    savePos4 += snapA;

    const Vec2 dts = d * t * s;
    // Each pair shares the flow but takes its drift with opposite signs, so two layers slide
    // across each other. With a flow part of 1.5, k2 at 0.6 and W at 1, uv1 is 2.1 and uv2 is 0.9
    // before any jump. The saved shift is mirrored between the two in the same way.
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
        // The far material was copied before these values existed, so it needs its own write to
        // stay in step with the main surface. The uv7 pair below goes to the main material only.
        M.setFloat(n, v);
        if (F) F->setFloat(n, v);
    }
    M.setFloat("_undara_uv7x", uv7.x);
    M.setFloat("_undara_uv7y", uv7.y);
}

// ---- presets ------------------------------------------------------------------------------

}  // namespace water
