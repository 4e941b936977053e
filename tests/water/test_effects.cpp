// Water effect emitters: the module's shared effect systems and their clamp to the surface,
// bursts placed by AddFX, the emitters' rules, speed, timers and sounds.
#include <gtest/gtest.h>

#include <cmath>

#include "WaterScene.h"
#include "platform/AudioSource.h"
#include "platform/JsonValue.h"
#include "platform/Particles.h"
#include "platform/Scenes.h"
#include "water/UndaraModuleFX.h"
#include "water/fx_EffectObject.h"
#include "water/fx_soundModule.h"

namespace {

using pf::Vec3;
using water::fx_EffectObject;
using water::Und_FX_Rules;
using water::UndaraModuleFX;

// A flat pool (surface at y = 0 over x, z in -5..5) with the effects component holding three
// systems: 1 kept at the surface, 2 below it, 3 above it; plus a sound pool of two sources.
struct EffectsScene : wtest::WaterScene {
    UndaraModuleFX* fx = nullptr;
    water::fx_soundModule* sounds = nullptr;
    pf::AudioClipPtr splash;

    explicit EffectsScene(bool withSystems = true) : WaterScene(2) {
        w->scenes().registerTemplate("FX_test", pf::Json::parse(R"({"components": [
            {"type": "ParticleSystem", "playOnAwake": false, "enableEmission": false, "simulationSpace": "World",
             "startSpeed": 0, "startLifetime": 50, "maxParticles": 400, "startColor": [0.5, 1, 1, 0.8]}]})"));
        w->scenes().registerTemplate("Sound", pf::Json::parse(R"({"components": [{"type": "AudioSource", "playOnAwake": false}]})"));
        w.object(water::kParticleParentName, moduleObject);
        fx = moduleObject->addComponent<UndaraModuleFX>();
        if (withSystems) {
            fx->effectsSystems = {pf::TemplateRef("FX_test"), pf::TemplateRef("FX_test"), pf::TemplateRef("FX_test")};
            fx->clampIndex = {1, 2, 3};
        }
        auto* se = w.object(water::kSoundModuleObjectName);
        sounds = se->addComponent<water::fx_soundModule>();
        sounds->maxSounds = 2;
        splash = w->audio().registerClip("splash", 2);
        sounds->defaultSplashSound = {splash};
        module->soundObject = pf::TemplateRef("Sound");
        cameraObject->transform().setPosition({0, 3, -4});
        frames(2);
    }
    pf::ParticleSystem* system(int i) const { return fx->system(i); }
    fx_EffectObject* emitter(const Vec3& at, int systemIndex) {
        auto* o = w.object("Emitter");
        o->transform().setPosition(at);
        auto* e = o->addComponent<fx_EffectObject>();
        e->systemIndex = systemIndex;
        return e;
    }
};

class WaterEffects : public ::testing::Test {
protected:
    void SetUp() override {
        pf::log::clear();
    }
    wtest::DataFolder data{"effects"};
};

// ---- the shared systems ------------------------------------------------------------------------

TEST_F(WaterEffects, SystemsAreMadeOnceParkedFarBelowUnderTheirParent) {
    EffectsScene s;
    ASSERT_EQ(s.fx->fxObjects.size(), 3u);
    for (auto& o : s.fx->fxObjects) {
        ASSERT_TRUE(o);
        EXPECT_EQ(o->name, "FX_test(Clone)");
        EXPECT_EQ(o->transform().parent(), &s.fx->fxParentObject->transform());
        EXPECT_FLOAT_EQ(o->transform().position().y, UndaraModuleFX::kParkedHeight);
    }
    EXPECT_EQ(s.module->effects(), s.fx);
    EXPECT_EQ(s.fx->moduleObject.get(), s.module);
    EXPECT_FLOAT_EQ(s.fx->stagger, 0.05f);
    EffectsScene beside;
    EXPECT_FLOAT_EQ(beside.fx->stagger, 0.05f) << "each world counts its own stagger";

    // The menu names, rebuilt every second: blanks keep equal names apart.
    s.fx->effectsSystems.push_back({});
    s.frames(60);
    EXPECT_EQ(s.fx->sysNames, (std::vector<std::string>{"None", "FX_test", "FX_test ", "FX_test  ", "---   "}));

    s.w->quit();
    s.frames(1);
    for (auto& o : s.fx->fxObjects) EXPECT_FALSE(o) << "destroyed when the application quits";
}

