#pragma once
// Makes water effects around an object: thirty times a second it samples the water under itself
// through the module's height query, tests its rules (under, above or at the surface, faster or
// slower than a threshold, deeper or shallower than one), and while they all hold asks the
// module for bursts of one shared effect system and, on its own timer, for a splash sound.
#include <array>
#include <vector>

#include "platform/Audio.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/World.h"
#include "platform/Math.h"
#include "water/WaterTypes.h"

namespace water {

class UndaraModule;
class UndaraModuleFX;

class fx_EffectObject : public pf::Component {
public:
    // ---- configuration ----
    std::vector<Und_FX_Rules> effectRule;  // its length is the number of rules
    std::vector<int> ruleIndex;            // rule kind of each rule (0..7), parallel to effectRule
    std::vector<float> effectData;         // threshold of each rule; missing entries use speedThreshold
    std::vector<Und_FX_System> effectSystem;
    int systemIndex = 0;                   // 0 none, k = the effects component's template k - 1
    Und_FX_ActionType actionType = Und_FX_ActionType::none;
    pf::Vec2 effectDelay{1, 1};            // (min, max) of the random delay
    pf::Vec2 emitTime{1, 1};
    pf::Vec2 emitNum{1, 1};                // particles per burst
    pf::Vec2 effectSize{1, 1};
    float emitSpeed = 0;                   // seconds between bursts
    float speedThreshold = 0;              // speed at which the upward push is full
    float directionMultiplier = 0;         // upward push along the object's up axis; 0 none
    bool emitAtWaterLevel = false;
    float effectDistance = 100;            // no effects farther than this from the tracked object
    pf::AudioClipPtr audioObj;
    pf::Vec2 audioVol{0.9f, 1.0f};
    pf::Vec2 audioPit{0.8f, 1.2f};
    float audioSpeed = 0;                  // seconds between sound requests
    pf::Color tintCol{1, 1, 1, 1};
    bool clampRot = false;                 // burst rotation follows the heading

    // ---- state ----
    float currentSpeed = 0;                // metres per second
    pf::Vec3 savePos{0, 0, 0};             // position at the last update
    float currentCamDistance = 0;
    std::array<float, kHeightSlots> heightValues{};
    float currentWaterPos = 0;             // depth below the surface, positive under water
    float isOverWater = 0;
    float emitTimer = 0, delayTimer = 0, timerParticle = 0, timerAudio = 0;
    float useEmitTime = 0, useEffectDelay = 0;
    bool delayPass = true;
    bool rulepass = false;
    std::vector<bool> ruleCheck;
    int ruleCKNum = 0;
    int emitN = 0;
    float emitS = 0;
    pf::Vec3 emitPos{0, 0, 0};
    float emitR = 0, emitAR = 0;
    pf::Vec3 emitV{0, 0, 0};
    float stagger = 0;
    // The class's stagger counter in a world.
    static int& staggerOffset(pf::World& w) { return w.shared<StaggerCounter<fx_EffectObject>>().offset; }
    static constexpr int staggerModulus = kStaggerModulus;
    static constexpr float staggerMultiplier = kStaggerMultiplier;

    static constexpr float kUpdatePeriod = 1.f / 30.f;

    // One rule of kind `rule` (0..7) for rule slot ruleNum.
    bool CheckRules(int rule, int ruleNum);
    // The timed update (scheduled; may also be called directly).
    void EffectUpdate();

    UndaraModule* module() const;
    UndaraModuleFX* effects() const;

    void onEnable() override;
    void start() override;
    void onDisable() override;

    static void describe(pf::ClassBuilder<fx_EffectObject>& c);

private:
    void schedule();
    void emissionStep(float interval);
    void soundStep();
    float draw(const pf::Vec2& range);

    pf::Ref<UndaraModule> module_;
    pf::Ref<UndaraModuleFX> fx_;
    double lastUpdate_ = -1;  // game time of the previous update; below 0 before the first
};

}  // namespace water
