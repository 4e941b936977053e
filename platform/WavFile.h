#pragma once
// 16-bit PCM WAV files (mono or stereo): reading with checked headers, writing through a
// temporary file, and loading them into the audio clip library.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Audio.h"

namespace pf {

struct WavSound {
    int channels = 1;
    int frequency = 44100;
    std::vector<int16_t> samples;  // interleaved
};

// Parses a whole file's bytes. On a bad or truncated file gives nothing and sets `error` to a
// message that starts with `what` (the file name).
std::optional<WavSound> parseWav(std::string_view bytes, std::string_view what, std::string* error = nullptr);
// The bytes of a canonical file (RIFF, "fmt " of 16 bytes, "data").
std::string encodeWav(const WavSound& s);

// Reads a file; failures are logged (naming the file) and also returned in `error`.
std::optional<WavSound> readWav(const std::string& path, std::string* error = nullptr);
// Writes through a temporary file renamed into place; false (logged) on failure or bad input.
bool writeWav(const std::string& path, const WavSound& s);
// Float samples in -1..1 (clamped), interleaved.
bool writeWav(const std::string& path, std::span<const float> samples, int channels, int frequency);

// Sample conversion both ways; int -> float -> int gives the same value except -32768 (-32767).
int16_t toPcm16(float x);
float fromPcm16(int16_t x);

// A clip named `name` (the file stem when empty) with its samples as floats.
std::optional<AudioClip> loadWavClip(const std::string& path, std::string name = "");
// Registers every *.wav of `folder` under its file stem (replacing clips of the same name);
// bad files are logged and skipped. Returns how many were registered.
int registerWavFolder(Audio& audio, const std::string& folder);

}  // namespace pf
