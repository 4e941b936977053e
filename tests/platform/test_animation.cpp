// Clip players: play and cross-fade, wrap modes, speed, events, posing bones, clips in data,
// and the animator's state machine.
#include <gtest/gtest.h>

#include "platform/Animator.h"
#include "platform/ClipPlayer.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "support/TestWorld.h"

namespace {

using pf::AnimationWrapMode;

// The wrap mode defaults to Default, which lets a test leave the choice to the player that holds
// the clip; the name is taken by value and moved on into the clip.
pf::AnimationClip makeClip(std::string name, float length, AnimationWrapMode wrap = AnimationWrapMode::Default) {
    return pf::AnimationClip(std::move(name), length, wrap);
}

// Answers each object lookup with null. The data in these tests refers to no scene objects, so
// field readers only need some context to be handed to them.
class NoObjects : public pf::ReadContext {
public:
    pf::GameObject* findObject(std::string_view) override { return nullptr; }
};

// Sets fields the way a scene file does; returns the error text, "" when all went in.
std::string applyFields(pf::Component& c, const pf::Json& j) {
    NoObjects ctx;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const pf::FieldInfo* f = c.classInfo().findField(it.key());
        if (!f) return "no field " + it.key();
        try {
            f->read(c, it.value(), ctx);
        } catch (const pf::FieldError& e) {
            return it.key() + ": " + e.what();
        }
    }
    return "";
}

class AnimTest : public ::testing::Test {
protected:
    // The log is shared by the whole process, so it is cleared first; otherwise the tests that
    // expect a message exactly once would also count messages from earlier tests.
    void SetUp() override {
        pf::log::clear();
        hero = w.object("Hero");
        player = hero->addComponent<pf::ClipPlayer>();
    }
    // Frames of 1/8 s: exact in binary, so times land exactly on clip ends and event times.
    void frames(int n) { w.frames(n, 0.125, 0); }
    wpt::TestWorld w;
    // Both pointers are set anew in SetUp and refer to objects made through the world above; the
    // fixture never deletes them.
    pf::GameObject* hero = nullptr;
    pf::ClipPlayer* player = nullptr;
};

// ---- play, stop, cross-fade ----

