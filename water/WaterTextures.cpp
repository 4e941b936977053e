#include "water/WaterTextures.h"

#include <algorithm>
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

std::vector<std::string> waterTextureNames() {
    std::vector<std::string> v = {kWaveTextureName, kWaveNormalTextureName, kFoamTextureName};
    for (int k = 0; k < kCausticFrames; ++k) v.push_back(causticTextureName(k));
    for (const char* n : kSpriteNames) v.emplace_back(n);
    return v;
}

namespace {

// A small deterministic generator for the tool (the engine's shared one belongs to worlds).
struct SplitMix {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float unit() { return float(next() >> 40) / float(1ull << 24); }
};

// Caustics as they form: parallel light refracted by a moving, tiling surface lands unevenly
// on a floor below; counting where the rays land gives bright folds and dark cells. The surface
// is a sum of waves with whole wave numbers (so it tiles) and whole cycles per loop (so the
// last frame leads into the first).
std::vector<pf::Image> makeCausticFrames(uint32_t seed, int frames, int size) {
    struct Wave {
        float kx, ky, amp, cycles, phase;
    };
    SplitMix rng{uint64_t(seed) * 7919u + 17u};
    std::vector<Wave> waves;
    while (waves.size() < 7) {
        const int kx = int(rng.next() % 23) - 11, ky = int(rng.next() % 23) - 11;
        const float k = std::sqrt(float(kx * kx + ky * ky));
        if (k < 5.f || k > 11.f) continue;
        waves.push_back({float(kx), float(ky), 1.f / k, float(1 + rng.next() % 2), rng.unit() * 2.f * pf::kPi});
    }
    const int sub = 2, rays = size * sub;
    // How far the slope bends a ray before it reaches the floor, in tile widths: enough for the
    // light to fold into lines, not so much that it turns to noise.
    const float bend = 0.026f / float(waves.size());
    std::vector<pf::Image> out;
    std::vector<float> acc(size_t(size) * size_t(size));
    std::vector<float> sx(size_t(rays) * waves.size()), cx(sx.size()), sy(sx.size()), cy(sx.size());
    for (int f = 0; f < frames; ++f) {
        const float t = float(f) / float(frames);
        for (size_t w = 0; w < waves.size(); ++w)
            for (int i = 0; i < rays; ++i) {
                const float u = (float(i) + 0.5f) / float(rays);
                const float ax = 2.f * pf::kPi * waves[w].kx * u;
                const float ay = 2.f * pf::kPi * waves[w].ky * u + waves[w].phase - 2.f * pf::kPi * waves[w].cycles * t;
                sx[w * size_t(rays) + size_t(i)] = std::sin(ax), cx[w * size_t(rays) + size_t(i)] = std::cos(ax);
                sy[w * size_t(rays) + size_t(i)] = std::sin(ay), cy[w * size_t(rays) + size_t(i)] = std::cos(ay);
            }
        std::fill(acc.begin(), acc.end(), 0.f);
        for (int j = 0; j < rays; ++j)
            for (int i = 0; i < rays; ++i) {
                float gx = 0, gy = 0;
                for (size_t w = 0; w < waves.size(); ++w) {
                    const size_t a = w * size_t(rays) + size_t(i), b = w * size_t(rays) + size_t(j);
                    // cos(ax + ay): the slope of sin(ax + ay) along both axes.
                    const float c = cx[a] * cy[b] - sx[a] * sy[b];
                    const float g = waves[w].amp * 2.f * pf::kPi * c;
                    gx += g * waves[w].kx, gy += g * waves[w].ky;
                }
                float px = ((float(i) + 0.5f) / float(rays) - bend * gx) * float(size) - 0.5f;
                float py = ((float(j) + 0.5f) / float(rays) - bend * gy) * float(size) - 0.5f;
                const float fx = std::floor(px), fy = std::floor(py);
                const float ux = px - fx, uy = py - fy;
                const int x0 = ((int(fx) % size) + size) % size, y0 = ((int(fy) % size) + size) % size;
                const int x1 = (x0 + 1) % size, y1 = (y0 + 1) % size;
                acc[size_t(y0) * size_t(size) + size_t(x0)] += (1 - ux) * (1 - uy);
                acc[size_t(y0) * size_t(size) + size_t(x1)] += ux * (1 - uy);
                acc[size_t(y1) * size_t(size) + size_t(x0)] += (1 - ux) * uy;
                acc[size_t(y1) * size_t(size) + size_t(x1)] += ux * uy;
            }
        // Light per texel relative to an even spread, then a curve that keeps the cells dim and
        // the folds bright.
        const float even = float(sub * sub);
        pf::Image img(size, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                float sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const float wgt = (dx == 0 ? 2.f : 1.f) * (dy == 0 ? 2.f : 1.f);
                        sum += wgt * acc[size_t((y + dy + size) % size) * size_t(size) + size_t((x + dx + size) % size)];
                    }
                const float light = sum / 16.f / even;
                const float v = std::clamp((light - 0.65f) * 0.6f, 0.f, 1.f);
                const float c = std::pow(v, 0.8f);
                put(img, x, y, c, c, c, 1);
            }
        out.push_back(std::move(img));
    }
    return out;
}

