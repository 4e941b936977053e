#pragma once
// RGBA8 images (rows top-down) with a PNG writer and reader, and the comparison screenshot
// tests use against their references.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, first row is the top

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    bool empty() const { return width <= 0 || height <= 0; }
    uint8_t* pixel(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const uint8_t* pixel(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// Writes through a temporary file renamed into place, so a failed write keeps the old file.
// False (and logged, naming the path) on any failure.
bool writePng(const std::string& path, const Image& image);
// Any PNG libpng reads (palette, grey, 16-bit, with or without alpha) comes back as RGBA8.
// None (and logged, naming the path) when the file is missing or broken, or declares a size
// beyond the limits below or beyond what its bytes could hold.
std::optional<Image> readPng(const std::string& path);
// The same from bytes in memory; `what` names them in messages.
std::optional<Image> decodePng(std::string_view bytes, const std::string& what);

// At most this many pixels a side, and in all (64 MiB of RGBA).
inline constexpr uint32_t kMaxPngSide = 16384;
inline constexpr uint64_t kMaxPngPixels = 4096ull * 4096ull;

struct ImageDiff {
    bool sameSize = false;
    int maxChannelDiff = 0;    // largest |a - b| over every channel of every pixel
    size_t differing = 0;      // pixels where some channel differs by more than the tolerance
    size_t pixels = 0;
    double differingFraction() const { return pixels ? double(differing) / double(pixels) : 0.0; }
};

// Per-channel comparison; a pixel differs when any channel is off by more than tolerance.
ImageDiff compareImages(const Image& a, const Image& b, int tolerance);
// Red where pixels differ beyond the tolerance, a dimmed grey copy of a elsewhere.
Image diffImage(const Image& a, const Image& b, int tolerance);

}  // namespace pf