TEST_F(AnimTest, PlayDoesNotRewindAPlayingClipAndStopsItsLayer) {
    player->addClip(makeClip("walk", 2, AnimationWrapMode::Loop));
    player->addClip(makeClip("idle", 2, AnimationWrapMode::Loop));
    auto* wave = player->addClip(makeClip("wave", 2, AnimationWrapMode::Loop));
    // The layer is set before anything plays, because play stops only clips on the same layer.
    // With all three clips on one layer, starting walk would already have ended wave.
    wave->layer = 1;
    ASSERT_TRUE(player->play("wave"));
    ASSERT_TRUE(player->play("walk"));
    frames(4);
    EXPECT_FLOAT_EQ(player->state("walk")->time, 0.5f);
    EXPECT_TRUE(player->play("walk"));
    EXPECT_FLOAT_EQ(player->state("walk")->time, 0.5f) << "play must not rewind a playing clip";

    player->play("idle");
    EXPECT_FALSE(player->isPlaying("walk"));
    EXPECT_FLOAT_EQ(player->state("walk")->time, 0.f) << "stopped clips are rewound";
    EXPECT_FLOAT_EQ(player->state("idle")->weight, 1.f);
    EXPECT_TRUE(player->isPlaying("wave")) << "other layers keep playing";

    player->stop();
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(AnimTest, MissingClipsAreLoggedAndNeverCrash) {
    EXPECT_FALSE(player->play("nope"));
    EXPECT_TRUE(pf::log::contains("no clip named 'nope'"));
    EXPECT_FALSE(player->crossFade("nope"));
    EXPECT_EQ(player->state("nope"), nullptr);
    // Indexing by an unknown name still yields a usable reference, unlike state(), which returns
    // null. The placeholder shows default values at each lookup, so the 5 written here is gone
    // when speed is read back as 1.
    pf::AnimationState& ph = (*player)["typo"];
    ph.speed = 5;  // writes into the placeholder are harmless
    EXPECT_FALSE((*player)["typo"].enabled);
    EXPECT_FLOAT_EQ((*player)["typo"].speed, 1.f);
    // The name was looked up three times above, but only the first lookup adds a message.
    EXPECT_EQ(pf::log::count("no clip named 'typo'"), 1u) << "reported once per name";
    EXPECT_FALSE(player->isPlaying("nope"));
}

TEST_F(AnimTest, CrossFadeMovesWeightsLinearlyAndStopsTheFadedClip) {
    player->addClip(makeClip("idle", 1, AnimationWrapMode::Loop));
    player->addClip(makeClip("run", 1, AnimationWrapMode::Loop));
    player->play("idle");
    frames(2);
    auto* idle = player->state("idle");
    auto* run = player->state("run");
    // Starts run at weight 0, and no weight moves until a frame runs. With frames of 0.125 s and a
    // fade of 0.5 s, each frame shifts 0.125 / 0.5 = 0.25 from idle to run, so the fade needs four
    // frames.
    player->crossFade("run", 0.5f);
    EXPECT_TRUE(player->isPlaying("run"));
    EXPECT_FLOAT_EQ(run->weight, 0.f);

    for (int i = 1; i <= 3; ++i) {
        // The game calls cross-fade every frame; that must not slow or restart the fade.
        player->crossFade("run", 0.5f);
        frames(1);
        EXPECT_NEAR(run->weight, 0.25f * float(i), 1e-5f) << "frame " << i;
        EXPECT_NEAR(idle->weight, 1 - 0.25f * float(i), 1e-5f) << "frame " << i;
        EXPECT_TRUE(idle->enabled);
    }
    // The fourth frame completes the fade. The test keeps the state pointers across it, since a
    // faded-out clip is disabled and rewound but stays in the player.
    frames(1);
    EXPECT_FLOAT_EQ(run->weight, 1.f);
    EXPECT_FALSE(idle->enabled) << "a clip faded out to 0 is stopped";
    EXPECT_FLOAT_EQ(idle->time, 0.f) << "... and rewound";
    // Four frames of 1/8 s since the first cross-fade call give 0.5. A restart by one of the
    // repeated calls would leave a smaller time.
    EXPECT_FLOAT_EQ(run->time, 0.5f);
}

TEST_F(AnimTest, CrossFadeToAPlayingClipKeepsItsTimeAndZeroFadeSwitchesAtOnce) {
    player->addClip(makeClip("a", 4, AnimationWrapMode::Loop));
    player->addClip(makeClip("b", 4, AnimationWrapMode::Loop));
    player->play("a");
    // Eight frames bring a to 1 s. The four frames of fading below add another 0.5 s, because a
    // clip goes on advancing while it fades out; that gives the 1.5 expected later.
    frames(8);
    player->crossFade("b", 1.f);
    frames(4);  // a half faded out, b half in
    player->crossFade("a", 1.f);
    EXPECT_FLOAT_EQ(player->state("a")->time, 1.5f) << "a is still playing: its time is kept";
    frames(2);
    // The fade length is the time for a full change from 0 to 1, not for the distance that is
    // left. From 0.5, two frames add 0.25 / 1 and give 0.75; spreading the remaining 0.5 over the
    // whole second would give only 0.625.
    EXPECT_NEAR(player->state("a")->weight, 0.75f, 1e-5f) << "fades on from its current weight";

    // No frame runs after this call, so the checks show that a zero-length fade does its work
    // inside crossFade itself, including the stop and rewind of the other clip.
    player->crossFade("b", 0.f);
    EXPECT_FLOAT_EQ(player->state("b")->weight, 1.f);
    EXPECT_FALSE(player->isPlaying("a"));
    EXPECT_FLOAT_EQ(player->state("a")->time, 0.f);
}

// ---- wrap modes and speed ----

struct WrapCase {
    const char* name;
    AnimationWrapMode mode;
    float speed;
    float startTime;
    int frames;  // of 1/8 s, clip length 1
    bool playing;
    // Expected raw time of the state. Loop keeps it within the clip, while ClampForever and
    // PingPong let it grow past the length, so it may exceed 1 here.
    float time;
};

// Found by GoogleTest through argument-dependent lookup. Without it a failing case would be
// printed as raw bytes instead of by its name.
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class AnimWrap : public AnimTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(AnimWrap, EndsAsTheModeSays) {
    const WrapCase& c = GetParam();
    auto* s = player->addClip(makeClip("c", 1, c.mode));
    s->speed = c.speed;
    // Set before play, which starts a stopped clip from the time its state already holds. The
    // backwards cases rely on this, as they begin at 0.5 or 1 and not at 0.
    s->time = c.startTime;
    player->play("c");
    frames(c.frames);
    EXPECT_EQ(s->enabled, c.playing) << c.name;
    EXPECT_NEAR(s->time, c.time, 1e-5f) << c.name;
}

// The end counts as reached when time equals it: Once stops on frame 8, at exactly 1.0, and is
// rewound to 0. Ten looped frames make 1.25 and wrap to 0.25. Backwards, a loop goes from 0.5 by
// -0.75 to -0.25 and wraps to 0.75, while Once from 1 at speed -2 has covered 0.75 after three
// frames and stands at 0.25.
INSTANTIATE_TEST_SUITE_P(
    AnimModes, AnimWrap,
    ::testing::Values(
        WrapCase{"once before its end", AnimationWrapMode::Once, 1, 0, 7, true, 0.875f},
        WrapCase{"once at its end stops and rewinds", AnimationWrapMode::Once, 1, 0, 8, false, 0},
        WrapCase{"default is once", AnimationWrapMode::Default, 1, 0, 9, false, 0},
        WrapCase{"loop wraps", AnimationWrapMode::Loop, 1, 0, 10, true, 0.25f},
        WrapCase{"clamp forever keeps playing and its time grows", AnimationWrapMode::ClampForever, 1, 0, 12, true, 1.5f},
        WrapCase{"large speed on clamp forever", AnimationWrapMode::ClampForever, 100, 0, 1, true, 12.5f},
        WrapCase{"negative speed loops backwards", AnimationWrapMode::Loop, -1, 0.5f, 6, true, 0.75f},
        WrapCase{"negative speed once ends at the start", AnimationWrapMode::Once, -1, 0.5f, 4, false, 0},
        WrapCase{"negative speed once on its way", AnimationWrapMode::Once, -2, 1.f, 3, true, 0.25f},
        WrapCase{"ping-pong keeps running", AnimationWrapMode::PingPong, 1, 0, 12, true, 1.5f}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in generated test names, and
        // they must be unique within the suite, so two cases may not differ only in punctuation.
        std::string n = info.param.name;
        // The cast to unsigned char is needed because isalnum has undefined behaviour for negative
        // char values.
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(AnimTest, PlayerWrapModeIsTheDefaultForItsClipsAndTimeScaleFreezes) {
    player->wrapMode = AnimationWrapMode::Loop;
    // Made with wrap mode Default, so neither the clip nor its state decides and the player's Loop
    // applies. A mode set on the state comes before the player's, and setting it to Default hands
    // the choice back.
    auto* s = player->addClip(makeClip("c", 1));
    EXPECT_EQ(s->effectiveWrapMode(), AnimationWrapMode::Loop);
    s->wrapMode = AnimationWrapMode::ClampForever;
    EXPECT_EQ(s->effectiveWrapMode(), AnimationWrapMode::ClampForever);
    s->wrapMode = AnimationWrapMode::Default;
    player->play("c");
    frames(3);
    // With a time scale of 0 the next three frames still run but add no clip time, so time stays
    // at 3 * 0.125 = 0.375. The clip is 1 s long, which makes normalized time the same number.
    w->setTimeScale(0);
    frames(3);
    EXPECT_FLOAT_EQ(s->time, 0.375f);
    EXPECT_FLOAT_EQ(s->normalizedTime(), 0.375f);
    s->setNormalizedTime(0.5f);
    EXPECT_FLOAT_EQ(s->time, 0.5f);
}

// ---- events ----

class EventProbe : public pf::Component {
public:
    std::vector<std::string> calls;
    float lastArg = 0;
    void Mark0() { calls.push_back("0"); }
    void MarkQ() { calls.push_back("q"); }
    void MarkEnd() { calls.push_back("end"); }
    void Step(float f) {
        calls.push_back("step");
        lastArg = f;
    }
    // Removes the clip while the player is still delivering that clip's own event, so the state
    // that fired is gone by the time this handler returns.
    void SwitchClip() {
        calls.push_back("switch");
        getComponent<pf::ClipPlayer>()->removeClip("c");
    }
    // Events find their handler by these strings, not by the C++ method names. An event whose
    // function is not listed here has no receiver on this object and leads to a warning.
    static void describe(pf::ClassBuilder<EventProbe>& c) {
        c.message("Mark0", &EventProbe::Mark0);
        c.message("MarkQ", &EventProbe::MarkQ);
        c.message("MarkEnd", &EventProbe::MarkEnd);
        c.message("Step", &EventProbe::Step);
        c.message("SwitchClip", &EventProbe::SwitchClip);
    }
};
class AnimEvents : public AnimTest {
protected:
    void SetUp() override {
        // The base SetUp must run first, as it creates the hero that the probe is added to.
        AnimTest::SetUp();
        pf::registerClass<EventProbe>("EventProbe");
        probe = hero->addComponent<EventProbe>();
    }
    // The events are added latest first, so the expected counts also require that addEvent takes
    // them in any time order. Speed is set before play so that the first frame already runs in the
    // wanted direction.
    pf::AnimationState* clipWithMarks(AnimationWrapMode mode, float speed) {
        pf::AnimationClip c = makeClip("c", 1, mode);
        c.addEvent(1.0f, "MarkEnd");
        c.addEvent(0.25f, "MarkQ");
        c.addEvent(0.0f, "Mark0");
        auto* s = player->addClip(std::move(c));
        s->speed = speed;
        player->play("c");
        return s;
    }
    size_t count(const std::string& n) const { return size_t(std::count(probe->calls.begin(), probe->calls.end(), n)); }
    EventProbe* probe = nullptr;
};

struct EventCase {
    const char* name;
    AnimationWrapMode mode;
    float speed;
    int frames;  // of 1/8 s over a clip of 1 s
    // Expected numbers of calls for the events at 0, 0.25 and 1.0 s, in that order.
    size_t start, quarter, end;
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class AnimEventCount : public AnimEvents, public ::testing::WithParamInterface<EventCase> {};

TEST_P(AnimEventCount, FireOncePerCrossing) {
    const EventCase& c = GetParam();
    clipWithMarks(c.mode, c.speed);
    frames(c.frames);
    EXPECT_EQ(count("0"), c.start) << c.name;
    EXPECT_EQ(count("q"), c.quarter) << c.name;
    EXPECT_EQ(count("end"), c.end) << c.name;
}

// Eleven looped frames reach 1.375, passing the start at 0 and 1, the quarter at 0.25 and 1.25,
// and the end once. Twenty-four stop exactly on 3.0, where the third end has fired but the fourth
// start has not. At speed 10 a frame covers 1.25 s, so eight make ten cycles. Ping-pong over 4 s
// is at the start at 0, 2 and 4, at the quarter at 0.25, 1.75, 2.25 and 3.75, and at the end at 1
// and 3.
INSTANTIATE_TEST_SUITE_P(
    AnimCrossings, AnimEventCount,
    ::testing::Values(
        // Frames land exactly on 0.25 and on the wrap point: neither may fire twice.
        EventCase{"loop three cycles", AnimationWrapMode::Loop, 1, 24, 3, 3, 3},
        EventCase{"loop mid cycle", AnimationWrapMode::Loop, 1, 11, 2, 2, 1},
        EventCase{"loop several wraps in one frame", AnimationWrapMode::Loop, 10, 8, 10, 10, 10},
        EventCase{"loop backwards", AnimationWrapMode::Loop, -1, 24, 3, 3, 3},
        EventCase{"once", AnimationWrapMode::Once, 1, 20, 1, 1, 1},
        EventCase{"clamp forever", AnimationWrapMode::ClampForever, 1, 20, 1, 1, 1},
        EventCase{"ping-pong turns fire once", AnimationWrapMode::PingPong, 1, 32, 3, 4, 2}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(AnimEvents, OrderFollowsDirectionAndArgumentsArrive) {
    pf::AnimationClip c = makeClip("c", 1, AnimationWrapMode::Loop);
    c.addEvent(0.5f, "Step", 2.5f);
    c.addEvent(0.75f, "MarkQ");
    auto* s = player->addClip(std::move(c));
    s->time = 0.875f;
    s->speed = -1;
    player->play("c");
    frames(2);  // 0.875 -> 0.625 crosses 0.75 only
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"q"}));
    frames(2);  // 0.625 -> 0.375 crosses 0.5
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"q", "step"}));
    EXPECT_FLOAT_EQ(probe->lastArg, 2.5f);
    // The direction is turned while the clip plays. Going forward from 0.375, the event at 0.5
    // fires a second time, since each crossing counts whatever its direction.
    s->speed = 1;
    frames(4);  // 0.375 -> 0.875 forward: 0.5 then 0.75
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"q", "step", "step", "q"}));
}