// Sprites by a shape function of the offset from the centre, in -1..1 (white; alpha = shape).
template <class Shape>
pf::Image sprite(int size, Shape shape) {
    pf::Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (float(x) + 0.5f) / float(size) * 2.f - 1.f, v = (float(y) + 0.5f) / float(size) * 2.f - 1.f;
            const float r = std::sqrt(u * u + v * v);
            // Nothing reaches the edge, so clamped sprites never show a square border.
            const float edge = std::clamp((0.96f - r) * 10.f, 0.f, 1.f);
            put(img, x, y, 1, 1, 1, std::clamp(shape(u, v, r), 0.f, 1.f) * edge);
        }
    return img;
}

float band(float r, float at, float width) {
    const float d = (r - at) / width;
    return std::exp(-d * d);
}

}  // namespace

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
    std::vector<pf::Image> caustics = makeCausticFrames(seed, kCausticFrames, kCausticSize);
    for (int k = 0; k < kCausticFrames; ++k) out.push_back({causticTextureName(k), std::move(caustics[size_t(k)])});

    const int s = kSpriteSize;
    out.push_back({kSoftSpriteName, sprite(s, [](float, float, float r) {
                       const float a = std::max(0.f, 1.f - r * r);
                       return a * a;
                   })});
    out.push_back({kRingSpriteName, sprite(s, [](float, float, float r) { return band(r, 0.78f, 0.1f); })});
    out.push_back({kFoamRingSpriteName, sprite(s, [&](float u, float v, float r) {
                       const float broken = fbm(u * 0.5f + 0.5f, v * 0.5f + 0.5f, 6, 2, ox + 90.f, oy + 90.f);
                       return band(r, 0.74f, 0.13f) * std::clamp((broken - 0.3f) * 5.f, 0.f, 1.f);
                   })});
    out.push_back({kBubbleSpriteName, sprite(s, [](float u, float v, float r) {
                       const float hu = u + 0.35f, hv = v - 0.35f;
                       const float glint = std::exp(-(hu * hu + hv * hv) / 0.02f);
                       return band(r, 0.82f, 0.08f) * 0.9f + (r < 0.82f ? 0.12f : 0.f) + glint;
                   })});
    out.push_back({kDropSpriteName, sprite(s, [](float, float, float r) {
                       return std::exp(-(r * r) / 0.12f) + 0.25f * std::max(0.f, 1.f - r);
                   })});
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
    // Made on the first miss, once per process: tests ask for them many times.
    auto made = []() -> const std::vector<NamedImage>& {
        static const std::vector<NamedImage> v = makeWaterTextures();
        return v;
    };
    const std::vector<std::string> names = waterTextureNames();
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string path = (std::filesystem::path(folder) / (names[i] + ".png")).string();
        std::optional<pf::Image> img;
        if (!folder.empty() && std::filesystem::exists(path)) img = pf::readPng(path);
        if (img) {
            ++fromFiles;
        } else {
            pf::log::warning("water textures: \"" + path + "\" missing or unreadable; made in memory");
            img = made()[i].image;
        }
        auto t = std::make_shared<pf::Texture2D>(img->width, img->height);
        t->name = names[i];
        const bool isSprite = std::find(kSpriteNames.begin(), kSpriteNames.end(), names[i]) != kSpriteNames.end();
        t->wrapMode = isSprite ? pf::TextureWrapMode::Clamp : pf::TextureWrapMode::Repeat;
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
