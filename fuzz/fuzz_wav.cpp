// WAV files: parsed; what parses must encode and parse back to the same sound.
// Seeds: build/*/sounds/*.wav
#include "FuzzCommon.h"
#include "platform/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    std::string error;
    auto sound = pf::parseWav(fuzz::text(data, size), "fuzz.wav", &error);
    if (!sound) return 0;
    auto back = pf::parseWav(pf::encodeWav(*sound), "encoded.wav");
    fuzz::require(back && back->channels == sound->channels && back->frequency == sound->frequency &&
                  back->samples == sound->samples);
    return 0;
}