TEST_F(AnimEvents, SettingTimeSkipsEventsAndMissingReceiverWarnsOnce) {
    pf::AnimationClip c = makeClip("c", 1, AnimationWrapMode::Loop);
    c.addEvent(0.5f, "MarkQ");
    c.addEvent(0.6f, "NobodyListens");
    auto* s = player->addClip(std::move(c));
    player->play("c");
    frames(1);
    s->time = 0.875f;  // jumps over both events
    // This frame advances from the time just set, 0.875 to 1.0, and not from the 0.125 reached
    // before it. Events between the old and the new time therefore stay silent.
    frames(1);
    EXPECT_TRUE(probe->calls.empty());
    frames(8);
    EXPECT_EQ(count("q"), 1u);
    // A second full loop crosses 0.6 again, so the unheard event has now come up twice and the
    // single warning is really a limit on repeats.
    frames(8);
    EXPECT_EQ(pf::log::count("Animation event 'NobodyListens'"), 1u);
}

TEST_F(AnimEvents, HandlerMayRemoveTheClipThatFired) {
    pf::AnimationClip c = makeClip("c", 1, AnimationWrapMode::Once);
    c.addEvent(0.25f, "SwitchClip");
    // Gives the player a pose to apply in the very frame in which the handler removes the clip.
    // Code that kept a pointer to the state across event delivery would then read a removed state.
    c.setCurve("", pf::CurveProperty::PositionX, pf::AnimationCurve::linear(0, 0, 1, 1));
    player->addClip(std::move(c));
    player->play("c");
    frames(4);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"switch"}));
    EXPECT_EQ(player->state("c"), nullptr);
    // Runs once more with no clips left in the player, to show that nothing still refers to the
    // removed one.
    frames(1);
}

