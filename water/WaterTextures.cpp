#include "water/WaterTextures.h"

#include <cmath>
#include <filesystem>

#include "platform/Log.h"
#include "platform/Noise.h"
#include "platform/Rendering.h"
#include "water/WaterShaders.h"

namespace water {

namespace {

// Seed to a lattice offset: the same seed always picks the same stretch of the noise field.
void seedOffset(uint32_t seed, float& ox, float& oy) {
    uint64_t z = uint64_t(seed) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    ox = float(z & 0xff) + 0.37f;
    oy = float((z >> 8) & 0xff) + 0.61f;
}

// Noise repeating every `period` units: four shifted samples blended across the tile, so the
// texture wraps without a seam.
float tiledNoise(float x, float y, float period, float ox, float oy) {
    const float a = pf::perlinNoise(x + ox, y + oy), b = pf::perlinNoise(x - period + ox, y + oy);
    const float c = pf::perlinNoise(x + ox, y - period + oy), d = pf::perlinNoise(x - period + ox, y - period + oy);
    const float u = x / period, v = y / period;
    return (a * (1 - u) + b * u) * (1 - v) + (c * (1 - u) + d * u) * v;
}

// Octaves of tiling noise, 0..1 around 0.5; `cells` lattice cells across the first octave.
float fbm(float fx, float fy, int cells, int octaves, float ox, float oy) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        const float p = float(cells << o);
        sum += (tiledNoise(fx * p, fy * p, p, ox + float(o) * 17.f, oy + float(o) * 31.f) - 0.5f) * amp;
        norm += amp;
        amp *= 0.5f;
    }
    return 0.5f + sum / norm;
}

uint8_t byte01(float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

void put(pf::Image& img, int x, int y, float r, float g, float b, float a) {
    uint8_t* p = img.pixel(x, y);
    p[0] = byte01(r), p[1] = byte01(g), p[2] = byte01(b), p[3] = byte01(a);
}

}  // namespace

std::string causticTextureName(int frame) {
    std::string n = std::to_string(frame);
    if (n.size() < 2) n = "0" + n;
    return "Undara_caustic_" + n;
}

std::vector<NamedImage> makeWaterTextures(uint32_t seed, int size) {
    float ox = 0, oy = 0;
    seedOffset(seed, ox, oy);
    const int n = std::max(size, 4);
    std::vector<float> height(size_t(n) * size_t(n));
    float lo = 1, hi = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float h = fbm(float(x) / float(n), float(y) / float(n), 3, 3, ox, oy);
            height[size_t(y) * size_t(n) + size_t(x)] = h;
            lo = std::min(lo, h), hi = std::max(hi, h);
        }
    // Stretch to the full range so the wave heights the surface asks for are reached.
    for (float& h : height) h = hi > lo ? (h - lo) / (hi - lo) : 0.5f;
    auto H = [&](int x, int y) { return height[size_t((y + n) % n) * size_t(n) + size_t((x + n) % n)]; };

    std::vector<NamedImage> out;
    pf::Image hImg(n, n), nImg(n, n), fImg(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float h = H(x, y);
            put(hImg, x, y, h, h, h, 1);
            const float sx = (H(x + 1, y) - H(x - 1, y)) * 2.f, sz = (H(x, y + 1) - H(x, y - 1)) * 2.f;
            const float len = std::sqrt(sx * sx + sz * sz + 1.f);
            put(nImg, x, y, -sx / len * 0.5f + 0.5f, -sz / len * 0.5f + 0.5f, 1.f / len * 0.5f + 0.5f, 1);
            const float f = fbm(float(x) / float(n), float(y) / float(n), 8, 2, oy + 40.f, ox + 40.f);
            const float foam = std::clamp((f - 0.45f) * 4.f, 0.f, 1.f);
            put(fImg, x, y, foam, foam, foam, foam);
        }
    out.push_back({kWaveTextureName, std::move(hImg)});
    out.push_back({kWaveNormalTextureName, std::move(nImg)});
    out.push_back({kFoamTextureName, std::move(fImg)});
    for (int k = 0; k < kCausticFrames; ++k) {
        // A loop through the noise field: the last frame leads back into the first.
        const float a = 2.f * pf::kPi * float(k) / float(kCausticFrames);
        const float cx = ox + 60.f + 3.f * std::cos(a), cy = oy + 60.f + 3.f * std::sin(a);
        pf::Image c(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float v = fbm(float(x) / float(n), float(y) / float(n), 4, 2, cx, cy);
                const float ridge = std::pow(1.f - std::min(1.f, std::abs(v - 0.5f) * 6.f), 3.f);
                put(c, x, y, ridge, ridge, ridge, 1);
            }
        out.push_back({causticTextureName(k), std::move(c)});
    }
    return out;
}

bool writeWaterTextures(const std::string& folder, uint32_t seed) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        pf::log::error("water textures: cannot create folder \"" + folder + "\": " + ec.message());
        return false;
    }
    for (const NamedImage& t : makeWaterTextures(seed))
        if (!pf::writePng((std::filesystem::path(folder) / (t.name + ".png")).string(), t.image)) return false;
    return true;
}

int loadWaterTextures(pf::Rendering& r, const std::string& folder) {
    int fromFiles = 0;
    std::vector<NamedImage> made;
    const std::vector<std::string> names = [] {
        std::vector<std::string> v = {kWaveTextureName, kWaveNormalTextureName, kFoamTextureName};
        for (int k = 0; k < kCausticFrames; ++k) v.push_back(causticTextureName(k));
        return v;
    }();
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string path = (std::filesystem::path(folder) / (names[i] + ".png")).string();
        std::optional<pf::Image> img;
        if (!folder.empty() && std::filesystem::exists(path)) img = pf::readPng(path);
        if (img) {
            ++fromFiles;
        } else {
            pf::log::warning("water textures: \"" + path + "\" missing or unreadable; made in memory");
            if (made.empty()) made = makeWaterTextures();
            img = made[i].image;
        }
        auto t = std::make_shared<pf::Texture2D>(img->width, img->height);
        t->name = names[i];
        t->wrapMode = pf::TextureWrapMode::Repeat;
        std::vector<pf::Color32> px(size_t(img->width) * size_t(img->height));
        // PNG rows are top-down; texture row 0 is the image's first row, as the tool wrote it.
        for (int y = 0; y < img->height; ++y)
            for (int x = 0; x < img->width; ++x) {
                const uint8_t* p = img->pixel(x, y);
                px[size_t(y) * size_t(img->width) + size_t(x)] = {p[0], p[1], p[2], p[3]};
            }
        t->setPixels32(px);
        t->apply();
        r.addTexture(names[i], t);
    }
    return fromFiles;
}

}  // namespace water
