/*
 * Emits particles and sounds for an object near water when its list of rules holds. A staggered
 * repeating timer drives EffectUpdate, which measures the elapsed time and the object's speed,
 * then lets emissionStep query the water, judge the rules and hand particles to the module found
 * in start. Sound runs on its own timer afterwards and reuses the rule result and position that
 * emissionStep left in the fields, so the two steps cannot be swapped.
 */
#include "water/fx_EffectObject.h"

#include <cmath>

#include "platform/World.h"
#include "water/UndaraModule.h"
#include "water/UndaraModuleFX.h"

namespace water {

using pf::Vec3;

UndaraModule* fx_EffectObject::module() const { return module_.get(); }
UndaraModuleFX* fx_EffectObject::effects() const { return fx_.get(); }

// The vector is a range, with x as its first bound and y as its second.
float fx_EffectObject::draw(const pf::Vec2& range) { return world().random().range(range.x, range.y); }

void fx_EffectObject::start() {
    if (pf::GameObject* o = world().find(kModuleObjectName)) {
        module_ = o->getComponent<UndaraModule>();
        if (UndaraModule* m = module_.get()) fx_ = m->effects();
    }
    useEmitTime = draw(emitTime);
    useEffectDelay = draw(effectDelay);
    // Speed is measured from here, not from the origin.
    savePos = transform().position();
    schedule();
}

void fx_EffectObject::onEnable() {
    // Start takes the first stagger; later enables take a new one.
    if (started()) schedule();
}

void fx_EffectObject::onDisable() { cancelInvoke("EffectUpdate"); }

void fx_EffectObject::schedule() {
    cancelInvoke("EffectUpdate");
    // The first instance in a world gets 0.05 and so first runs after 0.15 s; the twentieth gets
    // 1.0 and runs after 1.1 s, and then the count wraps.
    stagger = takeStagger(staggerOffset(world()));
    lastUpdate_ = -1;
    invokeRepeating("EffectUpdate", stagger + 0.1f, kUpdatePeriod);
}

void fx_EffectObject::EffectUpdate() {
    UndaraModule* mod = module_.get();
    if (!mod || !world().isPlaying()) return;

    // The time since the previous update: what a displacement and the timers are measured over.
    const double now = world().time.time;
    // A negative lastUpdate_ marks the first run after scheduling. It counts as one nominal
    // period, so time spent disabled never enters the timers or the speed.
    const float interval = lastUpdate_ < 0 ? kUpdatePeriod : float(now - lastUpdate_);
    lastUpdate_ = now;

    const Vec3 pos = transform().position();
    pf::GameObject* track = mod->setTrack.get();
    // With no tracked object the distance is 0, which passes the range check for any
    // effectDistance of 0 or more.
    currentCamDistance = track ? pf::distance(pos, track->transform().position()) : 0.f;
    if (currentCamDistance > effectDistance) return;

    if (pos != savePos && interval > 0.f) currentSpeed = pf::distance(savePos, pos) / interval;
    savePos = pos;

    timerParticle += interval;
    timerAudio += interval;
    emissionStep(interval);
    if (timerAudio > audioSpeed) {
        // Reset before the step, so a sound held back by the rules waits another full audioSpeed.
        timerAudio = 0;
        soundStep();
    }
}

void fx_EffectObject::emissionStep(float interval) {
    UndaraModule* mod = module_.get();
    // True only in the call where emitTimer runs out. If the rules fail in that call, the chance
    // is lost until the timer fills again.
    delayPass = false;
    emitTimer += interval;
    if (emitTimer >= emitSpeed) {
        emitTimer = 0;
        delayTimer = 0;
        useEffectDelay = draw(effectDelay);
        delayPass = true;
    }

    const Vec3 pos = transform().position();
    // The water query and the rules run on every call, even when no emission is due, because
    // soundStep needs a current rulepass.
    heightValues = mod->UndaraGetHeightAll(pos);
    currentWaterPos = heightValues[SlotObjectDepth];
    isOverWater = heightValues[SlotIsOverWater];

    rulepass = false;
    if (ruleCheck.size() != effectRule.size()) ruleCheck.assign(effectRule.size(), false);
    ruleCKNum = 0;
    for (size_t i = 0; i < effectRule.size(); ++i) {
        // The kind comes from the parallel index list; a rule without an index entry uses its
        // own enumeration value rather than reading past the list.
        const int kind = i < ruleIndex.size() ? ruleIndex[i] : int(effectRule[i]);
        ruleCheck[i] = CheckRules(kind, int(i));
        if (ruleCheck[i]) ++ruleCKNum;
    }
    // The rules are joined by "and": two passes out of three fail, while an empty list passes.
    rulepass = effectRule.empty() || ruleCKNum == int(effectRule.size());
    if (!(delayPass && rulepass)) return;

    pf::Random& rng = world().random();
    emitN = int(std::floor(draw(emitNum)));
    emitS = draw(effectSize);
    emitV = Vec3(0, 0, 0);
    emitPos = pos;
    emitR = clampRot ? transform().eulerAngles().y + 90.f : rng.range(-30.f, 10.f);
    emitAR = rng.range(-360.f, 360.f);
    // Object depth is positive below the surface, so adding it lifts the point to the water: at
    // height 2 and depth 3 the effect sits at 5.01.
    if (emitAtWaterLevel) emitPos.y = pos.y + currentWaterPos + 0.01f;
    if (directionMultiplier > 0.f) {
        // A threshold of 0 means any movement gives the full push.
        const float ratio = speedThreshold > 0.f ? pf::clamp01(currentSpeed / speedThreshold) : (currentSpeed > 0 ? 1.f : 0.f);
        // At speed 1 with a threshold of 4 the ratio is 0.25, so a multiplier of 2 pushes 0.5
        // along the object's up axis.
        emitV = transform().up() * directionMultiplier * ratio;
    }
    if (!(timerParticle > emitSpeed)) return;
    timerParticle = 0;
    // Index 0 means no particle system. emitPos is already set by now, so such an emitter can
    // still place sounds.
    if (systemIndex == 0) return;

    emitPos.y += emitS * 0.4f;
    emitPos.x += rng.range(-0.2f, 0.2f);
    emitPos.z += rng.range(-0.2f, 0.2f);
    // AddFX counts systems from 0 without the "none" entry, so rings, 2 here, is passed as 1.
    mod->AddFX(systemIndex - 1, emitPos, emitN, rng.range(0.5f, 0.75f) * emitS, emitR, emitAR, emitV, tintCol);
}

void fx_EffectObject::soundStep() {
    UndaraModule* mod = module_.get();
    if (!audioObj || !mod || !rulepass) return;
    // The vector carries no direction: y holds the drawn pitch and z the drawn volume.
    mod->AddSoundFX(audioObj, emitPos, Vec3(0, draw(audioPit), draw(audioVol)));
}

bool fx_EffectObject::CheckRules(int rule, int ruleNum) {
    const float D = currentWaterPos;
    // Each rule takes its threshold from the effectData entry at its own position; speedThreshold
    // stands in when there is none, even for the depth rules.
    const float T = ruleNum >= 0 && size_t(ruleNum) < effectData.size() ? effectData[size_t(ruleNum)] : speedThreshold;
    if (rule == int(Und_FX_Rules::none)) return true;
    // Past this point a rule needs water at the object's position, so even isAboveWater fails over
    // dry land.
    if (isOverWater != 1.f) return false;
    switch (Und_FX_Rules(rule)) {
        case Und_FX_Rules::isUnderWater: return D > 0;
        case Und_FX_Rules::isAboveWater: return D <= 0;
        case Und_FX_Rules::isAtWaterSurface: return D > -0.15f && D < 0.15f;
        case Und_FX_Rules::speedIsGreater: return currentSpeed > T;
        case Und_FX_Rules::speedIsLess: return currentSpeed < T;
        case Und_FX_Rules::waterDepthGreater: return D > T;
        case Und_FX_Rules::waterDepthLess: return D < T;
        default: return false;
    }
}

void fx_EffectObject::describe(pf::ClassBuilder<fx_EffectObject>& c) {
    using U = fx_EffectObject;
    c.field("effectRule", &U::effectRule);
    c.field("ruleIndex", &U::ruleIndex);
    c.field("effectData", &U::effectData);
    c.field("effectSystem", &U::effectSystem);
    c.field("systemIndex", &U::systemIndex);
    c.field("actionType", &U::actionType);
    c.field("effectDelay", &U::effectDelay);
    c.field("emitTime", &U::emitTime);
    c.field("emitNum", &U::emitNum);
    c.field("effectSize", &U::effectSize);
    c.field("emitSpeed", &U::emitSpeed);
    c.field("speedThreshold", &U::speedThreshold);
    c.field("directionMultiplier", &U::directionMultiplier);
    c.field("emitAtWaterLevel", &U::emitAtWaterLevel);
    c.field("effectDistance", &U::effectDistance);
    c.field("audioObj", &U::audioObj);
    c.field("audioVol", &U::audioVol);
    c.field("audioPit", &U::audioPit);
    c.field("audioSpeed", &U::audioSpeed);
    c.field("tintCol", &U::tintCol);
    c.field("clampRot", &U::clampRot);
    // This text must match the name that schedule and onDisable pass to the timer calls.
    c.message("EffectUpdate", &U::EffectUpdate);
}

}  // namespace water