TEST_F(WaterEffects, AddFxPlacesABurstWithTheRequestedValues) {
    EffectsScene s;
    pf::ParticleSystem* ps = s.system(0);
    ASSERT_TRUE(ps);
    s.module->AddFX(0, {1, 0.2f, 2}, 3, 0.4f, 15, 90, {0, 1, 0}, pf::Color(1, 0.5f, 1, 0.5f));
    ASSERT_EQ(ps->particleCount(), 3);
    EXPECT_TRUE(ps->isPlaying());
    for (const pf::Particle& p : ps->particles()) {
        EXPECT_TRUE(pf::approx(p.position, {1, 0.2f, 2}));
        EXPECT_FLOAT_EQ(p.size, 0.4f);
        EXPECT_FLOAT_EQ(p.rotation, 15);
        EXPECT_FLOAT_EQ(p.angularVelocity, 90);
        EXPECT_TRUE(pf::approx(p.velocity, {0, 1, 0}));
        EXPECT_EQ(p.color, pf::Color(0.5f, 0.5f, 1, 0.4f)) << "the particle's own colour times the tint";
    }

    // A full system makes fewer; particles already flying stay where they are.
    ps->maxParticles = 40;
    s.module->AddFX(0, {-1, 0, -1}, 60, 1, 0, 0, {0, 0, 0}, pf::Color(1, 1, 1, 1));
    ASSERT_EQ(ps->particleCount(), 40);
    EXPECT_TRUE(pf::approx(ps->particles()[2].position, {1, 0.2f, 2}));
    EXPECT_TRUE(pf::approx(ps->particles()[39].position, {-1, 0, -1}));

    // Nothing for a count of none, and nothing into another system.
    s.module->AddFX(1, {0, 0, 0}, 0, 1, 0, 0, {0, 0, 0}, pf::Color(1, 1, 1, 1));
    EXPECT_EQ(s.system(1)->particleCount(), 0);
}

TEST_F(WaterEffects, RequestsForSystemsThatDoNotExistAreDroppedWithOneWarning) {
    EffectsScene s;
    for (int i = 0; i < 3; ++i) {
        s.module->AddFX(7, {0, 0, 0}, 2, 1, 0, 0, {0, 0, 0}, pf::Color(1, 1, 1, 1));
        s.module->AddFX(-1, {0, 0, 0}, 2, 1, 0, 0, {0, 0, 0}, pf::Color(1, 1, 1, 1));
    }
    EXPECT_EQ(pf::log::count("effect system 7 does not exist"), 1u);
    EXPECT_EQ(pf::log::count("effect system -1 does not exist"), 1u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.system(i)->particleCount(), 0);

    // An effects component without systems: every index is outside.
    EffectsScene bare(false);
    pf::log::clear();
    bare.module->AddFX(0, {0, 0, 0}, 2, 1, 0, 0, {0, 0, 0}, pf::Color(1, 1, 1, 1));
    EXPECT_EQ(pf::log::count("effect system 0 does not exist (0 systems)"), 1u);
}

