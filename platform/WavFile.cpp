/*
 * Converts between the bytes of 16-bit PCM RIFF/WAVE files and interleaved samples in memory, and
 * passes decoded sounds on to the audio library. Loading goes from readWav, which fetches the
 * bytes and logs failures, through parseWav, which checks the headers before it touches a sample,
 * to loadWavClip, which makes float clips for registerWavFolder to register. Saving goes the other
 * way: the float overload of writeWav quantises and calls the integer one, which validates before
 * encodeWav lays out the bytes. encodeWav checks nothing, so a direct caller must meet the
 * conditions that writeWav tests.
 */
#include "platform/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Files.h"
#include "platform/Log.h"

namespace pf {

namespace {
constexpr int kMaxFrequency = 384000;

// Little-endian read with no bounds check, so callers first make sure that at + 4 lies inside the
// view. The uint8_t cast stops a byte of 0x80 or more from being sign-extended into the upper
// bits. The bytes 44 AC 00 00 (hex) give 0xAC44, which is 44100.
uint32_t u32(std::string_view b, size_t at) {
    auto c = [&](size_t i) { return uint32_t(uint8_t(b[at + i])); };
    return c(0) | c(1) << 8 | c(2) << 16 | c(3) << 24;
}
uint16_t u16(std::string_view b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}
void put16(std::string& s, uint16_t v) {
    s.push_back(char(v & 0xff));
    s.push_back(char(v >> 8));
}

// Lets each check in parseWav fail in one return statement. It holds a view and a raw pointer, so
// it must not outlive the call that made it.
struct Fail {
    std::string* error;
    std::string_view what;
    std::optional<WavSound> operator()(const std::string& why) const {
        if (error) *error = std::string(what) + ": " + why;
        return std::nullopt;
    }
};

bool validFormat(int channels, int frequency) {
    return (channels == 1 || channels == 2) && frequency >= 1 && frequency <= kMaxFrequency;
}
}  // namespace

int16_t toPcm16(float x) {
    // NaN would pass through std::clamp unchanged, and converting it to an integer is undefined.
    // Infinities become silence here too, not full scale.
    if (!std::isfinite(x)) x = 0;
    // One factor for both signs gives a range of -32767 to 32767, so -32768 is never produced. In
    // the default rounding mode ties go to the even number: 0.5 scales to 16383.5 and becomes
    // 16384.
    return int16_t(std::nearbyint(std::clamp(x, -1.f, 1.f) * 32767.f));
}
// Only -32768 needs the limit: divided by 32767 it would fall just below -1.
float fromPcm16(int16_t x) { return std::max(float(x) / 32767.f, -1.f); }

std::optional<WavSound> parseWav(std::string_view b, std::string_view what, std::string* error) {
    Fail fail{error, what};
    if (b.size() < 12) return fail("too short for a WAV header (" + std::to_string(b.size()) + " bytes)");
    if (b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return fail("not a RIFF/WAVE file");
    // Held in 64 bits so that adding 8 cannot wrap: in 32 bits a size of 0xFFFFFFFF plus 8 would
    // come out as 7 and pass the length check.
    const uint64_t riff = u32(b, 4);
    // The RIFF size counts the four bytes of "WAVE", so a smaller value would put the end before
    // byte 12, where the chunk walk starts.
    if (riff < 4) return fail("RIFF size " + std::to_string(riff) + " is too small");
    if (riff + 8 > b.size())
        return fail("RIFF size says " + std::to_string(riff + 8) + " bytes but the file has " +
                    std::to_string(b.size()) + " (truncated)");
    const size_t end = size_t(riff + 8);  // bytes after the RIFF chunk are ignored

    bool haveFmt = false, haveData = false;
    WavSound s;
    int blockAlign = 0;
    size_t at = 12;
    while (at < end) {
        if (end - at < 8) return fail("chunk header at byte " + std::to_string(at) + " is cut off");
        const std::string id(b.substr(at, 4));
        const uint64_t size = u32(b, at + 4);
        const size_t body = at + 8;
        // Compares with the bytes left instead of adding size to body. The subtraction cannot
        // wrap, because the 8 header bytes were checked just above.
        if (size > end - body)
            return fail("chunk \"" + id + "\" at byte " + std::to_string(at) + " says " + std::to_string(size) +
                        " bytes but only " + std::to_string(end - body) + " follow (bad size or truncated)");
        // A chunk with another id matches neither branch and is stepped over, but its size must
        // still fit in the file.
        if (id == "fmt ") {
            if (haveFmt) return fail("more than one \"fmt \" chunk");
            if (size < 16) return fail("\"fmt \" chunk of " + std::to_string(size) + " bytes (needs 16)");
            uint16_t tag = u16(b, body);
            if (tag == 0xFFFE) {  // extensible: the sub-format's first two bytes carry the tag
                if (size < 40) return fail("extensible \"fmt \" chunk of " + std::to_string(size) + " bytes (needs 40)");
                tag = u16(b, body + 24);
            }
            if (tag != 1) return fail("format " + std::to_string(tag) + " is not PCM");
            const int channels = u16(b, body + 2);
            const uint32_t rate = u32(b, body + 4);
            const uint32_t byteRate = u32(b, body + 8);
            blockAlign = u16(b, body + 12);
            const int bits = u16(b, body + 14);
            if (bits != 16) return fail(std::to_string(bits) + "-bit samples (only 16-bit is read)");
            if (channels != 1 && channels != 2) return fail(std::to_string(channels) + " channels (only 1 or 2)");
            if (rate < 1 || rate > uint32_t(kMaxFrequency)) return fail("sample rate " + std::to_string(rate) + " out of range");
            if (blockAlign != channels * 2)
                return fail("block align " + std::to_string(blockAlign) + " does not match " + std::to_string(channels) + " channels of 16 bits");
            // Both factors have been range-checked by now, so the product fits in 32 bits: at most
            // 384000 * 4 = 1536000.
            if (byteRate != rate * uint32_t(blockAlign))
                return fail("byte rate " + std::to_string(byteRate) + " does not match the sample rate and block align");
            s.channels = channels;
            s.frequency = int(rate);
            haveFmt = true;
        } else if (id == "data") {
            // blockAlign is 0 until the format has been read, so this order also keeps the
            // remainder below from dividing by zero.
            if (!haveFmt) return fail("\"data\" chunk before the \"fmt \" chunk");
            if (haveData) return fail("more than one \"data\" chunk");
            // A stereo frame takes 4 bytes, so 6 bytes of stereo data leave a remainder of 2 and
            // are refused.
            if (size % uint64_t(blockAlign) != 0)
                return fail("data size " + std::to_string(size) + " is not a whole number of " + std::to_string(blockAlign) + "-byte frames");
            s.samples.resize(size_t(size / 2));
            for (size_t i = 0; i < s.samples.size(); ++i) s.samples[i] = int16_t(u16(b, body + 2 * i));
            haveData = true;
        }
        // Chunks are padded to an even size; a missing pad byte at the very end is tolerated.
        at = body + size_t(size) + (size & 1);
    }
    if (!haveFmt) return fail("no \"fmt \" chunk");
    // A "data" chunk of size 0 does count as present and yields a sound without samples.
    if (!haveData) return fail("no \"data\" chunk");
    return s;
}

// The header takes 44 bytes, and the RIFF size leaves out its own first 8, hence 36 + data. One
// second of stereo at 44100 Hz has 176400 data bytes, a RIFF size of 176436 and a file of 176444
// bytes. Two-byte samples keep the data size even, so no pad byte is needed.
std::string encodeWav(const WavSound& s) {
    const uint32_t data = uint32_t(s.samples.size() * 2);
    const uint16_t align = uint16_t(s.channels * 2);
    std::string out;
    out.reserve(44 + data);
    out += "RIFF";
    put32(out, 36 + data);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, uint16_t(s.channels));
    put32(out, uint32_t(s.frequency));
    put32(out, uint32_t(s.frequency) * align);
    put16(out, align);
    put16(out, 16);
    out += "data";
    put32(out, data);
    for (int16_t v : s.samples) put16(out, uint16_t(v));
    return out;
}

std::optional<WavSound> readWav(const std::string& path, std::string* error) {
    // Collected locally so that the failure can be logged even when the caller passes no `error`;
    // on success the caller's string is left as it was.
    std::string err;
    std::optional<WavSound> s;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = path + ": cannot open: " + std::strerror(errno);
    } else {
        std::ostringstream buf;
        buf << in.rdbuf();
        if (in.bad()) err = path + ": read error";
        else s = parseWav(buf.str(), path, &err);
    }
    if (!s) {
        log::error("WAV: " + err);
        if (error) *error = err;
    }
    return s;
}