// ---- posing ----

class AnimPose : public AnimTest {
protected:
    // Builds hero, Hips and Arm as a chain. Curve paths such as Hips/Arm are resolved from the
    // object that holds the player, so the hero's own name is not part of them.
    void SetUp() override {
        AnimTest::SetUp();
        hips = w.object("Hips", hero);
        arm = w.object("Arm", hips);
        // Three different non-zero values, so an axis that a clip resets to 0 or mixes up with
        // another shows in the comparison.
        arm->transform().setLocalPosition({5, 6, 7});
    }
    pf::GameObject* hips = nullptr;
    pf::GameObject* arm = nullptr;
};

TEST_F(AnimPose, CurvesPoseAChildBoneByPath) {
    pf::AnimationClip c = makeClip("raise", 1, AnimationWrapMode::Once);
    c.setCurve("Hips/Arm", pf::CurveProperty::PositionY, pf::AnimationCurve::linear(0, 0, 1, 2));
    c.setCurve("Hips/Arm", pf::CurveProperty::EulerY, pf::AnimationCurve::linear(0, 0, 1, 90));
    player->addClip(std::move(c));
    player->play("raise");
    // Half of the clip: the linear curves stand midway, at 1 of 2 for y and at 45 of 90 degrees.
    frames(4);
    EXPECT_TRUE(pf::approx(arm->transform().localPosition(), {5, 1, 7})) << "x and z are not animated";
    EXPECT_NEAR(arm->transform().localEulerAngles().y, 45.f, 1e-3f);
    // The clip reaches its end in the last of these frames, and its time is rewound there. The
    // pose has to come from the end of the curve all the same; sampling after the rewind would put
    // y back to 0.
    frames(4);
    EXPECT_FALSE(player->isPlaying("raise"));
    EXPECT_NEAR(arm->transform().localPosition().y, 2.f, 1e-5f) << "the frame a Once clip ends shows its last pose";
}

