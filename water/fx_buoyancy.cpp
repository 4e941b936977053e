#include "water/fx_buoyancy.h"

#include <cmath>
#include <string>

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "water/UndaraModule.h"

namespace water {

using pf::Vec3;

namespace {
constexpr float kBuoyancyFactor = 10.f;
constexpr float kFlowFactor = 20.f;
constexpr float kFirstRunDelay = 0.1f;  // on top of the stagger
constexpr float kJitterMax = 0.25f;     // random lift of the surface level in the damping ratio
constexpr float kViewportMargin = 0.2f;
// Below this the surface level in the damping ratio is treated as zero.
constexpr float kMinDivisor = 1e-6f;
constexpr float kDefaultUpdateSpeed = 0.065f;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string where(const pf::Component& c) { return "fx_buoyancy on '" + c.gameObject().name + "'"; }
}  // namespace

float fx_buoyancy::smoothStepAt(float a, float b, float m) {
    const float s = pf::clamp01(m);
    return a + (b - a) * (3.f * s * s - 2.f * s * s * s);
}

float fx_buoyancy::surfaceBlend(float h, float surface, float jitter) {
    const float d = surface + jitter;
    // Water at (or jittered to) height 0 would give 0/0 or a ratio of any size and sign.
    if (!(std::abs(d) > kMinDivisor)) return 1.f;
    const float m = h / d;
    return std::isnan(m) ? 1.f : m;
}

float fx_buoyancy::flowWeight(float factor, float waveRatio) {
    if (factor == 0.f) return 1.f;
    // Flat water with no wave amplitude may report no ratio at all.
    if (std::isnan(waveRatio)) waveRatio = 0.f;
    return pf::lerp(0.f, factor, waveRatio);
}

UndaraModule* fx_buoyancy::module() const { return module_.get(); }
pf::Rigidbody* fx_buoyancy::body() const { return body_.get(); }
pf::Transform* fx_buoyancy::target() const {
    pf::GameObject* o = target_.get();
    return o ? &o->transform() : nullptr;
}

void fx_buoyancy::findModule() {
    if (pf::GameObject* o = world().find(kModuleObjectName)) module_ = o->getComponent<UndaraModule>();
}

void fx_buoyancy::awake() {
    findModule();
    renderer_ = getComponent<pf::Renderer>();
}

void fx_buoyancy::onEnable() {
    isEnabled = true;
    // The first enable comes before start, which takes the stagger itself; only later enables
    // take a new one, so every point advances the class counter once per (re)start.
    if (started()) {
        takeStagger();
        schedule();
    }
}

void fx_buoyancy::start() {
    if (applyToParent) {
        if (pf::Transform* p = transform().parent()) {
            const size_t n = p->gameObject().getComponentsInChildren<fx_buoyancy>().size();
            if (n > 0) splitFac = 1.f / float(n);
        }
    }
    takeStagger();
    schedule();
}

void fx_buoyancy::onDisable() {
    isEnabled = false;
    cancelInvoke("SetUpdate");
}

void fx_buoyancy::takeStagger() { stagger = water::takeStagger(staggerOffset(world())); }

void fx_buoyancy::schedule() {
    cancelInvoke("SetUpdate");
    float period = updateSpeed;
    if (!(period > 0.f) || !std::isfinite(period)) {
        pf::log::warning(where(*this) + ": updateSpeed must be above 0 (got " + std::to_string(updateSpeed) +
                         "); updating every " + std::to_string(kDefaultUpdateSpeed) + " s");
        period = kDefaultUpdateSpeed;
    }
    invokeRepeating("SetUpdate", stagger + kFirstRunDelay, period);
}

void fx_buoyancy::reportNonFinite(const char* what) {
    if (warnedNonFinite_) return;
    warnedNonFinite_ = true;
    pf::log::warning(where(*this) + ": " + what + " is not a number; left the body as it was");
}

void fx_buoyancy::SetUpdate() {
    if (!module_) findModule();
    UndaraModule* mod = module_.get();
    if (!mod && !warnedNoModule_) {
        warnedNoModule_ = true;
        pf::log::warning(where(*this) + ": no water module on an object named \"" + kModuleObjectName +
                         "\"; no height queries");
    }

    // 1. Far or out-of-view points keep their last answer.
    performHeight = true;
    pf::GameObject* tgt = target_.get();
    pf::GameObject* camObj = mod ? mod->setCamera.get() : nullptr;
    if (tgt && camObj) {
        const Vec3 tp = tgt->transform().position();
        currRange = pf::distance(camObj->transform().position(), tp);
        if (currRange >= activationRange) performHeight = false;
        if (pf::Camera* cam = mod->camera()) {
            currCamPos = cam->worldToViewportPoint(tp);
            if (currCamPos.x < -kViewportMargin || currCamPos.x > 1.f + kViewportMargin ||
                currCamPos.y < -kViewportMargin || currCamPos.y > 1.f + kViewportMargin)
                performHeight = false;
        }
        if (!isEnabled) performHeight = false;
    }

    // 2. The query; its array is shared by every caller, so keep a copy.
    if (performHeight && mod) {
        heightValues = mod->UndaraGetHeightAll(transform().position());
        isOver = heightValues[SlotIsOverWater];
        waveHt = heightValues[SlotWaveHeight];
        surfaceLevel = heightValues[SlotSurfaceLevel];
        forceAngles = UndaraModule::UndaraConvertAngleToDegrees(heightValues[SlotDirection]);
        forceSpeed = heightValues[SlotSpeed] * 0.1f;
    }

    // 3. Settings and the debug marker.
    forceHeightFactor = pf::clamp01(forceHeightFactor);
    if (pf::Renderer* r = renderer_.get(); r && applyToParent && mod) r->setEnabled(mod->showDebug);

    // 4. The body acted on.
    if (applyToParent) {
        pf::Transform* p = transform().parent();
        target_ = p ? &p->gameObject() : nullptr;
    } else {
        target_ = &gameObject();
    }
    if (!body_)
        if (pf::GameObject* t = target_.get()) body_ = t->getComponent<pf::Rigidbody>();

    // 5. Depth of the test point.
    const Vec3 pos = transform().position();
    const float h = pos.y + buoyancyOffset;
    testObjectHeight = h;
    isUnderwater = testObjectHeight < surfaceLevel;
    underwaterLevel = surfaceLevel - testObjectHeight;

    // 6. Forces only on a dynamic body over water.
    pf::Rigidbody* rb = body_.get();
    if (!engageBuoyancy || isOver != 1.f || !rb || rb->isKinematic) return;

    // 7. Lift below the surface band, damping of upward speed within it.
    const float S = surfaceLevel;
    if (h >= S - surfaceRange) {
        isUnder = false;
        const float m = surfaceBlend(h, S, world().random().range(0.f, kJitterMax));
        Vec3 v = rb->velocity();
        if (v.y > 0.f) {
            v.y = smoothStepAt(v.y, 0.f, m);
            if (finite(v))
                rb->setVelocity(v);
            else
                reportNonFinite("the damped velocity");
        }
    } else {
        isUnder = true;
        const float force = splitFac * underwaterLevel * kBuoyancyFactor * buoyancyStrength * rb->mass;
        if (rb->velocity().y < maxVerticalSpeed) {
            if (std::isfinite(force))
                rb->addForceAtPosition(Vec3(0, force, 0), pos);
            else
                reportNonFinite("the lift");
        }
    }

    // 8. The flow push, only at or below the surface.
    if (inheritForce && h <= S) {
        const float w = flowWeight(forceHeightFactor, waveHt);
        const Vec3 push =
            Vec3(forceAngles.x, 0, forceAngles.y) * (kFlowFactor * forceSpeed * w * splitFac * forceAmount);
        if (finite(push))
            rb->addForceAtPosition(push, pos);
        else
            reportNonFinite("the flow push");
    }
}

void fx_buoyancy::describe(pf::ClassBuilder<fx_buoyancy>& c) {
    c.field("applyToParent", &fx_buoyancy::applyToParent);
    c.field("engageBuoyancy", &fx_buoyancy::engageBuoyancy);
    c.field("activationRange", &fx_buoyancy::activationRange);
    c.field("inheritForce", &fx_buoyancy::inheritForce);
    c.field("updateSpeed", &fx_buoyancy::updateSpeed);
    c.field("buoyancyOffset", &fx_buoyancy::buoyancyOffset);
    c.field("buoyancyStrength", &fx_buoyancy::buoyancyStrength);
    c.field("maxVerticalSpeed", &fx_buoyancy::maxVerticalSpeed);
    c.field("surfaceRange", &fx_buoyancy::surfaceRange);
    c.field("forceAmount", &fx_buoyancy::forceAmount);
    c.field("forceHeightFactor", &fx_buoyancy::forceHeightFactor);
    c.message("SetUpdate", &fx_buoyancy::SetUpdate);
}

}  // namespace water
