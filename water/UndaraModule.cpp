/*
 * Samples the water surface under a point and drives the camera's underwater look, effect bursts
 * and sounds from the result. A timer started in start() runs StoreSurfaceHeight, which queries
 * the camera position, stores the depths and passes them to checkUnderwaterEffects and the
 * checkWaterTransition routine. fixedUpdate refreshes the camera, shaders and ambient sound
 * between samples, using the depths last stored. Height queries share one set of members, so each
 * query replaces the result and target surface of the one before. The handles found in start() may
 * be empty, and their users check for that.
 */
#include "water/UndaraModule.h"

#include <algorithm>
#include <cmath>

#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Particles.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "water/UndaraModuleFX.h"
#include "water/UndaraModuleLib.h"
#include "water/UndaraObject.h"
#include "water/WaterShaders.h"
#include "water/fx_soundModule.h"

namespace water {

namespace {

using pf::Vec2;
using pf::Vec3;

// Inclusive upper bound of the layer loop in fixedUpdate, so layers 20 and up keep whatever
// collision setting they have.
constexpr int kWaterIgnoresUpTo = 19;
// The platform layer has no version text of its own yet.
constexpr const char* kEngineVersionText = "1.0";

// The clamp keeps the cubic weight within 0 to 1, so a long frame lands exactly on b and never
// overshoots. A t of 0.25 gives a weight of 3 * 0.0625 - 2 * 0.015625 = 0.15625, much less than a
// linear step would.
float smoothStepTowards(float a, float b, float t) {
    const float s = pf::clamp01(t);
    return a + (b - a) * (3 * s * s - 2 * s * s * s);
}

// Pixel index along one axis: the coordinate scaled by the size and truncated. Offsets grow
// without bound over time, so the value is first brought within one period; the texture's
// wrap mode handles what is left, giving the same texel as truncating the full value.
int pixelIndex(float coord, int size) {
    // Worked in double so that a large scrolled offset keeps its fraction of a texel.
    double x = double(coord) * double(size);
    if (!std::isfinite(x) || size <= 0) return 0;
    // fmod keeps the sign of its input: 2.25 on 256 texels is 576 and becomes 64, while -0.25
    // becomes -64 and is left to the wrap mode. It also keeps the value inside the range of int,
    // since converting a larger one would be undefined behaviour.
    x = std::fmod(x, double(size));
    return int(x);
}

// Only red carries height. In linear colour space it is converted as a grey colour, otherwise it
// is scaled by a constant, so the same texture gives different heights in the two modes.
float redChannel(const pf::Texture2D& tex, float u, float v, bool linear) {
    const float r = tex.getPixel(pixelIndex(u, tex.width()), pixelIndex(v, tex.height())).r;
    return linear ? pf::toLinear(pf::Color(r, r, r, 1)).r : r * 0.4545f;
}

}  // namespace

UndaraModule::UndaraModule() : kilnVersionOptions(kilnVersionLabels.begin(), kilnVersionLabels.end()) {}

// Belongs to the latest height query, whoever made it, and is null when that query hit no water
// object.
UndaraObject* UndaraModule::targetSurface() const { return target_.get(); }
UndaraModuleLib* UndaraModule::library() const { return library_.get(); }
UndaraModuleFX* UndaraModule::effects() const { return effects_.get(); }
fx_soundModule* UndaraModule::soundModule() const { return sound_.get(); }
pf::AudioSource* UndaraModule::underwaterSound() const { return underwaterSound_.get(); }

// Prefers the component cached by fixedUpdate. Before the first physics step that cache may be
// empty, so the camera object is searched instead; null means neither gave a camera.
pf::Camera* UndaraModule::camera() const {
    if (pf::Camera* c = setCameraComponent.get()) return c;
    pf::GameObject* o = setCamera.get();
    return o ? o->getComponent<pf::Camera>() : nullptr;
}

pf::Renderer* UndaraModule::refractionPlaneRenderer() const {
    pf::GameObject* o = refractPlane_.get();
    return o ? o->getComponent<pf::Renderer>() : nullptr;
}

// This is the shared material, so a value set on it shows on everything else that uses the same
// material.
pf::MaterialPtr UndaraModule::refractionPlaneMaterial() const {
    pf::Renderer* r = refractionPlaneRenderer();
    return r ? r->sharedMaterial() : nullptr;
}

// ---- angle converter --------------------------------------------------------------------------

pf::Vec2 UndaraModule::UndaraConvertAngleToDegrees(float d) {
    // Spherical interpolation between opposite directions turns about the vertical axis, the
    // same axis for both halves.
    if (d <= 180.f) {
        // The fraction of the half circle is turned back into degrees: 45 is a quarter of 180 and
        // so turns forward by 45. The vertical component is dropped, leaving x and z as the 2D
        // direction.
        const Vec3 v = pf::rotate(pf::angleAxis(180.f * (d / 180.f), pf::vec::up), pf::vec::forward);
        return Vec2(v.x, v.z);
    }
    const Vec3 v = pf::rotate(pf::angleAxis(180.f * ((d - 180.f) / 180.f), pf::vec::up), pf::vec::back);
    return Vec2(-v.x, v.z);
}

pf::Vec2 UndaraModule::UndaraConvertAngleToVector(float d) { return UndaraConvertAngleToDegrees(d); }

// ---- height queries ---------------------------------------------------------------------------

void UndaraModule::CalculateHeights(const Vec3& p) {
    // Everything is reset first because each early return below leaves these values as the answer.
    // With no water, h_ and base_ are both -1, so the surface level reads -2, and a point at y =
    // -10 gets a depth of 8. A positive depth therefore means nothing unless found_ is also set.
    h_ = -1;
    deep_ = detail_ = -1;
    found_ = false;
    base_ = -1;
    target_.reset();

    // The ray starts 5000 units above the point and reaches 5000 below it, so a point under water
    // still finds the surface over its head. Only the water layer is tested, and triggers are
    // ignored.
    auto hit = world().physics().raycast(Vec3(p.x, p.y + 5000.f, p.z), pf::vec::down, 10000.f, kWaterLayerMask,
                                         pf::QueryTriggers::Ignore);
    if (!hit) return;
    pf::Collider* col = hit->collider.get();
    if (!col) return;
    // The collider sits on a child object, and the water settings are on its direct parent. A
    // collider without such a parent counts as no water.
    pf::Transform* parent = col->transform().parent();
    UndaraObject* S = parent ? parent->gameObject().getComponent<UndaraObject>() : nullptr;
    if (!S) return;
    target_ = S;
    found_ = true;
    base_ = hit->point.y;
    // Water is there: without waves to sample it is flat, never a metre below its collider.
    h_ = 0;

    const int tier = kilnVersionIndex;
    // Flat surfaces and mobile tiers stop here with a height of 0 over the collider. deep_ and
    // detail_ stay at -1, which is harmless because h_ is not computed from them on this path.
    if (S->typeIndex == int(SurfaceType::FlatPlane) || isMobileTier(tier)) return;

    pf::Renderer* r = col->gameObject().getComponent<pf::Renderer>();
    pf::MaterialPtr M = r ? r->sharedMaterial() : nullptr;
    auto T = M ? std::dynamic_pointer_cast<pf::Texture2D>(M->getTexture("_Surface1")) : nullptr;
    // A missing texture leaves the water flat but still found, so depth and over-water answers
    // keep working.
    if (!T || T->width() <= 0 || T->height() <= 0) return;
    const Vec2 c = hit->textureCoord;
    const bool linear = world().rendering().linearColorSpace;

    // The GPU displaces by the same sampling (table in water/WaterGlsl.h); keep both in step.
    // Deep waves: the "_Surface1" scale at 0.15 with offsets uv3 / uv4.
    {
        const Vec2 k = M->getTextureScale("_Surface1");
        const float f = 0.15f;
        const Vec2 a(S->_undara_uv3x, S->_undara_uv3y), b(S->_undara_uv4x, S->_undara_uv4y);
        const float s1 = redChannel(*T, c.x * k.x * f + a.x, c.y * k.y * f + a.y, linear);
        // The second sample scrolls the opposite way and starts half a texture away, so the two
        // patterns cross instead of moving as one.
        const float s2 = redChannel(*T, c.x * k.x * f - b.x - 0.5f, c.y * k.y * f - b.y - 0.5f, linear);
        // The samples are added and capped at 1, so the wave cannot exceed useDpWvHt. Samples of
        // 0.3 and 0.5 with a height of 2 give 1.6, while 0.7 and 0.6 give the full 2.
        deep_ = pf::lerp(0.f, S->useDpWvHt, pf::clamp01(s1 + s2));
    }
    // Detail waves: the "_WaveLargeTex" scale with offsets uv / uv2, on the same texture.
    {
        const Vec2 k = M->getTextureScale("_WaveLargeTex");
        const Vec2 a(S->_undara_uvx, S->_undara_uvy), b(S->_undara_uv2x, S->_undara_uv2y);
        const float s1 = redChannel(*T, c.x * k.x + a.x, c.y * k.y + a.y, linear);
        const float s2 = redChannel(*T, c.x * k.x - b.x - 0.5f, c.y * k.y - b.y - 0.5f, linear);
        detail_ = pf::lerp(0.f, S->useDtHt, pf::clamp01(s1 + s2));
    }
    // Both layers are offsets above the collider, so they add up before the object's overall scale
    // applies: 1.6 and 0.4 with a projectHeight of 0.5 give 1.
    h_ = (deep_ + detail_) * S->projectHeight;
}

// Returns a reference to the member array, which the next call overwrites, including the timed
// call from StoreSurfaceHeight. Copy any values that must outlive that.
const std::array<float, kHeightSlots>& UndaraModule::UndaraGetHeightAll(const Vec3& p) {
    CalculateHeights(p);
    auto& v = heightValues;
    v[SlotHeight] = h_;
    v[SlotSurfaceLevel] = base_ + h_;
    v[SlotBaseLevel] = base_;
    // Positive below the surface and negative above it: a surface at 10 and a point at 7 give 3.
    v[SlotObjectDepth] = (base_ + h_) - p.y;
    v[SlotIsOverWater] = found_ ? 1.f : 0.f;
    // The band is a quarter unit either side of the surface, with both ends excluded.
    v[SlotIsAtSurface] = v[SlotObjectDepth] > -0.25f && v[SlotObjectDepth] < 0.25f ? 1.f : 0.f;
    if (UndaraObject* S = target_.get()) {
        float dir = S->flow_dir_degrees + S->transform().eulerAngles().y;
        if (dir < 0) dir += 365.f;
        if (dir > 365.f) dir -= 365.f;
        v[SlotDirection] = dir;
        v[SlotSpeed] = S->foamSpeed;
        // Flat water with no wave amplitude has no ratio to speak of.
        const float amp = S->detailHeight + S->waveHeight;
        v[SlotWaveHeight] = amp != 0.f ? h_ / amp : 0.f;
    }
    // Equals the object depth plus transition_offset * underTrans, which moves the switch point
    // away from the true surface. With the surface at 10, a point at 10.1, an offset of 0.2 and
    // underTrans of 1, the result is 0.1 although the point is 0.1 above the water. As underTrans
    // fades to 0 this approaches the plain depth.
    v[SlotTransitionDepth] = (base_ + h_) - (p.y - transition_offset * underTrans);
    return v;
}

// Every call casts its own ray and samples the waves again, so a caller needing several values for
// one point does better with UndaraGetHeightAll. The mode text must match exactly; an unknown mode
// returns 0, which cannot be told from a real 0.
float UndaraModule::UndaraGetHeight(const Vec3& p, const std::string& mode) {
    CalculateHeights(p);
    UndaraObject* S = target_.get();
    const float depth = (base_ + h_) - p.y;
    if (mode == "height") return h_;
    if (mode == "surfaceLevel") return base_ + h_;
    if (mode == "baseLevel") return base_;
    if (mode == "object depth") return depth;
    if (mode == "isOverWater") return found_ ? 1.f : 0.f;
    if (mode == "isAtSurface") return depth > -0.25f && depth < 0.25f ? 1.f : 0.f;
    if (mode == "direction") return S ? S->flow_dir_degrees : 0.f;
    if (mode == "speed") return S ? S->setflowSpeed : 0.f;
    if (mode == "wave height") {
        if (!S) return 0.f;
        const float amp = S->detailHeight + S->waveHeight;
        return amp != 0.f ? h_ / amp : 0.f;
    }
    if (mode == "transitionDepth") return (base_ + h_) - (p.y - transition_offset * underTrans);
    return 0.f;
}

// ---- lifecycle --------------------------------------------------------------------------------

void UndaraModule::awake() {
    undaraVersionNumber = kVersionText;
    registerWaterShaders(world().rendering());
}

void UndaraModule::start() {
    undaraVersionNumber = kVersionText;
    // Keeps just the first character of the version text, so "1.0" becomes "1".
    kilnVersion = std::string(1, kEngineVersionText[0]);

    library_ = gameObject().getComponent<UndaraModuleLib>();
    effects_ = gameObject().getComponent<UndaraModuleFX>();

    pf::World& w = world();
    // The effect objects are found by name once, here. One that is renamed or absent leaves an
    // empty handle, and its effect is skipped.
    refractPlane_ = w.find("effect_refract_plane");
    droplets_ = w.find("effect_dropletsParticle");
    fade_ = w.find("effect_water_fade");
    soundEffects_ = w.find("_sound_effects");
    debris_ = w.find("effect_underwater_debris");
    bubbles_ = w.find("effect_fx_bubbles");
    // The object stays active from here on; showRenderer hides and shows the plane through its
    // renderers.
    if (auto* o = refractPlane_.get()) o->setActive(true);

    if (pf::GameObject* se = soundEffects_.get()) {
        sound_ = se->getComponent<fx_soundModule>();
        if (fx_soundModule* sm = sound_.get()) {
            // The sound module's count replaces this component's own maxSounds before the pool is
            // built.
            maxSounds = sm->maxSounds;
            const Vec3 pos = transform().position();
            const pf::Quat rot = transform().rotation();
            if (soundObject) {
                for (int i = 0; i < maxSounds; ++i) {
                    pf::GameObject* inst = w.scenes().instantiate(soundObject, pos, rot, se);
                    // A failed copy ends the loop with a shorter pool. playPooled goes by the
                    // pool's real size and not by maxSounds, so that is allowed.
                    if (!inst) break;
                    pf::AudioSource* src = inst->getComponent<pf::AudioSource>();
                    if (!src) src = inst->addComponent<pf::AudioSource>();
                    src->playOnAwake = false;
                    soundPool_.push_back(src);
                }
            }
            if (sm->underwaterSound) {
                // The ambient source is a copy of the same prefab when there is one, otherwise an
                // empty object placed at the module. It is kept out of soundPool_, so splashes
                // never take it over.
                pf::GameObject* inst = soundObject ? w.scenes().instantiate(soundObject, pos, rot, se) : nullptr;
                if (!inst) {
                    inst = w.createObject("Underwater Sound", se);
                    inst->transform().setPositionAndRotation(pos, rot);
                }
                inst->name = "Underwater Sound";
                pf::AudioSource* src = inst->getComponent<pf::AudioSource>();
                if (!src) src = inst->addComponent<pf::AudioSource>();
                src->playOnAwake = false;
                underwaterSound_ = src;
            }
        }
    }

    applyCameraDefaults();

    auto& r = w.rendering();
    // Registration comes before the lookups below, which find the shaders by name.
    registerWaterShaders(r);
    shaderPlaneBasic = r.findShader(kEffectShaderNames[0]);
    shaderRefractMobile = r.findShader(kEffectShaderNames[1]);
    shaderDebris = r.findShader(kEffectShaderNames[2]);
    shaderPlanePro = r.findShader(kEffectShaderNames[3]);
    shaderRefractPro = r.findShader(kEffectShaderNames[4]);

    // The first sample comes after half a second and then ten follow per second, so the stored
    // depths can be about a tenth of a second old when fixedUpdate reads them.
    invokeRepeating("StoreSurfaceHeight", 0.5f, 0.1f);
    r.setGlobalFloat("_useSoravel", 0);
}

// Fills only empty slots, so a camera or tracked object set by hand is kept. fixedUpdate calls it
// again, which picks up a main camera that appears after start. The camera goes first because
// setTrack falls back to it.
void UndaraModule::applyCameraDefaults() {
    if (!setCamera)
        if (pf::Camera* c = pf::Camera::main(world())) setCamera = &c->gameObject();
    if (!setTrack) setTrack = setCamera;
}

// Tiers 2 and 3 get the pro shaders and every other index the basic and mobile ones. Only the
// choice is stored here; the code that shows an effect puts it on the material.
void UndaraModule::chooseEffectShaders() {
    const bool pro = kilnVersionIndex == 2 || kilnVersionIndex == 3;
    usePlaneShader = pro ? shaderPlanePro : shaderPlaneBasic;
    useDropletShader = pro ? shaderRefractPro : shaderRefractMobile;
}

void UndaraModule::fixedUpdate() {
    PlayUnderwaterSound();

    // Looked up again on each physics step so that a change of setCamera takes effect. With no
    // camera object the previous component is left in place.
    if (pf::GameObject* co = setCamera.get()) setCameraComponent = co->getComponent<pf::Camera>();
    pf::Camera* cam = setCameraComponent.get();
    // Our renderer is forward only; "player settings" therefore means forward.
    const bool forward = cam && (cam->renderingPath == pf::RenderingPath::Forward ||
                                 cam->renderingPath == pf::RenderingPath::UsePlayerSettings);
    // Adds the depth flag without clearing other modes the camera already uses.
    if (forward) cam->depthTextureMode |= pf::depthTexture::Depth;

    // The water colliders only answer the height ray: nothing on the ordinary layers collides
    // with them. Layer 4 keeps seeing itself, so layer-4 triggers (the camera's) still work.
    auto& ph = world().physics();
    for (int l = 0; l <= kWaterIgnoresUpTo; ++l)
        if (l != kWaterLayer) ph.ignoreLayerCollision(kWaterLayer, l, true);

    chooseEffectShaders();
    // The ripple object may be created later, so the search by name repeats on each step until it
    // succeeds and then stops for good.
    if (!ripplesLooked_) {
        ripples_ = world().find("fx_ripples(Clone)");
        ripplesLooked_ = bool(ripples_);
    }
    if (pf::GameObject* rp = ripples_.get())
        if (auto* rr = rp->getComponent<pf::Renderer>())
            if (auto m = rr->sharedMaterial()) m->setShader(useDropletShader);

    applyCameraDefaults();
    auto& r = world().rendering();
    r.setGlobalFloat("_isForward", forward ? 1.f : 0.f);
    r.setGlobalFloat("undara_isKiln5", 0);
}

void UndaraModule::onApplicationQuit() {
    if (auto* o = refractPlane_.get())
        parkUnderModule(o);
    else if (auto* d = droplets_.get())
        parkUnderModule(d);
    else if (auto* f = fade_.get())
        parkUnderModule(f);
}

// ---- camera depth and the under-water view ----------------------------------------------------

void UndaraModule::StoreSurfaceHeight() {
    // Without a camera nothing is sampled, and the last stored depths and underwater state remain.
    pf::GameObject* cam = setCamera.get();
    if (!cam) return;
    const auto& v = UndaraGetHeightAll(cam->transform().position());
    currentSurfaceLevel = v[SlotSurfaceLevel];
    currentObjectDepth = v[SlotObjectDepth];
    currentObjectIsOver = v[SlotIsOverWater];
    currentTransitionDepth = v[SlotTransitionDepth];
    // Both tests are needed: off the water, a camera far below the origin still gets a positive
    // depth from the reset values.
    isUnderwater(world()) = currentTransitionDepth > 0 && currentObjectIsOver == 1.f;
    // The values above must be stored first, since this call and the routine read them from the
    // members and not from v.
    checkUnderwaterEffects();
    startRoutine(checkWaterTransition());
}

// Accepts null, so callers can pass a handle's object without checking it first.
void UndaraModule::showRenderer(pf::GameObject* o, bool on) const {
    if (!o) return;
    for (auto* r : o->getComponents<pf::Renderer>()) r->setEnabled(on);
}

// Moves the object under the module so that it no longer follows the camera.
void UndaraModule::parkUnderModule(pf::GameObject* o) const {
    if (o) o->transform().setParent(&transform());
}

void UndaraModule::attachToCamera(pf::GameObject* o, const Vec3& localPos, const Vec3& localEuler) const {
    pf::GameObject* cam = setCamera.get();
    if (!o || !cam) return;
    // The object is parented without keeping its world pose, and then position and angles are set
    // relative to the camera. It therefore lands at the same place in view wherever it was before.
    o->transform().setParent(&cam->transform(), false);
    o->transform().setLocalPosition(localPos);
    o->transform().setLocalEulerAngles(localEuler);
}

void UndaraModule::checkUnderwaterEffects() {
    pf::MaterialPtr pm = refractionPlaneMaterial();
    if (pm) {
        pm->setFloat("_BlurSpread", enableBlur ? blurAmount : 0.f);
        pm->setFloat("_blurSamples", float(blurSamples));
    }
    pf::GameObject* plane = refractPlane_.get();
    if (currentTransitionDepth > 0) {
        if (enableUnderwaterFX && currentObjectIsOver == 1.f && plane) {
            if (pm) pm->setShader(usePlaneShader);
            // 0.3 stands in for the near distance when no camera component is available.
            const float nearClip = camera() ? camera()->nearClipPlane : 0.3f;
            // The plane must lie just beyond the near clip plane or it would be cut away: 0.3 with
            // an offset of 0 puts it at 0.35. The fade and droplets use margins of 0.01 and 0.02,
            // which keeps them in front of it.
            attachToCamera(plane, Vec3(0, 0, nearClip + cameraPlane_offset + 0.05f), Vec3(270, 0, 0));
            plane->transform().setLocalScale(Vec3(0.4f, 1, 0.3f));
            showRenderer(plane, true);
        }
    } else {
        showRenderer(plane, false);
    }
}

pf::Routine UndaraModule::checkWaterTransition() {
    doTransitionTimer += world().time.dt();
    reflectColor = pf::Color(0.827f, 0.941f, 1, 1);
    pf::GameObject* plane = refractPlane_.get();
    pf::GameObject* cam = setCamera.get();
    const float nearClip = camera() ? camera()->nearClipPlane : 0.3f;

    // The above-water case. Off the water counts as above whatever the depth says, matching the
    // test in StoreSurfaceHeight.
    if (enableUnderwaterFX && (currentTransitionDepth <= 0 || currentObjectIsOver != 1.f)) {
        parkUnderModule(debris_.get());
        showRenderer(debris_.get(), false);
        parkUnderModule(plane);
        showRenderer(plane, false);
        // The flag is raised while the camera is under water and lowered below, so droplets run
        // once per surfacing and not at every sample spent above water.
        if (enableTransition && doWaterTransition(world()) && cam) {
            doTransitionTimer = 0;
            if (pf::GameObject* d = droplets_.get()) {
                if (auto* r = d->getComponent<pf::Renderer>())
                    if (auto m = r->sharedMaterial()) m->setShader(useDropletShader);
                showRenderer(d, true);
                attachToCamera(d, Vec3(0, 0, nearClip + cameraPlane_offset + 0.02f), Vec3(270, 262.9f, 0));
                if (auto* ps = d->getComponent<pf::ParticleSystem>()) {
                    ps->play();
                    ps->emit(world().random().range(60, 120));
                }
            }
            if (pf::GameObject* f = fade_.get()) {
                if (auto* r = f->getComponent<pf::Renderer>())
                    if (auto m = r->sharedMaterial()) m->setShader(useDropletShader);
                showRenderer(f, true);
                attachToCamera(f, Vec3(0, 0, nearClip + cameraPlane_offset + 0.01f), Vec3(270, 262.9f, 0));
                if (auto* ps = f->getComponent<pf::ParticleSystem>()) ps->emit(1);
            }
            // Lowered before the wait because StoreSurfaceHeight keeps starting new routines
            // during those 12 seconds, and each would otherwise set off the droplets again.
            doWaterTransition(world()) = false;
            co_await pf::wait(12.0);
            if (doTransitionTimer >= 12.f) {
                parkUnderModule(droplets_.get());
                parkUnderModule(fade_.get());
            }
        }
    } else if (enableUnderwaterFX) {
        // Arms the droplets for the next time the camera comes out of the water.
        doWaterTransition(world()) = true;
        // One step of the fade per sample: the fade only approaches 0, so a loop that runs
        // "while it is at least 0" would never end.
        if (underTrans >= 0) {
            if (auto pm = refractionPlaneMaterial()) pm->setFloat("_transition", underTrans);
            // A step of 0.02 seconds gives a t of 0.25 and takes underTrans from 1 to 0.84375.
            // From 0.08 seconds upwards t is capped at 1 and the fade ends in one step.
            underTrans = smoothStepTowards(underTrans, 0.f, world().time.dt() * 12.5f);
        }
        UndaraObject* S = target_.get();
        if (S && cam) {
            if (S->enableUnderDebris)
                if (pf::GameObject* d = debris_.get()) {
                    if (auto* r = d->getComponent<pf::Renderer>())
                        if (auto m = r->sharedMaterial()) m->setShader(shaderDebris);
                    // The debris is not parented to the camera. It is put at the camera's pose and
                    // shifted afresh on each run, so it follows at the pace of the samples.
                    d->transform().setPositionAndRotation(cam->transform().position(), cam->transform().rotation());
                    d->transform().translate(Vec3(0, 0, 40));
                    showRenderer(d, true);
                    if (auto* ps = d->getComponent<pf::ParticleSystem>()) {
                        ps->enableEmission = true;
                        ps->play();
                    }
                }
            // The surface's settings overwrite the module's own fields, including blurAmount and
            // refractionAmount, so values set on the module last only until the camera goes under
            // water.
            underwaterColor = S->underwaterColor;
            refractionAmount = S->underRefractionAmount;
            blurAmount = S->underBlurAmount;
            underFogSpread = S->underwaterFogSpread;
            underFogDist = S->underwaterFogDist;
            underLight = S->reflectDistUnderAmt;
            refraction = S->underRefractionAmount;
            refractionSpeed = S->underRefractionSpeed * 10.f;
            refractionScale = S->underRefractionScale;
            // A 0 or 1 factor that switches refraction off by writing zeros, so no stale strength
            // stays on the material. With an underRefractionSpeed of 0.5 the speed is 5; switched
            // off, _RefrSpeed gets 0 while _AnimSpeed still gets 5.
            const float rf = enableRefraction ? 1.f : 0.f;
            if (auto pm = refractionPlaneMaterial()) {
                pm->setFloat("_UnderReflDist", underLight);
                pm->setFloat("_blurSamples", float(blurSamples));
                pm->setFloat("_RefrStrength", rf * refraction);
                pm->setFloat("_RefrSpeed", rf * refractionSpeed);
                pm->setFloat("_AnimSpeed", refractionSpeed);
                pm->setFloat("_MasterScale", refractionScale);
                pm->setFloat("_underFogStart", underFogDist);
                pm->setFloat("_underFogStretch", underFogSpread);
                pm->setFloat("_BlurSpread", rf * blurAmount);
                pm->setColor("_DepthColorB", underwaterColor);
                pm->setFloat("_DepthAmt", 0.001f);
                pm->setFloat("_Strength", refractionAmount);
            }
            if (plane) {
                pf::Transform* ct = &cam->transform();
                // Parenting is skipped when already right, and otherwise keeps the local values,
                // so the distance and scale set by checkUnderwaterEffects are not lost.
                if (plane->transform().parent() != ct) plane->transform().setParent(ct, false);
                plane->transform().setLocalEulerAngles(Vec3(270, 0, 0));
                showRenderer(plane, true);
            }
        } else {
            showRenderer(plane, false);
            // With no surface or camera to take settings from, leftover droplets and fade
            // particles are taken off the camera, hidden and cleared.
            for (pf::GameObject* o : {droplets_.get(), fade_.get()}) {
                if (!o) continue;
                parkUnderModule(o);
                showRenderer(o, false);
                if (auto* ps = o->getComponent<pf::ParticleSystem>()) ps->clear();
            }
        }
    } else {
        // Underwater effects are switched off, so this runs on every sample and also hides
        // whatever was showing when the option changed.
        parkUnderModule(plane);
        showRenderer(plane, false);
        showRenderer(debris_.get(), false);
    }
    co_await pf::nextFrame();
}

// ---- effects ----------------------------------------------------------------------------------

void UndaraModule::AddFX(int fxSystem, const Vec3& effectPos, int addRate, float addSize, float addRot, float addARot,
                         const Vec3& addVeloc, const pf::Color& addCol) {
    UndaraModuleFX* fx = effects_.get();
    if (!fx) return;
    if (fxSystem < 0 || fxSystem >= int(fx->effectsSystems.size())) {
        // Each bad index is logged once, since effects can be requested many times a second and
        // would flood the log.
        if (std::find(warnedSystems_.begin(), warnedSystems_.end(), fxSystem) == warnedSystems_.end()) {
            warnedSystems_.push_back(fxSystem);
            pf::log::warning("UNDARA: effect system " + std::to_string(fxSystem) + " does not exist (" +
                             std::to_string(fx->effectsSystems.size()) + " systems); its effects are dropped");
        }
        return;
    }
    pf::ParticleSystem* ps = fx->system(fxSystem);
    if (!ps || addRate <= 0) return;
    // The new particles take the request's values as they are made (the same as writing the
    // last addRate of the buffer back, without copying every live particle per burst). A full
    // system makes fewer, and the ones already flying stay where they are.
    pf::ParticleSystem::EmitParams e;
    e.position = effectPos;
    e.size = addSize;
    e.rotation = addRot;
    e.angularVelocity = addARot;
    e.velocity = addVeloc;
    // The request tints the system's own start colour by multiplying: a start red of 0.5 with a
    // requested 0.5 gives 0.25.
    e.color = ps->startColor * addCol;
    ps->emit(e, addRate);
    if (ps->particleCount() == 0) return;
    ps->play();
}

// ---- sounds -----------------------------------------------------------------------------------

void UndaraModule::PlayUnderwaterSound() {
    pf::AudioSource* src = underwaterSound_.get();
    if (!src) return;
    // The source follows the tracked object, which need not be the camera, although the depth
    // tested below is the camera's.
    if (pf::GameObject* t = setTrack.get()) src->transform().setPosition(t->transform().position());
    fx_soundModule* sm = sound_.get();
    pf::AudioClipPtr want = src->clip;
    if (currentTransitionDepth <= 0) {
        if (sm && sm->underwaterSound) {
            want = sm->abovewaterSound;
            // Above water the ambience is quieter: a maxVolume of 1 plays at 0.35. Without an
            // underwater clip in the sound module, neither clip nor volume changes here.
            src->volume = maxVolume * 0.35f;
        }
    } else if (sm) {
        want = sm->underwaterSound;
        src->volume = maxVolume;
    }
    // Called on every physics step, so the clip is touched only when it differs; otherwise the
    // loop would restart each time.
    if (want != src->clip) {
        // A new ambient clip starts at once, not after the old loop runs out.
        const bool was = src->isPlaying();
        src->clip = want;
        if (was && playSounds) src->play();
    }
    if (playSounds) {
        if (!src->isPlaying()) {
            src->loop = true;
            src->play();
        }
    } else if (src->isPlaying()) {
        src->stop();
    }
}

// The caller must have checked that the sound module exists and has at least one splash clip, as
// both are used here without a test.
void UndaraModule::playPooled(const Vec3& pos, float volume, float pitch) {
    fx_soundModule* sm = sound_.get();
    const auto& clips = sm->defaultSplashSound;
    const pf::AudioClipPtr& clip = clips[size_t(world().random().range(0, int(clips.size())))];
    // Muffles the sound when the camera is under water, wherever the sound itself is: a pitch of 1
    // becomes 0.25 and a volume of 0.8 becomes 0.4.
    if (currentObjectDepth > 0) {
        pitch *= 0.25f;
        volume *= 0.5f;
    }
    if (!soundPool_.empty()) {
        if (soundRing_ < 0 || soundRing_ >= int(soundPool_.size())) soundRing_ = 0;
        pf::AudioSource* src = soundPool_[size_t(soundRing_)].get();
        // A source still playing is never cut off; the request is dropped instead.
        if (src && !src->isPlaying()) {
            src->transform().setPosition(pos);
            src->volume = volume;
            src->pitch = pitch;
            src->minDistance = 4;
            src->maxDistance = 20;
            src->clip = clip;
            src->loop = false;
            src->play();
        }
        // Advances even when the slot was busy, so the next request tries another source. With 4
        // sources the order is 0, 1, 2, 3 and then 0 again.
        soundRing_ = (soundRing_ + 1) % int(soundPool_.size());
    }
}

// The velocity is a carrier for sound settings: z is the volume, limited to 0 to 1, and y is the
// pitch. x is not read.
void UndaraModule::AddSoundFX(const pf::AudioClipPtr& sndClip, const Vec3& soundPos, const Vec3& sndVelocity) {
    (void)sndClip;  // the sound module's list chooses what plays
    fx_soundModule* sm = sound_.get();
    if (!playSounds || !sm || sm->defaultSplashSound.empty()) return;
    playPooled(soundPos, pf::clamp01(sndVelocity.z), sndVelocity.y);
}

void UndaraModule::AddSound(int sndMode, const Vec3& soundPos, const Vec3& sndVelocity) {
    (void)sndMode;
    if (!enableInteraction) return;
    fx_soundModule* sm = sound_.get();
    if (!playSounds || !sm || sm->defaultSplashSound.empty()) return;
    // The clamp comes before the factor, so the volume passed on runs from 0 to 10: a z of 0.05
    // gives 0.5.
    playPooled(soundPos, 10.f * pf::clamp01(sndVelocity.z), sndVelocity.y);
}

// ---- description ------------------------------------------------------------------------------

void UndaraModule::describe(pf::ClassBuilder<UndaraModule>& c) {
    using U = UndaraModule;
    c.field("kilnVersionIndex", &U::kilnVersionIndex);
    c.field("kilnVersionOptions", &U::kilnVersionOptions);
    c.field("includePresetsInBuild", &U::includePresetsInBuild);
    c.field("useDarkUI", &U::useDarkUI);
    c.field("useUVReversal", &U::useUVReversal);
    c.field("setCamera", &U::setCamera);
    c.field("setTrack", &U::setTrack);
    c.field("enableUnderwaterPhysics", &U::enableUnderwaterPhysics);
    c.field("enableUnderwaterFX", &U::enableUnderwaterFX);
    c.field("enableUnderwaterDeferred", &U::enableUnderwaterDeferred);
    c.field("enableInteraction", &U::enableInteraction);
    c.field("enableRefraction", &U::enableRefraction);
    c.field("enableDynamicReflections", &U::enableDynamicReflections);
    c.field("enableSoravel", &U::enableSoravel);
    c.field("etherealScroll", &U::etherealScroll);
    c.field("enableBlur", &U::enableBlur);
    c.field("underwaterColor", &U::underwaterColor);
    c.field("enableTransition", &U::enableTransition);
    c.field("blurAmount", &U::blurAmount);
    c.field("refractionAmount", &U::refractionAmount);
    c.field("cameraPlane_offset", &U::cameraPlane_offset);
    c.field("transition_offset", &U::transition_offset);
    c.field("showDebug", &U::showDebug);
    c.field("blurSamples", &U::blurSamples);
    c.field("causticsOnMobile", &U::causticsOnMobile);
    c.field("causticObjectNum", &U::causticObjectNum);
    c.field("maxEmission", &U::maxEmission);
    c.field("playSounds", &U::playSounds);
    c.field("maxVolume", &U::maxVolume);
    c.field("maxSounds", &U::maxSounds);
    c.field("defaultSplashSound", &U::defaultSplashSound);
    c.field("soundObject", &U::soundObject);
    c.field("hitAmt", &U::hitAmt);
    c.field("origDepthAmt", &U::origDepthAmt);
    c.field("setvolumetarget", &U::setvolumetarget);
    c.field("setvolume", &U::setvolume);
    // start() schedules this method by the same text, so the two strings must change together.
    c.message("StoreSurfaceHeight", &U::StoreSurfaceHeight);
    c.message("checkUnderwaterEffects", &U::checkUnderwaterEffects);
    c.message("PlayUnderwaterSound", &U::PlayUnderwaterSound);
}

}  // namespace water
