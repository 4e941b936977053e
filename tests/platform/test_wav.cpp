// WAV files: round trips, every malformed header rejected with a message naming the file, the
// clip folder, and our synthesised clips (reproducible, loops that join without a click).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/WavFile.h"
#include "support/TestWorld.h"
#include "tools/SoundSynth.h"

namespace fs = std::filesystem;

namespace {

// Owns a fresh folder for one test and deletes it with its contents at the end. If the folder
// cannot be made, path stays empty, which the fixture checks before a test body runs.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "wp-wav-XXXXXX").string();
        // mkdtemp replaces the X characters in the buffer it is given, so it needs the string's
        // own writable storage, and tmpl holds the real name afterwards.
        if (::mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        if (!path.empty()) fs::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Binary mode keeps the bytes unchanged. A file that cannot be opened reads as an empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void writeBytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed by the end of this statement and the
    // file can be read straight after the call.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Overwrites four bytes in place, low byte first, and never grows the string, so at + 4 must not
// exceed its size. Writing 100 gives 64 00 00 00.
void set32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xff);
}
void set16(std::string& b, size_t at, uint16_t v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}
// Gives the same four bytes as a string of their own, for building chunks that are inserted or
// compared.
std::string le32(uint32_t v) {
    std::string s(4, '\0');
    set32(s, 0, v);
    return s;
}

pf::WavSound sound(int channels, int frequency, size_t frames) {
    pf::WavSound s;
    s.channels = channels;
    s.frequency = frequency;
    // The samples repeat from run to run and start -32768, -24849. Because 7919 is odd, no value
    // recurs within the first 65536 samples, so a lost or swapped sample changes the comparison.
    // Nothing is validated here, which lets tests build sounds that the writer must refuse.
    for (size_t i = 0; i < frames * size_t(channels); ++i) s.samples.push_back(int16_t(int(i * 7919 % 65536) - 32768));
    return s;
}

// A canonical stereo file of 4 frames: "fmt " at 12 (body 20), "data" at 36 (body 44).
std::string canonical() { return pf::encodeWav(sound(2, 8000, 4)); }

// The log and its echo setting are shared by the whole process, so each test starts with a cleared
// log, and the echo is switched back on afterwards. Without the clearing, a message from an
// earlier test could satisfy a later check.
class Wav : public ::testing::Test {
protected:
    void SetUp() override {
        pf::log::clear();
        pf::log::setEcho(false);
        // A fatal failure in SetUp keeps the test body from running, so no test works with an
        // empty folder path.
        ASSERT_FALSE(dir.path.empty());
    }
    void TearDown() override { pf::log::setEcho(true); }
    TempDir dir;
};

}  // namespace

TEST_F(Wav, RoundTripKeepsEverySampleAndTheFormat) {
    struct Case {
        int channels, frequency;
        size_t frames;
    } cases[] = {{1, 44100, 1000}, {2, 22050, 333}, {1, 8000, 0}, {2, 384000, 1}};
    // The cases include a file with no samples at all, and each one overwrites the same path.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.frequency));
        pf::WavSound s = sound(c.channels, c.frequency, c.frames);
        std::string path = dir.file("rt.wav");
        ASSERT_TRUE(pf::writeWav(path, s));
        std::string bytes = readBytes(path);
        // The 44 bytes are 12 for the RIFF header, 24 for the "fmt " chunk and 8 for the header of
        // "data". With 333 stereo frames that makes 44 + 666 * 2 = 1376 bytes.
        ASSERT_EQ(bytes.size(), 44 + s.samples.size() * 2);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        // The RIFF size leaves out its own field and the four letters before it, so a file of 1376
        // bytes says 1368.
        EXPECT_EQ(bytes.substr(4, 4), le32(uint32_t(bytes.size() - 8)));
        EXPECT_EQ(bytes.substr(40, 4), le32(uint32_t(s.samples.size() * 2)));
        std::optional<pf::WavSound> r = pf::readWav(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->channels, c.channels);
        EXPECT_EQ(r->frequency, c.frequency);
        EXPECT_EQ(r->samples, s.samples);
    }
    EXPECT_EQ(pf::listFiles(dir.path).size(), 1u) << "no temporary files are left behind";
}