bool writeWav(const std::string& path, const WavSound& s) {
    // The order matters: validFormat rules out zero channels before the remainder divides by them.
    // The last test leaves room for the 36 header bytes that encodeWav adds to the 32-bit RIFF
    // size.
    if (!validFormat(s.channels, s.frequency) || s.samples.size() % size_t(s.channels) != 0 ||
        s.samples.size() * 2 > 0xFFFFFFFFull - 36) {
        log::error("WAV: cannot write " + path + ": needs 1 or 2 channels, a sample rate of 1.." +
                   std::to_string(kMaxFrequency) + " and whole frames");
        return false;
    }
    return writeTextAtomic(path, encodeWav(s));
}

// Channels and frequency are not looked at until the integer overload checks them, after the
// samples have been converted.
bool writeWav(const std::string& path, std::span<const float> samples, int channels, int frequency) {
    WavSound s;
    s.channels = channels;
    s.frequency = frequency;
    s.samples.reserve(samples.size());
    for (float x : samples) s.samples.push_back(toPcm16(x));
    return writeWav(path, s);
}

std::optional<AudioClip> loadWavClip(const std::string& path, std::string name) {
    std::optional<WavSound> s = readWav(path);
    if (!s) return std::nullopt;
    AudioClip c;
    c.name = name.empty() ? fileStem(std::filesystem::path(path).filename().string()) : std::move(name);
    c.channels = s->channels;
    c.frequency = s->frequency;
    c.samples.reserve(s->samples.size());
    for (int16_t v : s->samples) c.samples.push_back(fromPcm16(v));
    // Samples are counted across channels, so both factors divide: 88200 stereo samples at 44100
    // Hz last 1 second. parseWav has already refused a zero in either.
    c.length = float(double(s->samples.size()) / (double(c.channels) * double(c.frequency)));
    return c;
}

int registerWavFolder(Audio& audio, const std::string& folder) {
    std::error_code ec;
    // With the error code overload, a folder that cannot be examined is reported like a missing
    // one instead of throwing.
    if (!std::filesystem::is_directory(folder, ec)) {
        log::warning("WAV: sound folder " + folder + " does not exist");
        return 0;
    }
    int n = 0;
    // A file that fails to load costs only its own clip, and a clip that registerClip turns down
    // is not counted.
    for (const std::string& path : listFiles(folder, "*.wav"))
        if (std::optional<AudioClip> c = loadWavClip(path))
            if (audio.registerClip(std::move(*c))) ++n;
    return n;
}

}  // namespace pf