TEST_F(AnimPose, CrossFadedClipsBlendByWeight) {
    pf::AnimationClip low = makeClip("low", 1, AnimationWrapMode::Loop);
    low.setCurve("Hips", pf::CurveProperty::PositionY, pf::AnimationCurve::constant(0, 1, 0));
    pf::AnimationClip high = makeClip("high", 1, AnimationWrapMode::Loop);
    high.setCurve("Hips", pf::CurveProperty::PositionY, pf::AnimationCurve::constant(0, 1, 4));
    player->addClip(std::move(low));
    player->addClip(std::move(high));
    player->play("low");
    frames(1);
    EXPECT_NEAR(hips->transform().localPosition().y, 0.f, 1e-5f);
    player->crossFade("high", 0.5f);
    frames(1);  // high 0.25, low 0.75
    EXPECT_NEAR(hips->transform().localPosition().y, 1.f, 1e-5f);
    // Weights are now even, so y is 0.5 * 4 + 0.5 * 0 = 2. Two further frames finish the fade and
    // leave high alone at 4.
    frames(1);
    EXPECT_NEAR(hips->transform().localPosition().y, 2.f, 1e-5f);
    frames(2);
    EXPECT_NEAR(hips->transform().localPosition().y, 4.f, 1e-5f);
}

TEST_F(AnimPose, PoseIsRewrittenEachFrameSoLateChangesDoNotAccumulate) {
    pf::AnimationClip c = makeClip("hold", 1, AnimationWrapMode::Loop);
    c.setCurve("Hips", pf::CurveProperty::EulerY, pf::AnimationCurve::constant(0, 1, 10));
    player->addClip(std::move(c));
    player->play("hold");
    for (int i = 0; i < 3; ++i) {
        frames(1);
        hips->transform().rotate(pf::vec::up, 20.f);  // what an after-frame lean does
        // The clip writes 10 degrees at the start of each round and the lean adds 20. If the pose
        // were written only when it changed, the lean would pile up to 50 in the second round and
        // 70 in the third.
        EXPECT_NEAR(hips->transform().localEulerAngles().y, 30.f, 1e-3f) << "frame " << i;
    }
}

