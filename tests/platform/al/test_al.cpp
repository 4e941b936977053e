// The device backend: voices of the mix mapped to device sources, read back from the device.
// Runs on the sound library's null output (ALSOFT_DRIVERS=null), so no sound card is needed;
// skipped when even that does not open.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <optional>

#include "platform/AudioSource.h"
#include "platform/Log.h"
#include "platform/al/AlBackend.h"
#include "support/TestWorld.h"

namespace {

// Sets an environment variable for one scope and puts the old value back.
class EnvVar {
public:
    // A null value removes the variable for the scope instead of setting it. The old value is
    // copied into a string at once, because the text getenv returns may change with the next
    // setenv.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = ::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // A variable that did not exist before is removed again, not left behind as an empty one.
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name has to outlive the object; the callers pass literals.
    const char* name_;
    // Empty means the variable was not set, which differs from set to an empty text.
    std::optional<std::string> old_;
};

// A quiet sine with interleaved channels: 3 s of mono give 3 * 22050 = 66150 samples, and stereo
// doubles that. The phase advances per sample, not per frame, so the two channels of a stereo tone
// differ slightly.
pf::AudioClip tone(std::string name, float seconds, int channels = 1) {
    pf::AudioClip c;
    c.name = std::move(name);
    c.channels = channels;
    c.frequency = 22050;
    c.length = seconds;
    c.samples.resize(size_t(seconds * 22050) * size_t(channels));
    for (size_t i = 0; i < c.samples.size(); ++i) c.samples[i] = 0.5f * std::sin(float(i) * 0.1f);
    return c;
}

void expectVec(const pf::Vec3& got, const pf::Vec3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// Each test gets a fresh world whose audio owns the device backend, with a listener and one source
// ready to play. The raw pointer al looks into that backend and is valid only until TearDown
// resets the world.
class AudioAl : public ::testing::Test {
protected:
    void SetUp() override {
        pf::log::clear();
        pf::log::setEcho(false);
        std::unique_ptr<pf::AlBackend> b;
        {
            // Both variables matter only while the device opens, so they are restored at the end
            // of this block. WP_AUDIO is removed because the value "null" would make open() return
            // nothing.
            EnvVar drivers("ALSOFT_DRIVERS", "null");
            EnvVar off("WP_AUDIO", nullptr);
            b = pf::AlBackend::open();
        }
        // Skipping leaves SetUp here with w still null. TearDown runs all the same, and resetting
        // the empty pointer there does no harm.
        if (!b) GTEST_SKIP() << "no sound device opens, not even the null output";
        // Taken before the move below, after which b is empty.
        al = b.get();
        w = std::make_unique<wpt::TestWorld>();
        (*w)->audio().setBackend(std::move(b));
        clip = (*w)->audio().registerClip(tone("hum", 3.f));
        ear = w->object("Ear");
        ear->addComponent<pf::AudioListener>();
        src = w->object("Fountain")->addComponent<pf::AudioSource>();
        src->clip = clip;
        // No test gets a voice before it calls play() itself.
        src->playOnAwake = false;
    }
    void TearDown() override {
        // Pause and volume are static, shared by all worlds, so they are put back or the next test
        // would start paused or quieter.
        pf::Audio::setPaused(false);
        pf::Audio::setVolume(1);
        w.reset();  // closes the device
        pf::log::setEcho(true);
    }
    pf::Audio& audio() { return (*w)->audio(); }
    void frame() { w->frame(0.02, 0); }
    // Looks the voice up by its current id on each call, so it follows the source to the new voice
    // a later play() makes.
    pf::AlBackend::SourceView view() const { return al->inspect(src->voiceId()); }

    std::unique_ptr<wpt::TestWorld> w;
    pf::AlBackend* al = nullptr;
    pf::AudioClipPtr clip;
    pf::GameObject* ear = nullptr;
    pf::AudioSource* src = nullptr;
};

}  // namespace

TEST(AudioAlOff, TheEnvironmentKeepsTheNullBackend) {
    wpt::TestWorld w;
    pf::log::clear();
    pf::log::setEcho(false);
    EnvVar off("WP_AUDIO", "null");
    // open() is tried directly here and once more through useOpenAl below, hence two log lines at
    // the end. The world must be left with its null backend.
    EXPECT_FALSE(pf::AlBackend::open());
    EXPECT_FALSE(pf::useOpenAl(w->audio()));
    EXPECT_TRUE(w->audio().nullBackend());
    EXPECT_EQ(pf::log::count("WP_AUDIO=null"), 2u);  // one line per attempt
    pf::log::setEcho(true);
}

TEST_F(AudioAl, APlayingVoiceGetsASourceWithEveryValue) {
    src->volume = 0.5f;
    src->pitch = -1.5f;  // the device cannot play backwards; the rate still applies
    src->loop = true;
    src->minDistance = 2;
    src->maxDistance = 30;
    src->rolloff = pf::AudioRolloff::Linear;
    src->transform().setPosition({1, 2, 3});
    ear->transform().setPosition({0, 0, -5});
    pf::Audio::setVolume(0.8f);
    src->play();
    frame();

    pf::AlBackend::SourceView v = view();
    ASSERT_NE(v.source, 0u);
    EXPECT_TRUE(v.playing);
    EXPECT_EQ(v.buffer, al->bufferFor(clip.get()));
    EXPECT_NE(v.buffer, 0u);
    // The source's volume times the global one: 0.5 * 0.8 = 0.4.
    EXPECT_NEAR(v.gain, 0.4f, 1e-5f);
    EXPECT_NEAR(v.pitch, 1.5f, 1e-5f);
    EXPECT_TRUE(v.looping);
    EXPECT_FALSE(v.relative);
    // The z axis is negated on its way to the device, which looks along -Z while the engine looks
    // along +Z: z = 3 becomes -3, and the listener's -5 becomes 5.
    expectVec(v.position, {1, 2, -3});
    EXPECT_FLOAT_EQ(v.referenceDistance, 2);
    EXPECT_FLOAT_EQ(v.maxDistance, 30);
    EXPECT_FLOAT_EQ(v.rolloff, 1);
    EXPECT_TRUE(v.linear);

    pf::AlBackend::ListenerView l = al->inspectListener();
    expectVec(l.position, {0, 0, 5});
    expectVec(l.at, {0, 0, -1});  // the engine's forward is the device's default facing
    expectVec(l.up, {0, 1, 0});
    // The global volume is already in each source's gain; in the listener as well it would count
    // twice, and sources that ignore it could not.
    EXPECT_FLOAT_EQ(l.gain, 1);

    // Turning right stays turning right; values follow the source every frame.
    ear->transform().setRotation(pf::euler(0, 90, 0));
    src->rolloff = pf::AudioRolloff::Logarithmic;
    src->spatialBlend = 0.5f;
    src->ignoreListenerVolume = true;
    frame();
    l = al->inspectListener();
    expectVec(l.at, {1, 0, 0});
    expectVec(l.up, {0, 1, 0});
    v = view();
    EXPECT_FALSE(v.linear);
    // The roll-off follows spatialBlend, so half blended gives 0.5.
    EXPECT_FLOAT_EQ(v.rolloff, 0.5f);
    // Ignoring the listener's volume takes the 0.8 out again and leaves the source's own 0.5.
    EXPECT_NEAR(v.gain, 0.5f, 1e-5f);
    EXPECT_EQ(al->voicesPlaying(), 1u);
}

TEST_F(AudioAl, AFlatVoiceSitsOnTheListener) {
    src->spatialBlend = 0;
    // At 40 units away a positioned voice would be fainter; the full gain below shows that
    // distance plays no part for a flat one.
    src->transform().setPosition({40, 0, 0});
    src->play();
    frame();
    pf::AlBackend::SourceView v = view();
    ASSERT_NE(v.source, 0u);
    EXPECT_TRUE(v.relative);
    expectVec(v.position, {0, 0, 0});
    EXPECT_FLOAT_EQ(v.rolloff, 0);
    EXPECT_NEAR(v.gain, 1.f, 1e-5f);
}

TEST_F(AudioAl, WithoutAListenerNothingIsHeard) {
    ear->setActive(false);
    src->play();
    frame();
    // The voice still holds a device source and only its gain drops to 0.
    ASSERT_NE(view().source, 0u);
    EXPECT_FLOAT_EQ(view().gain, 0);
}

TEST_F(AudioAl, GlobalAndSourcePauseHoldTheSource) {
    auto* keeps = w->object("Menu")->addComponent<pf::AudioSource>();
    keeps->playOnAwake = false;
    keeps->clip = clip;
    keeps->ignoreListenerPause = true;
    src->play();
    keeps->play();
    frame();
    ASSERT_TRUE(view().playing);

    pf::Audio::setPaused(true);
    frame();
    EXPECT_TRUE(view().paused);
    EXPECT_TRUE(al->inspect(keeps->voiceId()).playing);
    // Remembered to show that the pause kept the very same device source.
    const unsigned held = view().source;

    pf::Audio::setPaused(false);
    frame();
    EXPECT_TRUE(view().playing);
    EXPECT_EQ(view().source, held) << "resumed, not restarted on another source";

    src->pause();
    frame();
    EXPECT_TRUE(view().paused);
    src->unPause();
    frame();
    EXPECT_TRUE(view().playing);
}

TEST_F(AudioAl, AVoiceThatStartsPausedPlaysFromItsPositionOnResume) {
    // All three calls come before the first frame, so the backend meets this voice for the first
    // time when it is already paused and has to keep the start position for later.
    src->play();
    src->setTime(1.5f);
    pf::Audio::setPaused(true);
    frame();
    pf::AlBackend::SourceView v = view();
    ASSERT_NE(v.source, 0u);
    EXPECT_FALSE(v.playing);
    pf::Audio::setPaused(false);
    frame();
    v = view();
    EXPECT_TRUE(v.playing);
    // It resumes at 1.5 s, with a little tolerance, and must still be inside the 3 s clip.
    EXPECT_GE(v.offset, 1.5f - 1e-3f);
    EXPECT_LT(v.offset, 3.f);
}

TEST_F(AudioAl, EndedVoicesGiveTheirSourcesBackForReuse) {
    src->play();
    frame();
    const unsigned first = view().source;
    ASSERT_NE(first, 0u);
    src->stop();
    frame();
    EXPECT_EQ(al->sourceFor(src->voiceId()), 0u);
    EXPECT_EQ(al->voicesPlaying(), 0u);

    src->play();  // a new voice
    frame();
    EXPECT_EQ(view().source, first);
    EXPECT_TRUE(view().playing);
    // The second voice took over the freed source, so the device made no other.
    EXPECT_EQ(al->sourcesMade(), 1u);

    // One-shots get their own sources and give them back when they have run their length.
    auto blip = audio().registerClip(tone("blip", 0.1f));
    src->playOneShot(blip);
    src->playOneShot(blip, 0.5f);
    frame();
    ASSERT_EQ(src->oneShots().size(), 2u);
    const uint64_t a = src->oneShots()[0].id, b = src->oneShots()[1].id;
    EXPECT_NE(al->sourceFor(a), 0u);
    EXPECT_NE(al->sourceFor(b), al->sourceFor(a));
    EXPECT_NEAR(al->inspect(b).gain, 0.5f, 1e-5f);
    EXPECT_EQ(al->inspect(a).buffer, al->bufferFor(blip.get()));
    EXPECT_EQ(al->buffersCached(), 2u) << "one buffer per clip, not per voice";
    EXPECT_EQ(al->voicesPlaying(), 3u);
    // Six frames of 0.02 s outlast the 0.1 s one-shots, while the 3 s clip plays on as the one
    // voice left.
    for (int i = 0; i < 6; ++i) frame();  // 0.12 s
    EXPECT_EQ(al->sourceFor(a), 0u);
    EXPECT_EQ(al->sourceFor(b), 0u);
    EXPECT_EQ(al->voicesPlaying(), 1u);
    EXPECT_EQ(al->sourcesMade(), 3u);

    // Disabling the source silences it on the device too.
    src->setEnabled(false);
    frame();
    EXPECT_EQ(al->voicesPlaying(), 0u);
}

TEST_F(AudioAl, ASwappedClipRebindsTheVoiceAndUnusedBuffersGo) {
    src->play();
    frame();
    auto other = audio().registerClip(tone("drone", 2.f, 2));
    src->clip = other;
    frame();
    EXPECT_EQ(view().buffer, al->bufferFor(other.get()));
    EXPECT_TRUE(view().playing);
    // The first clip's buffer stays because the library and the fixture still hold that clip.
    EXPECT_EQ(al->buffersCached(), 2u);

    // The first clip is replaced in the library and nobody holds it any more: its buffer goes.
    const pf::AudioClip* old = clip.get();
    // Registering the same name replaces the library's clip, which leaves the fixture's pointer as
    // the last holder until it is reset.
    audio().registerClip(tone("hum", 1.f));
    clip.reset();
    frame();
    EXPECT_EQ(al->bufferFor(old), 0u);
    EXPECT_EQ(al->buffersCached(), 1u);
}

TEST_F(AudioAl, ClipsWithoutSamplesAndTooManyVoicesAreSkippedWithOneMessage) {
    // Registered with a name and a length only. The voice runs in the engine as usual but gets no
    // device source, and three frames give one message.
    src->clip = audio().registerClip("placeholder", 2.f);
    src->play();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(src->isPlaying());
    EXPECT_EQ(view().source, 0u);
    EXPECT_EQ(pf::log::count("'placeholder' has no samples"), 1u);

    src->clip = clip;
    // Six one-shots more than there are device sources: the surplus must go without one, and two
    // frames may log that only once.
    for (size_t i = 0; i < pf::AlBackend::kMaxSources + 6; ++i) src->playOneShot(clip);
    frame();
    frame();
    EXPECT_EQ(al->voicesPlaying(), pf::AlBackend::kMaxSources);
    EXPECT_EQ(pf::log::count("sounds at once"), 1u);
}