TEST_F(Wav, ClipsLoadAsFloatsWithTheirLength) {
    std::vector<float> in = {0.f, 0.5f, -0.5f, 1.f, -1.f, 2.f /* clamped */, 0.25f, -0.25f};
    std::string path = dir.file("ding.wav");
    // Eight interleaved samples on two channels are four frames, and sampleCount counts those
    // frames, not the eight values.
    ASSERT_TRUE(pf::writeWav(path, in, 2, 4));
    std::optional<pf::AudioClip> c = pf::loadWavClip(path);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, "ding");
    EXPECT_EQ(c->channels, 2);
    EXPECT_EQ(c->frequency, 4);
    EXPECT_FLOAT_EQ(c->length, 1.f);  // 4 frames at 4 Hz
    EXPECT_EQ(c->sampleCount(), 4);
    ASSERT_EQ(c->samples.size(), in.size());
    // Rounding to 16 bits may cost up to one step of 1/32767. The input of 2 is compared as 1,
    // since writing clamps it.
    for (size_t i = 0; i < in.size(); ++i) EXPECT_NEAR(c->samples[i], std::clamp(in[i], -1.f, 1.f), 1.f / 32767) << i;
    // The name comes from the file's stem unless the caller passes one.
    EXPECT_EQ(pf::loadWavClip(path, "bell")->name, "bell");

    // The lowest 16-bit value comes back as -32767, one step higher; the other values here survive
    // exactly.
    for (int v : {-32768, -32767, -1, 0, 1, 12345, 32767})
        EXPECT_EQ(pf::toPcm16(pf::fromPcm16(int16_t(v))), v == -32768 ? -32767 : v) << v;
    // NaN has no integer value, so it is turned into silence.
    EXPECT_EQ(pf::toPcm16(std::nanf("")), 0);
}

TEST_F(Wav, AFailedWriteKeepsTheOldFile) {
    std::string path = dir.file("keep.wav");
    ASSERT_TRUE(pf::writeWav(path, sound(1, 100, 10)));
    const std::string before = readBytes(path);
    EXPECT_FALSE(pf::writeWav(path, sound(3, 100, 10)));  // three channels
    pf::WavSound halfFrame = sound(2, 100, 2);
    // Three samples on two channels are one and a half frames, which cannot be written.
    halfFrame.samples.pop_back();
    EXPECT_FALSE(pf::writeWav(path, halfFrame));
    EXPECT_FALSE(pf::writeWav(path, sound(1, 0, 10)));
    // Comparing the bytes shows that each refusal left the existing file alone, and the file count
    // below shows that no partial file stayed beside it.
    EXPECT_EQ(readBytes(path), before);
    EXPECT_TRUE(pf::log::contains("keep.wav"));
    EXPECT_EQ(pf::listFiles(dir.path).size(), 1u);
}