TEST_F(AnimPose, HigherLayersTakeWeightFirstAndAdditiveClipsAddOnTop) {
    pf::AnimationClip base = makeClip("base", 1, AnimationWrapMode::Loop);
    base.setCurve("Hips", pf::CurveProperty::PositionX, pf::AnimationCurve::constant(0, 1, 2));
    pf::AnimationClip top = makeClip("top", 1, AnimationWrapMode::Loop);
    top.setCurve("Hips", pf::CurveProperty::PositionX, pf::AnimationCurve::constant(0, 1, 10));
    pf::AnimationClip bob = makeClip("bob", 1, AnimationWrapMode::Loop);
    bob.setCurve("Hips", pf::CurveProperty::PositionX, pf::AnimationCurve::linear(0, 0, 1, 1));
    player->addClip(std::move(base));
    // Layers share a total weight of 1 from the top down. Top takes its 0.25 first and base,
    // although its own weight is 1, gets the 0.75 left over: 2.5 + 1.5 = 4.
    player->addClip(std::move(top))->layer = 1;
    auto* add = player->addClip(std::move(bob));
    add->layer = 2;
    add->blendMode = pf::AnimationBlendMode::Additive;

    player->play("base");
    player->blend("top", 0.25f, 0);
    EXPECT_TRUE(player->isPlaying("base")) << "blend leaves the other clips alone";
    // Poses the bones from the current times and weights without advancing any time, so the result
    // does not depend on a frame having run.
    player->sample();
    EXPECT_NEAR(hips->transform().localPosition().x, 0.25f * 10 + 0.75f * 2, 1e-5f);

    // Being additive, bob takes no share from the layers below although it is on the highest one
    // and has full weight; the blended 4 stays and its own change is added.
    player->blend("bob", 1, 0);
    add->time = 0.5f;  // adds its change since time 0: +0.5
    player->sample();
    EXPECT_NEAR(hips->transform().localPosition().x, 4.f + 0.5f, 1e-5f);

    // Two frames last as long as the fade, which is enough to bring the weight to 0. Unlike
    // cross-fade, blend leaves the clip enabled at that weight, so it must be stopped separately.
    player->blend("top", 0, 0.25f);
    frames(2);
    EXPECT_TRUE(player->isPlaying("top")) << "a blend down to 0 does not stop the clip";
    EXPECT_FLOAT_EQ(player->state("top")->weight, 0.f);
}

TEST_F(AnimPose, MissingBoneIsReportedOnceAndSkipped) {
    pf::AnimationClip c = makeClip("c", 1, AnimationWrapMode::Loop);
    c.setCurve("Hips/Leg", pf::CurveProperty::PositionX, pf::AnimationCurve::constant(0, 1, 3));
    // A second curve on a bone that exists shows that the missing one is skipped by itself and
    // does not keep the rest of the clip from posing. Only x is animated, so the other scale axes
    // stay at 1.
    c.setCurve("Hips", pf::CurveProperty::ScaleX, pf::AnimationCurve::constant(0, 1, 2));
    player->addClip(std::move(c));
    player->play("c");
    frames(3);
    EXPECT_EQ(pf::log::count("no bone at 'Hips/Leg'"), 1u);
    EXPECT_TRUE(pf::approx(hips->transform().localScale(), {2, 1, 1}));
}

// ---- clips in data ----

