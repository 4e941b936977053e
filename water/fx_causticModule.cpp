/*
 * Fills a pool of caustic lights once in start, then uses one repeating timer to step the shared
 * caustic frame and keep the pool near a followed object. Each tick stores the next texture in
 * useTex, which the lights read on their own timers, then looks up the object to follow and calls
 * SetGridSpace. That call returns early unless it is the first run, a layout was requested or the
 * object has moved far enough.
 */
#include "water/fx_causticModule.h"

#include <cmath>
#include <string>

#include "platform/Camera.h"
#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "water/UndaraModule.h"
#include "water/fx_causticObject.h"

namespace water {

using pf::Vec3;

namespace {
constexpr float kSameCell = 1e-3f;
}  // namespace

UndaraModule* fx_causticModule::module() const { return module_.get(); }

void fx_causticModule::start() {
    if (pf::GameObject* o = world().find(kModuleObjectName)) module_ = o->getComponent<UndaraModule>();
    UndaraModule* mod = module_.get();
    if (!mod) {
        pf::log::warning("UNDARA: caustics on '" + gameObject().name + "' found no UNDARA_Module; no caustic lights");
        return;
    }
    // A count of zero, or a mobile tier with causticsOnMobile off, returns before schedule, so no
    // timer runs; onEnable tests this flag so that a later enable does not start one either.
    useCaustics = mod->causticObjectNum > 0;
    if (!mod->causticsOnMobile && isMobileTier(mod->kilnVersionIndex)) {
        useCaustics = false;
        return;
    }
    if (mod->causticObjectNum <= 0) return;

    if (causticObject) {
        maxCausticEffects = mod->causticObjectNum;
        const Vec3 p = transform().position();
        for (int i = 0; i < maxCausticEffects; ++i) {
            pf::GameObject* inst =
                world().scenes().instantiate(causticObject, Vec3(p.x, kParkedHeight, p.z), transform().rotation(), &gameObject());
            // A failed instantiate ends the fill early, so SetGridSpace goes by the length of
            // causticObjectsFX, not by maxCausticEffects.
            if (!inst) break;
            causticObjects.push_back(inst);
            causticObjectsFX.push_back(inst->getComponent<fx_causticObject>());
        }
    }
    schedule();
}

void fx_causticModule::onEnable() {
    if (started() && useCaustics) schedule();
}

void fx_causticModule::onDisable() { cancelInvoke("CausticEffectUpdate"); }

float fx_causticModule::period() {
    // A rate of none (or below) would put a timer at infinity: one frame a second instead.
    if (causticFPS > 0) return 1.f / float(causticFPS);
    if (!warnedFps_) {
        warnedFps_ = true;
        pf::log::warning("UNDARA: causticFPS on '" + gameObject().name + "' is " + std::to_string(causticFPS) +
                         "; caustics update once a second");
    }
    return 1.f;
}

void fx_causticModule::schedule() {
    // Cancelling first keeps a repeated call from leaving two timers running.
    cancelInvoke("CausticEffectUpdate");
    stagger = takeStagger(staggerOffset(world()));
    invokeRepeating("CausticEffectUpdate", stagger + 0.15f, period());
}

void fx_causticModule::CausticEffectUpdate() {
    if (!isActiveAndEnabled()) return;
    // animationSpeed only gates the frames here: above 0, each tick advances one frame, so
    // causticFPS sets the pace. At 32 per second a 16-frame list loops twice a second.
    if (animationSpeed > 0.f && !causticFrames.empty()) {
        if (frameIndex < 0 || frameIndex >= int(causticFrames.size())) frameIndex = 0;
        useTex = causticFrames[size_t(frameIndex)];
        frameIndex = (frameIndex + 1) % int(causticFrames.size());
    }
    if (!useCaustics) return;

    UndaraModule* mod = module_.get();
    followObject = mod ? mod->setTrack : pf::Ref<pf::GameObject>();
    if (!followObject)
        if (pf::Camera* c = pf::Camera::main(world())) followObject = &c->gameObject();
    // A stopped animation stays stopped; a running one is kept within bounds.
    if (animationSpeed > 0.f) animationSpeed = std::clamp(animationSpeed, 0.001f, 3.f);
    // While hasStarted is still false this call ignores how near each light already is; the second
    // call below, made once the flag is set, applies that test.
    SetGridSpace();
    if (!hasStarted) {
        hasStarted = true;
        layoutRequested_ = true;
        SetGridSpace();
    } else if (manualUpdate) {
        layoutRequested_ = true;
        SetGridSpace();
        manualUpdate = false;
    }
}

void fx_causticModule::SetGridSpace() {
    pf::GameObject* follow = followObject.get();
    const int pool = int(causticObjectsFX.size());
    // No lights, or no area to lay them out in: nothing to do (and no infinite or undefined step).
    if (!follow || pool <= 0 || !(causticRange > 0.f) || !std::isfinite(causticRange)) return;
    // With a range of 50 and 30 lights the step is 7.07 * 1.667, about 11.79; a larger pool gives
    // a finer grid.
    step = std::sqrt(causticRange) * (causticRange / float(pool));
    const Vec3 f = follow->transform().position();
    const Vec3 check(f.x, 0, f.z);
    const bool firstLayout = !hasStarted;
    // Height is left out of the distance, and savedPosition changes only when a layout runs, so
    // slow drift adds up until it reaches the threshold.
    if (!(firstLayout || layoutRequested_ || pf::distance(check, savedPosition) >= kRelayoutDistance)) return;
    // Cleared only past the early returns, so a request made while there is nothing to follow
    // waits for a later call.
    layoutRequested_ = false;
    savedPosition = check;

    // Cursors advance by the step, truncated; a step below one would never leave its cell, so
    // they move at least one whole unit.
    auto advance = [this](int c) { return std::max(c + 1, int(float(c) + step)); };
    const float half = 0.5f * causticRange;
    for (gridX = int(check.x - causticRange); float(gridX) <= check.x + causticRange; gridX = advance(gridX)) {
        for (gridZ = int(check.z - causticRange); float(gridZ) <= check.z + causticRange; gridZ = advance(gridZ)) {
            // Rounding to multiples of the step ties cells to the world, so they do not slide
            // along with the followed object. With a step of 11.79 and the object at 0, cursor -50
            // gives -4 steps, about -47.1; the next cursor, -38, gives -3 steps, about -35.4.
            const float cx = std::nearbyint(float(gridX) / step) * step;
            const float cz = std::nearbyint(float(gridZ) / step) * step;
            for (auto& ref : causticObjectsFX) {
                fx_causticObject* L = ref.get();
                if (!L) continue;
                const Vec3 lp = L->transform().position();
                // Lights within half the range stay put. One carried to a cell beyond that is
                // still eligible at the next free cell, so it moves on until it lands close enough
                // or the cells run out.
                if (!firstLayout && pf::distance(Vec3(lp.x, 0, lp.z), check) <= half) continue;
                bool taken = false;
                for (auto& other : causticObjectsFX) {
                    if (fx_causticObject* o = other.get()) {
                        const Vec3 op = o->transform().position();
                        // "Exactly there", to a millimetre: a light's position read back through
                        // its parent is rarely the very float it was given.
                        if (std::abs(op.x - cx) < kSameCell && std::abs(op.z - cz) < kSameCell) {
                            taken = true;
                            break;
                        }
                    }
                }
                if (taken) continue;
                L->transform().setPosition(Vec3(cx, lp.y, cz));
                // Dark until its next SetCaustics works out the intensity for the new distance.
                if (pf::Light* light = L->light()) light->intensity = 0;
                ++layoutMoves_;
            }
        }
    }
}

void fx_causticModule::describe(pf::ClassBuilder<fx_causticModule>& c) {
    using U = fx_causticModule;
    c.field("enableCaustics", &U::enableCaustics);
    c.field("causticTint", &U::causticTint);
    c.field("causticRange", &U::causticRange);
    c.field("sceneLightObject", &U::sceneLightObject);
    c.field("causticObject", &U::causticObject);
    c.field("useTheseLayers", &U::useTheseLayers);
    c.field("causticFPS", &U::causticFPS);
    c.field("animationSpeed", &U::animationSpeed);
    c.field("causticFrames", &U::causticFrames);
    c.field("manualUpdate", &U::manualUpdate);
    c.field("maxCausticEffects", &U::maxCausticEffects);
    c.field("step", &U::step);
    c.message("CausticEffectUpdate", &U::CausticEffectUpdate);
    c.message("SetGridSpace", &U::SetGridSpace);
}

}  // namespace water