TEST_F(WaterEffects, ClampKeepsParticlesOnAboveOrBelowTheSurface) {
    EffectsScene s;
    struct Case {
        int system;
        float from, to;
    };
    // Systems: 0 at the surface, 1 below it, 2 above it. The surface is at y = 0.
    const Case cases[] = {
        {0, 3, 0.2f},   {0, -3, 0.2f},    // clamped to the surface either way
        {1, 1, -0.2f},  {1, -3, -3},      // pushed back below, or left alone
        {2, -2, 0.2f},  {2, 4, 4},        // lifted above, or left alone
    };
    for (const Case& c : cases) s.module->AddFX(c.system, {1, c.from, 1}, 1, 1, 0, 0, {0, 0, 0}, pf::Color(1, 1, 1, 1));
    // Over dry ground there is no surface to keep to.
    s.module->AddFX(0, {40, 5, 40}, 1, 1, 0, 0, {0, 0, 0}, pf::Color(1, 1, 1, 1));
    s.frames(13);  // past the first pass at stagger + 0.15 s
    size_t next[3] = {0, 0, 0};
    for (const Case& c : cases) {
        const pf::Particle& p = s.system(c.system)->particles()[next[c.system]++];
        EXPECT_NEAR(p.position.y, c.to, 1e-5f) << "system " << c.system << " from " << c.from;
    }
    EXPECT_FLOAT_EQ(s.system(0)->particles()[2].position.y, 5) << "not over water";
}

// ---- emitters: rules ---------------------------------------------------------------------------

TEST_F(WaterEffects, RulesTestDepthSpeedAndWaterBelow) {
    EffectsScene s;
    fx_EffectObject* e = s.emitter({0, 0, 0}, 1);
    e->effectData = {0.5f};  // threshold of rule slot 0; other slots use speedThreshold
    e->speedThreshold = 2;
    struct Case {
        int rule, slot;
        float depth, speed, over;
        bool holds;
    };
    const Case cases[] = {
        {0, 0, 5, 0, 0, true},      // none holds even without water
        {1, 0, 0.1f, 0, 1, true},   {1, 0, 0, 0, 1, false},  {1, 0, 3, 0, 0, false},  // under water
        {2, 0, 0, 0, 1, true},      {2, 0, 0.1f, 0, 1, false},                        // above water
        {3, 0, 0.14f, 0, 1, true},  {3, 0, 0.15f, 0, 1, false}, {3, 0, -0.15f, 0, 1, false},
        {4, 0, 0, 0.6f, 1, true},   {4, 1, 0, 0.6f, 1, false}, {4, 1, 0, 2.1f, 1, true},  // speed vs threshold
        {5, 0, 0, 0.4f, 1, true},   {5, 1, 0, 2.f, 1, false},
        {6, 0, 0.6f, 0, 1, true},   {6, 0, 0.5f, 0, 1, false},
        {7, 1, 1.9f, 0, 1, true},   {7, 1, 2.f, 0, 1, false},
        {8, 0, 0, 0, 1, false},     {-1, 0, 0, 0, 1, false},                          // not a rule
    };
    for (const Case& c : cases) {
        e->currentWaterPos = c.depth;
        e->currentSpeed = c.speed;
        e->isOverWater = c.over;
        EXPECT_EQ(e->CheckRules(c.rule, c.slot), c.holds)
            << "rule " << c.rule << " slot " << c.slot << " depth " << c.depth << " speed " << c.speed;
    }
}

TEST_F(WaterEffects, UnderWaterRuleEmitsOnlyUnderWaterOverWater) {
    EffectsScene s;
    fx_EffectObject* e = s.emitter({1, -1, 1}, 1);
    e->effectRule = {Und_FX_Rules::isUnderWater};
    e->ruleIndex = {1};
    s.frames(20);
    EXPECT_GT(s.system(0)->particleCount(), 0) << "under water";
    EXPECT_TRUE(e->rulepass);
    s.system(0)->clear();
    e->transform().setPosition({1, 1, 1});
    s.frames(20);
    EXPECT_EQ(s.system(0)->particleCount(), 0) << "above the water";
    e->transform().setPosition({40, -1, 40});
    s.frames(20);
    EXPECT_EQ(s.system(0)->particleCount(), 0) << "over dry ground no rule but none holds";
    // Without an index entry the rule's own value is used rather than a read past the list.
    e->transform().setPosition({1, -1, 1});
    e->ruleIndex.clear();
    s.frames(20);
    EXPECT_GT(s.system(0)->particleCount(), 0);
}