TEST_F(AnimTest, ClipPlayerFieldsReadClipsFromData) {
    pf::Json j = pf::Json::parse(R"({
        "clips": [
            {"name": "Walk", "length": 1.0, "wrapMode": "Loop",
             "events": [{"time": 0.5, "function": "Step", "argument": 1}],
             "curves": [{"path": "", "property": "localPosition.x", "keys": [[0, 0], [1, 1]]}]},
            {"name": "Idle", "wrapMode": "ClampForever",
             "curves": [{"path": "", "property": "scale.y", "keys": [[0, 1], [2, 1]]}]}
        ],
        "defaultClip": "Walk", "playAutomatically": true, "wrapMode": "Once"})");
    // A player on another object, so no clip or setting from the fixture's own player can take
    // part in the result.
    auto* p2 = w.object("Npc")->addComponent<pf::ClipPlayer>();
    ASSERT_EQ(applyFields(*p2, j), "");
    ASSERT_EQ(p2->clipCount(), 2u);
    // The clip names Loop itself, so it wins over the Once that the data sets for the player.
    EXPECT_EQ(p2->state("Walk")->effectiveWrapMode(), AnimationWrapMode::Loop);
    EXPECT_FLOAT_EQ(p2->state("Idle")->length(), 2.f) << "length defaults to the last key";
    ASSERT_EQ(p2->state("Walk")->clip().events.size(), 1u);
    // The argument is a variant, and a whole number in the data must be stored as int; std::get
    // throws if it holds another type.
    EXPECT_EQ(std::get<int>(p2->state("Walk")->clip().events[0].argument), 1);
    EXPECT_EQ(p2->defaultState(), p2->state("Walk"));
    // Reading the fields does not start anything by itself; the default clip begins to play once a
    // frame runs.
    w.frame(0.125, 0);
    EXPECT_TRUE(p2->isPlaying("Walk")) << "playAutomatically starts the default clip";

    // What the description writes reads back the same.
    const pf::FieldInfo* f = p2->classInfo().findField("clips");
    // Only the clip list is written out and read into a third player. Comparing whole curves there
    // catches keys that are lost or altered on the way.
    pf::Json again = pf::writeField(*f, *p2);
    auto* p3 = w.object("Copy")->addComponent<pf::ClipPlayer>();
    ASSERT_EQ(applyFields(*p3, pf::Json{{"clips", again}}), "");
    EXPECT_EQ(p3->state("Idle")->clip().curves[0].property, pf::CurveProperty::ScaleY);
    EXPECT_EQ(p3->state("Walk")->clip().curves[0].curve, p2->state("Walk")->clip().curves[0].curve);
}

TEST_F(AnimTest, BadClipDataNamesTheClipAndTheFault) {
    struct Bad {
        const char* json;
        const char* message;
    };
    const Bad cases[] = {
        {R"([{"name": "Run", "lenght": 1}])", "clip \"Run\": unknown key \"lenght\""},
        {R"([{"name": "Run", "curves": [{"property": "localPosition.q", "keys": []}]}])", "unknown property \"localPosition.q\""},
        {R"([{"name": "Run", "wrapMode": "Sometimes"}])", "unknown value \"Sometimes\""},
        {R"([{"name": "Run", "events": [{"time": 0.1}]}])", "\"function\" must be a non-empty string"},
        {R"([{"length": 1}])", "\"name\" must be a non-empty string"},
        {R"(["NotRegistered"])", "no animation clip named \"NotRegistered\""},
    };
    // All cases use the same player, and the valid load after the loop uses it too, so a rejected
    // list must leave the player able to accept a good one.
    for (const Bad& b : cases) {
        std::string err = applyFields(*player, pf::Json{{"clips", pf::Json::parse(b.json)}});
        // Searches for a part of the text, because applyFields puts the field name in front of the
        // reader's message.
        EXPECT_NE(err.find(b.message), std::string::npos) << b.json << " gave: " << err;
    }
    // A registered clip is found by name.
    w->animation().registerClip(makeClip("Shared", 3, AnimationWrapMode::Loop));
    // A plain string in the list stands for a clip registered with the world's animation system,
    // while an object defines a clip in place. Registration has to come before the read, as the
    // last bad case shows.
    ASSERT_EQ(applyFields(*player, pf::Json{{"clips", pf::Json::array({"Shared"})}}), "");
    EXPECT_FLOAT_EQ(player->state("Shared")->length(), 3.f);
}

// ---- animator ----

class AnimAnimator : public AnimTest {
protected:
    void SetUp() override {
        AnimTest::SetUp();
        player->addClip(makeClip("idle", 1, AnimationWrapMode::Loop));
        // ClampForever lets the time stay at or past the end, so the exit time of 1.0 used below
        // can be seen. A Once clip would be stopped and rewound on reaching it.
        player->addClip(makeClip("jump", 0.5f, AnimationWrapMode::ClampForever));
        player->addClip(makeClip("wave", 1, AnimationWrapMode::Loop));
        anim = hero->addComponent<pf::Animator>();
        pf::Json j = pf::Json::parse(R"({
            "parameters": [{"name": "AnimPar", "type": "Int", "default": 0},
                           {"name": "Hello", "type": "Trigger"}],
            "states": [{"name": "Idle", "clip": "idle"}, {"name": "Jump", "clip": "jump", "speed": 2},
                       {"name": "Wave", "clip": "wave"}],
            "transitions": [
                {"from": "Idle", "to": "Jump", "duration": 0, "conditions": [{"parameter": "AnimPar", "mode": "Equals", "threshold": 1}]},
                {"from": "Jump", "to": "Idle", "duration": 0.25, "exitTime": 1.0},
                {"from": "Any", "to": "Wave", "duration": 0, "conditions": [{"parameter": "Hello", "mode": "If"}]},
                {"from": "Wave", "to": "Idle", "duration": 0, "conditions": [{"parameter": "AnimPar", "mode": "Less", "threshold": 0}]}
            ],
            "defaultState": "Idle"})");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a graph
        // that was read only in part.
        ASSERT_EQ(applyFields(*anim, j), "");
    }
    pf::Animator* anim = nullptr;
};

