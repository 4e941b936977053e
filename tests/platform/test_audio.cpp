// Sound sources, one-shots, the listener's global pause and volume, clips in data and the mix
// the backend receives.
#include <gtest/gtest.h>

#include <memory>

#include "platform/AudioSource.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "support/TestWorld.h"

namespace {

// Finds no object for any name, so a field can be read from JSON without a loaded scene behind it.
class NoObjects : public pf::ReadContext {
public:
    pf::GameObject* findObject(std::string_view) override { return nullptr; }
};

// Looks the field up in the component's class description, lets its reader convert the JSON, and
// returns the text of a FieldError. An empty result therefore means the value was accepted. The
// lookup result is used unchecked, so the field must exist.
std::string readField(pf::Component& c, const char* field, const pf::Json& j) {
    NoObjects ctx;
    try {
        c.classInfo().findField(field)->read(c, j, ctx);
    } catch (const pf::FieldError& e) {
        return e.what();
    }
    return "";
}

// Gives each test a fresh world with a listener on "Camera" and a source on "Fountain", whose clip
// is ready but not yet playing.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::log::clear();
        w = std::make_unique<wpt::TestWorld>();
        // One second long: the expected positions, wraps and frame counts below are worked out
        // from this length.
        clip = (*w)->audio().registerClip("splash", 1.0f);
        auto* cam = w->object("Camera");
        cam->addComponent<pf::AudioListener>();
        src = w->object("Fountain")->addComponent<pf::AudioSource>();
        src->clip = clip;
    }
    void TearDown() override {
        // Application-wide values: leave them as every other test expects them.
        pf::Audio::setPaused(false);
        pf::Audio::setVolume(1);
    }
    // A quarter second is exact in binary floating point, so positions add up without rounding,
    // and four frames make up the fixture's clip.
    void frames(int n, double dt = 0.25) { w->frames(n, dt, 0); }
    pf::Audio& audio() { return (*w)->audio(); }

    // Held by pointer so that a test can destroy the world and build another in the same process.
    std::unique_ptr<wpt::TestWorld> w;
    pf::AudioClipPtr clip;
    // Belongs to the world in w, so it must not be used once a test has replaced that world.
    pf::AudioSource* src = nullptr;
};

struct LengthCase {
    const char* name;
    float pitch;
    bool loop;
    // One less than the frames needed for length / |pitch|. At pitch 0.5 the 1 s clip lasts 2 s,
    // which is 8 frames, so it still plays after 7.
    int framesPlaying;  // frames of 0.25 s after play() during which it still plays
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class AudioLength : public AudioTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(AudioLength, ANonLoopingClipStopsAfterLengthOverPitch) {
    const LengthCase& c = GetParam();
    src->pitch = c.pitch;
    src->loop = c.loop;
    src->play();
    EXPECT_TRUE(src->isPlaying());
    for (int i = 1; i <= c.framesPlaying; ++i) {
        frames(1);
        EXPECT_TRUE(src->isPlaying()) << c.name << ", frame " << i;
    }
    // The next frame reaches the end of the clip: a plain clip stops there, while the looping
    // case, by now 3.25 s in, carries on.
    frames(1);
    EXPECT_EQ(src->isPlaying(), c.loop) << c.name;
}

INSTANTIATE_TEST_SUITE_P(AudioPitch, AudioLength,
                         ::testing::Values(LengthCase{"normal", 1, false, 3}, LengthCase{"double_pitch", 2, false, 1},
                                           LengthCase{"half_pitch", 0.5f, false, 7},
                                           LengthCase{"backwards_lasts_as_long", -1, false, 3},
                                           LengthCase{"loop_keeps_going", 1, true, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioTest, PlayRestartsStopRewindsAndLoopWraps) {
    src->loop = true;
    src->play();
    frames(5);
    EXPECT_FLOAT_EQ(src->time(), 0.25f) << "1.25 s into a 1 s loop";
    src->play();
    EXPECT_FLOAT_EQ(src->time(), 0.f);
    // Moves the position off zero first; otherwise the check after stop() would pass even if
    // stop() did not rewind.
    frames(1);
    src->stop();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_FLOAT_EQ(src->time(), 0.f);
}

TEST_F(AudioTest, PauseHoldsThePositionAndTimeScaleDoesNot) {
    src->play();
    frames(1);
    src->pause();
    EXPECT_FALSE(src->isPlaying());
    // Two seconds is twice the clip's length, so a pause that failed to hold could not leave the
    // position at 0.25.
    frames(8);
    EXPECT_FLOAT_EQ(src->time(), 0.25f);
    src->unPause();
    (*w)->setTimeScale(0);
    // Two real-time frames add 0.5 s to the held 0.25 s, which stays short of the clip's end at 1
    // s.
    frames(2);
    EXPECT_FLOAT_EQ(src->time(), 0.75f) << "sounds run in real time while game time stands still";

    // The time scale is still 0 here, so changing the clock is the only difference from the frames
    // before.
    audio().setClock(pf::AudioClock::Game);
    frames(2);
    EXPECT_FLOAT_EQ(src->time(), 0.75f) << "on the game clock a frozen game holds the sound";
}

TEST_F(AudioTest, OneShotsAreRecordedWithTheirVolumeAndEnd) {
    auto chime = audio().registerClip("chime", 0.5f);
    src->volume = 0.8f;
    // The second argument scales the source's volume: 0.8 * 0.5 = 0.4. The next call leaves it out
    // and gets the full 0.8.
    src->playOneShot(chime, 0.5f);
    src->playOneShot(chime);
    ASSERT_EQ(src->oneShots().size(), 2u);
    EXPECT_TRUE(src->isPlaying()) << "one-shots sound without the main clip";
    EXPECT_FALSE(src->clipPlaying());

    auto voices = audio().voices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_TRUE(voices[0].oneShot);
    EXPECT_EQ(voices[0].clip->name, "chime");
    EXPECT_FLOAT_EQ(voices[0].volume, 0.4f);
    EXPECT_FLOAT_EQ(voices[1].volume, 0.8f);

    // Records are there as soon as the one-shots are played, before any frame has run.
    const auto& rec = audio().records();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].kind, pf::AudioRecord::OneShot);
    EXPECT_EQ(rec[0].sourcePath, "/Fountain");
    EXPECT_FLOAT_EQ(rec[0].volume, 0.4f);

    // The backend is checked after a frame, halfway through the 0.5 s one-shots, while both still
    // sound.
    frames(1);
    auto* backend = audio().nullBackend();
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->voices.size(), 2u);
    EXPECT_EQ(backend->started.size(), 2u);
    frames(1);
    EXPECT_TRUE(src->oneShots().empty()) << "a 0.5 s one-shot is over after 0.5 s";
    EXPECT_FALSE(src->isPlaying());
    // The history keeps one-shots that have ended, unlike oneShots(), which holds just the
    // sounding ones.
    EXPECT_EQ(src->oneShotHistory().size(), 2u);
    EXPECT_TRUE(backend->voices.empty());
}