TEST_F(WaterEffects, EmitterWithoutRulesEmitsEverywhereAsOftenAsItsTimersAllow) {
    EffectsScene s;
    fx_EffectObject* e = s.emitter({40, 2, 40}, 1);  // dry ground, no rules
    e->emitNum = {2, 2};
    s.fx->clampIndex = {0, 0, 0};
    s.frames(5);
    s.system(0)->clear();
    // With emitSpeed 0: a burst on every update, thirty a second at most.
    s.frames(50);
    const int bursts = s.system(0)->particleCount() / 2;
    EXPECT_GE(bursts, 28);
    EXPECT_LE(bursts, 31);

    // A quarter second between bursts: four in a second of game time (the timers count the
    // time between updates, not the frame time).
    e->emitSpeed = 0.25f;
    s.frames(20);
    s.system(0)->clear();
    s.frames(50);
    const int slow = s.system(0)->particleCount() / 2;
    EXPECT_GE(slow, 3);
    EXPECT_LE(slow, 4);

    // Nothing for system 0 (none).
    e->systemIndex = 0;
    e->emitSpeed = 0;
    s.system(0)->clear();
    s.frames(10);
    EXPECT_EQ(s.system(0)->particleCount(), 0);
}

// ---- emitters: speed, placement ---------------------------------------------------------------

TEST_F(WaterEffects, SpeedIsMeasuredOverTheRealIntervalFromWhereTheEmitterStarted) {
    EffectsScene s;
    // Far from the origin and standing still: no speed at all (not 100 m per update).
    fx_EffectObject* e = s.emitter({100, 0, 0}, 0);
    e->effectDistance = 1000;
    s.frames(20);
    EXPECT_FLOAT_EQ(e->currentSpeed, 0);

    // 3 m/s along x, whatever frame and update rates do to the intervals.
    for (int i = 0; i < 40; ++i) {
        e->transform().setPosition(e->transform().position() + Vec3(3 * 0.02f, 0, 0));
        s.frames(1);
    }
    EXPECT_NEAR(e->currentSpeed, 3, 0.05f);
    // Stops: the last measured speed (the last interval may be only partly moving) stays until
    // it moves again.
    s.frames(2);
    const float last = e->currentSpeed;
    EXPECT_GT(last, 1);
    s.frames(20);
    EXPECT_FLOAT_EQ(e->currentSpeed, last);
}

TEST_F(WaterEffects, BurstRotationPlacementAndPush) {
    EffectsScene s;
    s.fx->clampIndex = {0, 0, 0};
    fx_EffectObject* e = s.emitter({1, -0.5f, 1}, 1);
    e->effectSize = {1, 1};
    s.frames(40);
    ASSERT_GT(s.system(0)->particleCount(), 10);
    // The rotation a burst was given: what it is now, less what it turned since.
    auto given = [](const pf::Particle& p) { return p.rotation - p.angularVelocity * (p.lifetime - p.remainingLifetime); };
    for (const pf::Particle& p : s.system(0)->particles()) {
        EXPECT_GE(given(p), -30.001f);
        EXPECT_LE(given(p), 10.001f);
        EXPECT_NEAR(p.position.y, -0.5f + 0.4f, 1e-5f) << "raised by 0.4 of the size";
        EXPECT_LE(std::abs(p.position.x - 1), 0.2f);
        EXPECT_GE(p.size, 0.5f);
        EXPECT_LE(p.size, 0.75f);
        EXPECT_TRUE(pf::approx(p.velocity, {0, 0, 0}));
    }

    // Heading plus 90; at the water level (just above the surface); pushed up by speed.
    s.system(0)->clear();
    e->clampRot = true;
    e->transform().setEulerAngles({0, 30, 0});
    e->emitAtWaterLevel = true;
    e->directionMultiplier = 2;
    e->speedThreshold = 4;
    for (int i = 0; i < 20; ++i) {
        e->transform().setPosition(e->transform().position() + Vec3(0, 0, 0.02f * 2));  // 2 m/s
        s.frames(1);
    }
    ASSERT_GT(s.system(0)->particleCount(), 0);
    const pf::Particle& p = s.system(0)->particles().back();
    EXPECT_NEAR(given(p), 120, 1e-2f);
    const float age = p.lifetime - p.remainingLifetime;
    EXPECT_NEAR(p.position.y - p.velocity.y * age, 0.01f + 0.4f, 1e-4f) << "where it was placed";
    EXPECT_NEAR(p.velocity.y, 2 * 0.5f, 0.02f) << "half the threshold speed: half the push";

    // A threshold of 0 gives the full push (never 0 / 0).
    e->speedThreshold = 0;
    s.frames(3);
    EXPECT_TRUE(std::isfinite(s.system(0)->particles().back().velocity.y));
}