TEST_F(Wav, MalformedFilesAreRejectedNamingTheFileAndTheFault) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> mangle;
        const char* expected;
    };
    // In the canonical file the "fmt " size is at 16, the format at 20, channels at 22, rate at
    // 24, byte rate at 28, block align at 32, sample bits at 34 and the "data" size at 40. Cases
    // that change the length mostly also correct the RIFF size at 4, or the size check would
    // answer first. For half a frame, 14 data bytes need 36 + 14 = 50 there. The truncated case
    // leaves it at 52 on purpose.
    const Case cases[] = {
        {"empty", [](std::string& b) { b.clear(); }, "too short"},
        {"short", [](std::string& b) { b.resize(11); }, "too short"},
        {"not riff", [](std::string& b) { b.replace(0, 4, "RIFX"); }, "not a RIFF/WAVE"},
        {"not wave", [](std::string& b) { b.replace(8, 4, "AVI "); }, "not a RIFF/WAVE"},
        {"riff size too small", [](std::string& b) { set32(b, 4, 2); }, "too small"},
        {"truncated file", [](std::string& b) { b.resize(b.size() - 3); }, "(truncated)"},
        {"data size past the end", [](std::string& b) { set32(b, 40, 100); }, "\"data\" at byte 36 says 100"},
        {"fmt size past the end", [](std::string& b) { set32(b, 16, 0x7fffffff); }, "\"fmt \" at byte 12"},
        {"fmt too small", [](std::string& b) { set32(b, 16, 14); }, "needs 16"},
        {"float samples", [](std::string& b) { set16(b, 20, 3); }, "format 3 is not PCM"},
        {"8-bit", [](std::string& b) { set16(b, 34, 8); }, "8-bit samples"},
        {"three channels", [](std::string& b) { set16(b, 22, 3); }, "3 channels"},
        {"no channels", [](std::string& b) { set16(b, 22, 0); }, "0 channels"},
        {"zero rate", [](std::string& b) { set32(b, 24, 0); }, "sample rate 0"},
        {"block align", [](std::string& b) { set16(b, 32, 2); }, "block align 2"},
        {"byte rate", [](std::string& b) { set32(b, 28, 1234); }, "byte rate 1234"},
        {"half a frame of data", [](std::string& b) { set32(b, 40, 14), set32(b, 4, 36 + 14), b.resize(44 + 14); },
         "not a whole number of 4-byte frames"},
        {"no data", [](std::string& b) { b.resize(36), set32(b, 4, 28); }, "no \"data\" chunk"},
        {"no fmt", [](std::string& b) { b.replace(12, 24, ""), set32(b, 4, uint32_t(b.size() - 8)); }, "before the \"fmt \""},
        {"only junk", [](std::string& b) { b = b.substr(0, 12) + "junk" + le32(0), set32(b, 4, 12); }, "no \"fmt \" chunk"},
        {"two fmt", [](std::string& b) { b.insert(36, b.substr(12, 24)), set32(b, 4, uint32_t(b.size() - 8)); }, "more than one \"fmt \""},
        {"two data", [](std::string& b) { b += b.substr(36), set32(b, 4, uint32_t(b.size() - 8)); }, "more than one \"data\""},
        {"cut-off chunk header", [](std::string& b) { b += "LIS", set32(b, 4, uint32_t(b.size() - 8)); }, "cut off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case mangles its own copy, so one fault cannot hide another.
        std::string b = canonical();
        c.mangle(b);
        std::string error;
        EXPECT_FALSE(pf::parseWav(b, "bad.wav", &error));
        // An rfind limited to position 0 tests for a prefix: the message has to begin with the
        // name passed in, not just contain it.
        EXPECT_EQ(error.rfind("bad.wav: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }

    // Through a file: the error names the path and goes to the log.
    std::string path = dir.file("broken.wav");
    std::string b = canonical();
    // One byte fewer than the RIFF size promises is enough to make the file truncated.
    b.resize(b.size() - 1);
    writeBytes(path, b);
    std::string error;
    EXPECT_FALSE(pf::readWav(path, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_TRUE(pf::log::contains(path));
    // The same string is passed again, so the check below also shows that a later failure puts its
    // own message there.
    EXPECT_FALSE(pf::readWav(dir.file("missing.wav"), &error));
    EXPECT_NE(error.find("missing.wav: cannot open"), std::string::npos) << error;
}

TEST_F(Wav, OtherChunksPaddingAndExtensibleFormatAreRead) {
    const pf::WavSound want = sound(2, 8000, 4);
    std::string b = canonical();
    // An odd-sized chunk with its pad byte before "data", and trailing bytes outside RIFF.
    b.insert(36, std::string("LIST") + le32(3) + "abc" + '\0');
    // The new chunk takes 8 + 3 + 1 = 12 bytes, though its size field says 3, because the pad is
    // not counted. The RIFF size goes from 52 to 64 and is set before the trailing bytes are
    // added, which leaves them outside it.
    set32(b, 4, uint32_t(b.size() - 8));
    b += "trailing";
    std::optional<pf::WavSound> r = pf::parseWav(b, "x.wav");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->samples, want.samples);

    // Extensible header whose sub-format is PCM.
    std::string e = canonical();
    // The ordinary 16-byte body is kept and extended by 24 zero bytes to the 40 of the extensible
    // form.
    std::string ext = e.substr(20, 16) + std::string(24, '\0');
    // FFFE marks the extensible format. The 22 at offset 16 is the size of the extension that
    // follows it, and the sub-format begins at offset 24, where 1 means PCM.
    set16(ext, 0, 0xFFFE);
    set16(ext, 16, 22);
    set16(ext, 24, 1);
    e = e.substr(0, 12) + "fmt " + le32(40) + ext + e.substr(36);
    set32(e, 4, uint32_t(e.size() - 8));
    r = pf::parseWav(e, "ext.wav");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->samples, want.samples);
    // The "fmt " body starts at byte 20 of the file, so the sub-format at 24 within it is at 44.
    set16(e, 44, 3);  // sub-format float
    std::string error;
    EXPECT_FALSE(pf::parseWav(e, "ext.wav", &error));
    EXPECT_NE(error.find("not PCM"), std::string::npos) << error;
}

TEST_F(Wav, AFolderRegistersEveryGoodWavByItsStem) {
    wpt::TestWorld w;
    pf::Audio& audio = w->audio();
    audio.registerClip("splash", 9.f);  // replaced by the file
    ASSERT_TRUE(pf::writeWav(dir.file("splash.wav"), sound(1, 1000, 500)));
    ASSERT_TRUE(pf::writeWav(dir.file("step.wav"), sound(2, 1000, 250)));
    // Four bytes are too short for a header, so this file is logged and skipped without stopping
    // the others. The text file is not registered either.
    writeBytes(dir.file("broken.wav"), "RIFF");
    writeBytes(dir.file("readme.txt"), "not a sound");

    // The result counts registered clips: splash and step, and not the broken file.
    EXPECT_EQ(pf::registerWavFolder(audio, dir.path), 2);
    ASSERT_TRUE(audio.findClip("splash"));
    // 500 frames at 1000 Hz last half a second, so the earlier length of 9 is gone.
    EXPECT_FLOAT_EQ(audio.findClip("splash")->length, 0.5f);
    EXPECT_EQ(audio.findClip("splash")->samples.size(), 500u);
    ASSERT_TRUE(audio.findClip("step"));
    EXPECT_EQ(audio.findClip("step")->channels, 2);
    EXPECT_FALSE(audio.findClip("broken"));
    EXPECT_FALSE(audio.findClip("readme"));
    EXPECT_TRUE(pf::log::contains("broken.wav"));

    // A missing folder counts as no clips and is reported in the log.
    EXPECT_EQ(pf::registerWavFolder(audio, dir.file("nowhere")), 0);
    EXPECT_TRUE(pf::log::contains("nowhere"));
}

// ---- our synthesised clips -------------------------------------------------------------------------

namespace {
// The root mean square is used as the level of a clip; an empty clip has level 0.
double rms(const std::vector<float>& s) {
    double a = 0;
    for (float x : s) a += double(x) * x;
    return s.empty() ? 0 : std::sqrt(a / double(s.size()));
}
// How far a sample typically moves from its neighbour.
double stepRms(const std::vector<float>& s) {
    double a = 0;
    for (size_t i = 1; i < s.size(); ++i) a += double(s[i] - s[i - 1]) * (s[i] - s[i - 1]);
    // There is one step fewer than there are samples, so the input needs at least two.
    return std::sqrt(a / double(s.size() - 1));
}
}  // namespace

TEST_F(Wav, SynthesisedClipsAreReproducibleAndAudible) {
    ASSERT_EQ(sounds::clipNames().size(), 8u);
    for (const std::string& name : sounds::clipNames()) {
        SCOPED_TRACE(name);
        sounds::Clip a = sounds::make(name, 1), b = sounds::make(name, 1), other = sounds::make(name, 2);
        ASSERT_FALSE(a.samples.empty());
        // Comparing encoded files instead of floats tests what would be written to disk, after
        // rounding to 16 bits.
        auto bytes = [](const sounds::Clip& c) {
            pf::WavSound s;
            s.frequency = c.frequency;
            for (float x : c.samples) s.samples.push_back(pf::toPcm16(x));
            return pf::encodeWav(s);
        };
        EXPECT_EQ(bytes(a), bytes(b)) << "same seed, same bytes";
        EXPECT_NE(bytes(a), bytes(other)) << "the seed matters";
        EXPECT_GT(rms(a.samples), 0.02);
        // This assertion ends the test at the first bad sample, so a broken clip does not report
        // thousands of failures.
        for (float x : a.samples) ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 1.f);
        if (!a.loop) {
            // Only clips that do not loop need silent ends, since a sudden start or stop would
            // click. The end is held to a looser bound than the start.
            EXPECT_NEAR(a.samples.front(), 0.f, 1e-6f) << "a one-shot starts at silence";
            EXPECT_NEAR(a.samples.back(), 0.f, 1e-3f) << "and ends there";
        }
    }
    // An unknown name gives an empty clip, which callers can test for.
    EXPECT_TRUE(sounds::make("nope", 1).samples.empty());
    // Clips do not share a noise stream: one name's samples are not another's.
    EXPECT_NE(sounds::make("water_ambient", 1).samples, sounds::make("underwater_ambient", 1).samples);
}

TEST_F(Wav, LoopingClipsJoinWithoutAClick) {
    struct Loop {
        const char* name;
        int seconds;
    };
    for (const Loop& loop : {Loop{"water_ambient", 4}, Loop{"underwater_ambient", 4}, Loop{"engine", 1}}) {
        const char* name = loop.name;
        SCOPED_TRACE(name);
        sounds::Clip c = sounds::make(name, 1);
        ASSERT_TRUE(c.loop);
        // The length must be exact to the sample: kRate samples for one second of engine, four
        // times that for the two ambients.
        ASSERT_EQ(c.samples.size(), size_t(loop.seconds * sounds::kRate));
        const std::vector<float>& s = c.samples;
        const double step = stepRms(s);
        // Low-passed noise moves little from sample to sample compared with its level, so a
        // cut that was not faded would show as a jump of about the level itself.
        ASSERT_LT(step, 0.25 * rms(s));
        // When the clip repeats, the last sample is followed by the first, so their difference is
        // judged like any other step, with room for four times the typical one.
        EXPECT_LT(std::fabs(s.front() - s.back()), 4 * step);
        // The slope carries on across the join too (no kink in the wave).
        double slopeIn = s[1] - s[0], slopeOut = s[s.size() - 1] - s[s.size() - 2];
        EXPECT_LT(std::fabs(slopeIn - slopeOut), 4 * step);
    }
}

TEST_F(Wav, TheLoopCrossfadeKeepsTheLevel) {
    // Steady low-passed noise through the loop maker: where the tail is faded into the head the
    // level holds (a linear fade of uncorrelated noise would sag to about 0.7 in its middle).
    pf::Random r(7);
    // The filter carries state from call to call, so one instance has to serve the whole loop; it
    // is captured by reference for that reason.
    sounds::detail::Lowpass lp;
    std::vector<float> s = sounds::detail::seamlessLoop(2.0, 0.5, [&](double) { return lp(r.value() * 2 - 1, 2000); });
    // The result keeps the full two seconds asked for; the half second of fade does not shorten
    // it.
    ASSERT_EQ(s.size(), size_t(2 * sounds::kRate));
    // The fade covers the first half second, and this is its middle half, from 0.125 s to 0.375 s,
    // where a sag would be deepest.
    std::vector<float> fadeMiddle(s.begin() + sounds::kRate / 8, s.begin() + 3 * sounds::kRate / 8);
    // Starting at one second keeps the reference level well clear of the fade.
    std::vector<float> rest(s.begin() + sounds::kRate, s.end());
    // The bound of 0.85 lies above the sag to about 0.7, so a linear fade would fail here. The
    // upper bound catches a fade that adds too much.
    EXPECT_GT(rms(fadeMiddle), 0.85 * rms(rest));
    EXPECT_LT(rms(fadeMiddle), 1.15 * rms(rest));
    EXPECT_LT(std::fabs(s.front() - s.back()), 4 * stepRms(s));
}