TEST_F(AudioTest, GainFollowsDistanceMuteAndListenerVolume) {
    src->transform().setPosition({0, 0, 10});
    src->minDistance = 4;
    src->maxDistance = 20;
    src->volume = 0.5f;
    src->play();
    // Asks for the voices anew on each call, so a changed setting shows up without running a
    // frame.
    auto gain = [&] { return audio().voices().at(0).gain; };
    // At distance 10, beyond minDistance, the default rolloff gives 4 / 10, so the gain is 0.5 *
    // 0.4 = 0.2.
    EXPECT_NEAR(gain(), 0.5f * 4 / 10, 1e-6f);
    // A blend of 0 takes distance out of the gain and leaves the plain volume.
    src->spatialBlend = 0;
    EXPECT_NEAR(gain(), 0.5f, 1e-6f);
    pf::AudioListener::setVolume(0.5f);
    EXPECT_NEAR(gain(), 0.25f, 1e-6f);
    src->ignoreListenerVolume = true;
    EXPECT_NEAR(gain(), 0.5f, 1e-6f);
    src->mute = true;
    EXPECT_FLOAT_EQ(gain(), 0.f);
    // Muting zeroes the voice's own volume as well as its gain, but the voice stays in the list.
    EXPECT_FLOAT_EQ(audio().voices().at(0).volume, 0.f);

    // Unmuted again so that the silence checked next can come from the missing listener alone.
    src->mute = false;
    (*w)->find("Camera")->setActive(false);
    EXPECT_FLOAT_EQ(gain(), 0.f) << "nothing is heard without a listener";
}