TEST_F(WaterEffects, FarEmittersAndDisabledOnesStayIdle) {
    EffectsScene s;
    s.fx->clampIndex = {0, 0, 0};
    fx_EffectObject* e = s.emitter({1, 0, 1}, 1);
    e->effectDistance = 2;  // the camera (tracked) is 5 away
    s.frames(20);
    EXPECT_EQ(s.system(0)->particleCount(), 0);
    EXPECT_GT(e->currentCamDistance, 4);

    e->effectDistance = 100;
    e->setEnabled(false);
    s.frames(20);
    EXPECT_EQ(s.system(0)->particleCount(), 0);
    const int before = fx_EffectObject::staggerOffset(s.w.world());
    e->setEnabled(true);
    EXPECT_EQ(fx_EffectObject::staggerOffset(s.w.world()), (before + 1) % 20) << "a new stagger on enable";
    s.frames(20);
    EXPECT_GT(s.system(0)->particleCount(), 0);

    // Without a water module emitters never act.
    EffectsScene other;
    other.moduleObject->name = "renamed";
    fx_EffectObject* lone = other.emitter({1, 0, 1}, 1);
    other.frames(20);
    EXPECT_FALSE(lone->module());
    EXPECT_EQ(other.system(0)->particleCount(), 0);
}

TEST_F(WaterEffects, SoundRequestsFollowTheRulesAndTheirOwnTimer) {
    EffectsScene s;
    fx_EffectObject* e = s.emitter({1, -1, 1}, 1);
    e->audioObj = s.splash;
    e->audioSpeed = 0.3f;
    e->audioPit = {1.5f, 1.5f};
    e->audioVol = {0.6f, 0.6f};
    s.frames(5);
    const auto& pool = s.module->soundPool();
    ASSERT_EQ(pool.size(), 2u);
    s.frames(20);
    ASSERT_TRUE(pool[0]->isPlaying());
    // Camera above the water: pitch and volume as drawn.
    EXPECT_FLOAT_EQ(pool[0]->pitch, 1.5f);
    EXPECT_FLOAT_EQ(pool[0]->volume, 0.6f);

    // A rule that fails silences the emitter's sounds too.
    for (auto& p : pool) p->stop();
    e->effectRule = {Und_FX_Rules::isAboveWater};
    e->ruleIndex = {2};
    s.frames(40);
    for (auto& p : pool) EXPECT_FALSE(p->isPlaying());
}

// ---- the sound pool's edges --------------------------------------------------------------------

TEST_F(WaterEffects, SplashSoundsWithoutAPoolAreDroppedSafely) {
    struct Case {
        const char* what;
        bool withTemplate;
        int maxSounds;
    };
    for (const Case& c : {Case{"no sound template", false, 4}, Case{"a pool of none", true, 0},
                          Case{"a negative pool", true, -3}}) {
        SCOPED_TRACE(c.what);
        EffectsScene s;
        // A second module set up before its start, the way a level would.
        auto* o = s.w.object("Other module");
        auto* m = o->addComponent<water::UndaraModule>();
        if (c.withTemplate) m->soundObject = pf::TemplateRef("Sound");
        s.sounds->maxSounds = c.maxSounds;
        s.frames(2);
        EXPECT_TRUE(m->soundPool().empty());
        for (int i = 0; i < 3; ++i) {
            m->AddSoundFX(s.splash, {0, 0, 0}, {0, 1, 1});
            m->AddSound(0, {0, 0, 0}, {0, 1, 1});
        }
        EXPECT_EQ(m->soundRing(), 0);
    }
}

}  // namespace