TEST_F(AnimAnimator, IntegerParameterDrivesTransitionsAndClips) {
    // The first frame enters the default state and starts its clip through the player.
    frames(1);
    EXPECT_EQ(anim->currentState(), "Idle");
    EXPECT_TRUE(player->isPlaying("idle"));
    anim->setInteger("AnimPar", 2);
    frames(1);
    EXPECT_EQ(anim->currentState(), "Idle") << "Equals 1 does not hold for 2";
    anim->setInteger("AnimPar", 1);
    EXPECT_EQ(anim->getInteger("AnimPar"), 1);
    // The transition has duration 0, so idle is stopped in the same frame that starts jump, and
    // the state's speed of 2 is copied onto the clip's state in the player.
    frames(1);
    EXPECT_EQ(anim->currentState(), "Jump");
    EXPECT_TRUE(player->isPlaying("jump"));
    EXPECT_FALSE(player->isPlaying("idle"));
    EXPECT_FLOAT_EQ(player->state("jump")->speed, 2.f);
    // Jump (0.5 s at speed 2) leaves for Idle by exit time once its motion is through.
    frames(1);
    EXPECT_EQ(anim->currentState(), "Jump");
    // One frame moves the clip by 0.125 * 2 = 0.25 s, half of its 0.5 s. The next frame brings it
    // to 1.0, which meets the exit time; this transition has no other condition.
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 0.5f);
    frames(1);
    EXPECT_EQ(anim->currentState(), "Idle");
    // The way back takes 0.25 s, so idle is still gaining weight here. AnimPar is also still 1,
    // which satisfies the jump condition again, so the test ends on this frame.
    EXPECT_TRUE(player->state("idle")->fading());
}

TEST_F(AnimAnimator, TriggersAreConsumedAndUnknownParametersAreDeclaredBySetters) {
    frames(1);
    anim->setTrigger("Hello");
    frames(1);
    EXPECT_EQ(anim->currentState(), "Wave");
    EXPECT_FALSE(anim->getBool("Hello")) << "the transition consumed the trigger";
    // Nothing leads out of Wave yet: AnimPar is 0, and the way back to Idle asks for a value below
    // 0. Setting -1 afterwards opens it.
    frames(2);
    EXPECT_EQ(anim->currentState(), "Wave") << "any-state transitions never restart their own target";

    anim->setInteger("AnimPar", -1);
    frames(1);
    EXPECT_EQ(anim->currentState(), "Idle");

    anim->setInteger("Fresh", 3);  // as a prop with no declared parameters would do
    EXPECT_TRUE(anim->hasParameter("Fresh"));
    EXPECT_EQ(anim->getInteger("Fresh"), 3);
    // The first setter call fixed the type of Fresh as integer. A setter of another type is
    // refused with a log message instead of converting the value or changing the type.
    anim->setFloat("Fresh", 1.5f);
    EXPECT_EQ(anim->getInteger("Fresh"), 3) << "a float set on an integer parameter changes nothing";
    EXPECT_TRUE(pf::log::contains("parameter 'Fresh' is not of the type"));
    // Reading a name that was never declared gives 0 and no failure.
    EXPECT_EQ(anim->getInteger("Missing"), 0);
}

TEST_F(AnimAnimator, BadAnimatorDataIsRejectedWithItsKey) {
    // A fresh animator without states or parameters, so both errors can only come from the data
    // given here.
    auto* a2 = w.object("Other")->addComponent<pf::Animator>();
    std::string err = applyFields(*a2, pf::Json::parse(R"({"transitions": [{"from": "A"}]})"));
    EXPECT_NE(err.find("\"to\" is missing"), std::string::npos) << err;
    err = applyFields(*a2, pf::Json::parse(R"({"parameters": [{"name": "x", "type": "Long"}]})"));
    EXPECT_NE(err.find("unknown value \"Long\""), std::string::npos) << err;
}

}  // namespace