TEST(AudioAttenuation, RolloffCurves) {
    struct Case {
        pf::AudioRolloff r;
        float d, expect;
    };
    // With distances 4 and 20, logarithmic rolloff is 4 / d, held at 1 below 4 and at 4 / 20 = 0.2
    // beyond 20. Linear falls from 1 to 0 across the range: at 12 it is (20 - 12) / 16 = 0.5.
    const Case cases[] = {
        {pf::AudioRolloff::Logarithmic, 2, 1},    {pf::AudioRolloff::Logarithmic, 8, 0.5f},
        {pf::AudioRolloff::Logarithmic, 40, 0.2f}, {pf::AudioRolloff::Linear, 4, 1},
        {pf::AudioRolloff::Linear, 12, 0.5f},     {pf::AudioRolloff::Linear, 30, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(pf::Audio::attenuation(c.r, 4, 20, c.d), c.expect, 1e-6f) << int(c.r) << " at " << c.d;
}

TEST_F(AudioTest, ListenerPauseHoldsEverySourceButTheIgnoringOnes) {
    auto* ui = w->object("Menu")->addComponent<pf::AudioSource>();
    ui->clip = clip;
    ui->ignoreListenerPause = true;
    src->play();
    ui->play();
    pf::AudioListener::setPause(true);
    frames(2);
    EXPECT_FLOAT_EQ(src->time(), 0.f);
    EXPECT_TRUE(src->isPlaying()) << "held, not stopped";
    EXPECT_FLOAT_EQ(ui->time(), 0.5f);
    EXPECT_TRUE(audio().nullBackend()->listener.paused);
    // A held voice is still handed to the backend, marked as paused, instead of dropping out of
    // the mix.
    EXPECT_TRUE(audio().nullBackend()->voices.at(0).paused);
    pf::AudioListener::setPause(false);
    frames(1);
    EXPECT_FLOAT_EQ(src->time(), 0.25f);
}

TEST_F(AudioTest, ListenerPauseAndVolumeOutliveTheWorld) {
    pf::AudioListener::setPause(true);
    pf::AudioListener::setVolume(0.3f);
    // Destroys the old world before the new one is built; assigning directly would have both alive
    // for a moment.
    w.reset();
    w = std::make_unique<wpt::TestWorld>();
    EXPECT_TRUE(pf::Audio::paused());
    EXPECT_FLOAT_EQ(pf::AudioListener::volume(), 0.3f);
    w->object("Cam")->addComponent<pf::AudioListener>();
    frames(1);
    EXPECT_TRUE((*w)->audio().nullBackend()->listener.paused);
    EXPECT_FLOAT_EQ((*w)->audio().nullBackend()->listener.volume, 0.3f);

    pf::AudioListener::setVolume(7);
    EXPECT_FLOAT_EQ(pf::AudioListener::volume(), 1.f) << "clamped to 0..1";
    // NaN fails every ordered comparison, so it needs its own check: the volume must stay a usable
    // number, here the earlier 1.
    pf::AudioListener::setVolume(NAN);
    EXPECT_FLOAT_EQ(pf::AudioListener::volume(), 1.f);
}

TEST_F(AudioTest, TheFirstEnabledListenerIsTheOneHeard) {
    auto* second = w->object("Second")->addComponent<pf::AudioListener>();
    EXPECT_EQ(audio().listener(), (*w)->find("Camera")->getComponent<pf::AudioListener>());
    EXPECT_TRUE(pf::log::contains("2 audio listeners are active"));
    (*w)->find("Camera")->getComponent<pf::AudioListener>()->setEnabled(false);
    EXPECT_EQ(audio().listener(), second);
}

TEST_F(AudioTest, EnablingPlaysOnAwakeAndDisablingStops) {
    auto* o = w->object("Ambient");
    // Deactivated before the source is added, so playOnAwake cannot fire until the clip and loop
    // are set.
    o->setActive(false);
    auto* a = o->addComponent<pf::AudioSource>();
    a->clip = clip;
    a->loop = true;
    EXPECT_FALSE(a->isPlaying());
    o->setActive(true);
    EXPECT_TRUE(a->isPlaying()) << "playOnAwake starts the clip when the source comes alive";
    o->setActive(false);
    EXPECT_FALSE(a->isPlaying());
    a->play();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(pf::log::contains("cannot play while it is disabled or inactive"));

    src->clip = nullptr;
    src->play();
    EXPECT_TRUE(pf::log::contains("has no clip to play"));
    // A null one-shot is dropped without leaving an entry behind.
    src->playOneShot(nullptr);
    EXPECT_TRUE(src->oneShots().empty());
}

TEST_F(AudioTest, ClipsInDataByNameOrDefinition) {
    EXPECT_EQ(readField(*src, "clip", "splash"), "");
    EXPECT_EQ(src->clip, clip);
    EXPECT_EQ(readField(*src, "clip", pf::Json::parse(R"({"name": "wind", "length": 4.5, "channels": 2})")), "");
    ASSERT_TRUE(src->clip);
    EXPECT_FLOAT_EQ(src->clip->length, 4.5f);
    EXPECT_EQ(audio().findClip("wind"), src->clip) << "a clip defined in data joins the library";
    // JSON null is a valid value that clears the clip, whereas an unknown name is an error.
    EXPECT_EQ(readField(*src, "clip", nullptr), "");
    EXPECT_EQ(src->clip, nullptr);

    EXPECT_EQ(readField(*src, "clip", "nope"), "no audio clip named \"nope\"");
    EXPECT_NE(readField(*src, "clip", pf::Json::parse(R"({"name": "x", "length": -1})")).find("length"), std::string::npos);
    // The misspelled key must be reported, not skipped, or the clip would be defined without its
    // length.
    EXPECT_NE(readField(*src, "clip", pf::Json::parse(R"({"name": "x", "lenght": 1})")).find("unknown key"), std::string::npos);
    EXPECT_EQ(readField(*src, "rolloff", "Linear"), "");
    EXPECT_EQ(src->rolloff, pf::AudioRolloff::Linear);

    // Samples are interleaved over the channels: 44100 values / 2 channels / 22050 per second = 1
    // s.
    auto fromSamples = audio().registerClip("beep", std::vector<float>(22050 * 2, 0.f), 2, 22050);
    ASSERT_TRUE(fromSamples);
    EXPECT_FLOAT_EQ(fromSamples->length, 1.f);
    EXPECT_EQ(audio().registerClip("bad", -1.f), nullptr);
}

}  // namespace
