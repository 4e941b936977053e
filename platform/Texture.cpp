/*
 * Keeps texture images in memory as 8-bit RGBA texels and converts to and from float colours at
 * the edges. Writes to a Texture2D change level 0 and set dirty_; apply() then rebuilds the
 * smaller levels if asked, clears the flag and raises the version that tells a renderer to upload
 * again. Until apply() runs, the smaller levels still show the older image. Render textures hold
 * only a size, a format and a created flag. The codecs at the end store a texture reference as its
 * name and look that name up in a world when reading.
 */
#include "platform/Texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/World.h"

namespace pf {

namespace {
// Atomic, so textures made on different threads still get distinct ids.
std::atomic<uint64_t> gNextTextureId{1};

uint8_t toByte(float v) {
    // The finite test comes first because clamp lets NaN through, and converting NaN to an integer
    // is undefined. Infinity of either sign also becomes 0.
    v = std::clamp(std::isfinite(v) ? v : 0.f, 0.f, 1.f);
    return uint8_t(std::nearbyint(v * 255.f));
}
}  // namespace

Color32 Color32::from(const Color& c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

Color toGamma(const Color& c) {
    auto ch = [](float v) {
        // The straight segment near black also takes negative values, keeping them away from pow,
        // which would give NaN. On the curve, 0.5 becomes about 0.735. Values above 1 are not
        // clamped here.
        if (v <= 0.0031308f) return v * 12.92f;
        return 1.055f * std::pow(v, 1.f / 2.4f) - 0.055f;
    };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

Texture::Texture() : id_(gNextTextureId++) {}

// ---- Texture2D -------------------------------------------------------------------------

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipmaps) : format_(format), mipmaps_(mipmaps) {
    // A constructor has no result to report failure with, so a bad size falls back to one texel,
    // while resize() refuses it and keeps the old image.
    if (width <= 0 || height <= 0) {
        log::error("Texture2D: size " + std::to_string(width) + " x " + std::to_string(height) +
                   " is not positive; made 1 x 1");
        width = height = 1;
    }
    width_ = width;
    height_ = height;
    // Only level 0 exists until the first apply(), even when mipmaps were asked for.
    mips_.assign(1, std::vector<Color32>(size_t(width) * size_t(height), Color32{0, 0, 0, 0}));
}

// Serves both axes, with w as the side length. In C++ the remainder keeps the sign of x, so with w
// = 4 a Repeat lookup at -1 gives -1 first and 3 after the correction.
int Texture2D::wrapX(int x, int w) const {
    if (wrapMode == TextureWrapMode::Clamp) return std::clamp(x, 0, w - 1);
    int m = x % w;
    return m < 0 ? m + w : m;
}

Color Texture2D::getPixel(int x, int y, int mip) const {
    mip = std::clamp(mip, 0, int(mips_.size()) - 1);
    // Must match the halving in rebuildMips(), since the row stride is derived from it: a width of
    // 5 is 2 at level 1 in both.
    int w = std::max(1, width_ >> mip), h = std::max(1, height_ >> mip);
    x = wrapX(x, w);
    y = wrapX(y, h);
    return mips_[size_t(mip)][size_t(y) * size_t(w) + size_t(x)].color();
}

Color Texture2D::getPixelBilinear(float u, float v) const {
    if (!std::isfinite(u) || !std::isfinite(v)) return Color::clear();
    // Texel centres sit at (i + 0.5) / size.
    float fx = u * float(width_) - 0.5f, fy = v * float(height_) - 0.5f;
    // floor, not truncation, keeps the weights within 0..1 left of the first centre. With width 4,
    // u = 0 gives fx = -0.5, x0 = -1 and tx = 0.5: Repeat blends the last column with the first,
    // Clamp uses the first twice.
    float x0f = std::floor(fx), y0f = std::floor(fy);
    float tx = fx - x0f, ty = fy - y0f;
    int x0 = int(x0f), y0 = int(y0f);
    Color a = getPixel(x0, y0), b = getPixel(x0 + 1, y0);
    Color c = getPixel(x0, y0 + 1), d = getPixel(x0 + 1, y0 + 1);
    Color top = a * (1 - tx) + b * tx;
    Color bottom = c * (1 - tx) + d * tx;
    return top * (1 - ty) + bottom * ty;
}

void Texture2D::setPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    mips_[0][size_t(y) * size_t(width_) + size_t(x)] = Color32::from(c);
    dirty_ = true;
}

std::vector<Color> Texture2D::getPixels() const {
    std::vector<Color> out;
    out.reserve(mips_[0].size());
    for (auto& p : mips_[0]) out.push_back(p.color());
    return out;
}

bool Texture2D::setPixels(const std::vector<Color>& colors) {
    // Checked before anything is written, so a refused call leaves neither a half-copied image nor
    // a raised dirty flag.
    if (colors.size() != mips_[0].size()) {
        log::error("Texture2D \"" + name + "\": setPixels got " + std::to_string(colors.size()) + " colours for " +
                   std::to_string(width_) + " x " + std::to_string(height_) + " texels");
        return false;
    }
    for (size_t i = 0; i < colors.size(); ++i) mips_[0][i] = Color32::from(colors[i]);
    dirty_ = true;
    return true;
}

std::vector<Color32> Texture2D::getPixels32() const { return mips_[0]; }

bool Texture2D::setPixels32(const std::vector<Color32>& colors) {
    if (colors.size() != mips_[0].size()) {
        log::error("Texture2D \"" + name + "\": setPixels32 got " + std::to_string(colors.size()) + " colours for " +
                   std::to_string(width_) + " x " + std::to_string(height_) + " texels");
        return false;
    }
    mips_[0] = colors;
    dirty_ = true;
    return true;
}

bool Texture2D::setPixels(int x, int y, int w, int h, const std::vector<Color>& colors) {
    if (w < 0 || h < 0 || x < 0 || y < 0 || x + w > width_ || y + h > height_ ||
        colors.size() != size_t(w) * size_t(h)) {
        log::error("Texture2D \"" + name + "\": setPixels block (" + std::to_string(x) + ", " + std::to_string(y) +
                   ", " + std::to_string(w) + ", " + std::to_string(h) + ") with " + std::to_string(colors.size()) +
                   " colours does not fit a " + std::to_string(width_) + " x " + std::to_string(height_) + " texture");
        return false;
    }
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            mips_[0][size_t(y + j) * size_t(width_) + size_t(x + i)] = Color32::from(colors[size_t(j) * size_t(w) + size_t(i)]);
    dirty_ = true;
    return true;
}

void Texture2D::fill(const Color& c) {
    std::fill(mips_[0].begin(), mips_[0].end(), Color32::from(c));
    dirty_ = true;
}

void Texture2D::rebuildMips() {
    // Drops the old smaller levels, then halves down to 1 x 1; a 4 x 2 image gives 4 x 2, 2 x 1
    // and 1 x 1.
    mips_.resize(1);
    int w = width_, h = height_;
    while (w > 1 || h > 1) {
        int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        // This reference points into mips_, so dst must be complete before push_back, which may
        // move the levels.
        const auto& src = mips_.back();
        std::vector<Color32> dst(size_t(nw) * size_t(nh));
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x) {
                unsigned sum[4] = {0, 0, 0, 0};
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        // The clamp matters once a side is down to 1: the same row or column is
                        // then counted twice, and the divisor stays 4.
                        int sx = std::min(x * 2 + dx, w - 1), sy = std::min(y * 2 + dy, h - 1);
                        const Color32& p = src[size_t(sy) * size_t(w) + size_t(sx)];
                        sum[0] += p.r;
                        sum[1] += p.g;
                        sum[2] += p.b;
                        sum[3] += p.a;
                    }
                // Adding 2 rounds to nearest: 255, 255, 0 and 0 sum to 510 and give 128. The
                // largest sum, 1020, still gives 255.
                dst[size_t(y) * size_t(nw) + size_t(x)] = {uint8_t((sum[0] + 2) / 4), uint8_t((sum[1] + 2) / 4),
                                                           uint8_t((sum[2] + 2) / 4), uint8_t((sum[3] + 2) / 4)};
            }
        mips_.push_back(std::move(dst));
        w = nw;
        h = nh;
    }
}

void Texture2D::apply(bool updateMipmaps, bool makeNoLongerReadable) {
    // A texture with mipmaps applied without updating them keeps its existing smaller levels,
    // however old they are.
    if (mipmaps_ && updateMipmaps)
        rebuildMips();
    else if (!mipmaps_)
        mips_.resize(1);
    dirty_ = false;
    ++version_;
    if (makeNoLongerReadable) readable_ = false;
}

bool Texture2D::resize(int width, int height) {
    if (width <= 0 || height <= 0) {
        log::error("Texture2D \"" + name + "\": cannot resize to " + std::to_string(width) + " x " +
                   std::to_string(height));
        return false;
    }
    width_ = width;
    height_ = height;
    // The smaller levels go too and return only with the next apply(). The version rises at once
    // because the size has already changed.
    mips_.assign(1, std::vector<Color32>(size_t(width) * size_t(height), Color32{0, 0, 0, 0}));
    dirty_ = true;
    ++version_;
    return true;
}

// The reference points into mips_, which apply() and resize() may rearrange, so do not hold it
// across either call.
const std::vector<Color32>& Texture2D::data(int mip) const {
    return mips_[size_t(std::clamp(mip, 0, int(mips_.size()) - 1))];
}

// ---- RenderTexture, Cubemap ---------------------------------------------------------------

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : depth_(depth), format_(format) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

// Unlike the constructor, which raises a bad size to 1, this refuses it and keeps the current size
// and version.
void RenderTexture::setSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        log::error("RenderTexture \"" + name + "\": size " + std::to_string(width) + " x " + std::to_string(height) +
                   " is not positive");
        return;
    }
    width_ = width;
    height_ = height;
    ++version_;
}

bool RenderTexture::create() {
    created_ = true;
    return true;
}

void RenderTexture::release() { created_ = false; }

Cubemap::Cubemap(int size) {
    width_ = height_ = std::max(1, size);
    for (auto& f : faces_) f.assign(size_t(width_) * size_t(width_), Color32{0, 0, 0, 0});
}

Color Cubemap::getPixel(int face, int x, int y) const {
    if (face < 0 || face >= 6) return Color::clear();
    // Coordinates stop at the face's edge whatever wrapMode says; sampling does not continue onto
    // a neighbouring face.
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, width_ - 1);
    return faces_[face][size_t(y) * size_t(width_) + size_t(x)].color();
}

void Cubemap::setPixel(int face, int x, int y, const Color& c) {
    // Writes outside the face are dropped rather than clamped, so they cannot overwrite an edge
    // texel.
    if (face < 0 || face >= 6 || x < 0 || y < 0 || x >= width_ || y >= width_) return;
    faces_[face][size_t(y) * size_t(width_) + size_t(x)] = Color32::from(c);
}

// ---- codecs --------------------------------------------------------------------------------

namespace {
// JSON null means no texture and is not an error; an unknown name is. The context's own world is
// preferred, with the current world as fallback.
TexturePtr readTextureByName(const Json& j, ReadContext& ctx) {
    if (j.is_null()) return nullptr;
    if (!j.is_string()) throw FieldError("expected a texture name or null, got " + jsonKind(j));
    World* w = ctx.world() ? ctx.world() : World::current();
    if (!w) throw FieldError("no world to look up texture \"" + j.get<std::string>() + "\" in");
    TexturePtr t = w->rendering().findTexture(j.get<std::string>());
    if (!t) throw FieldError("no texture \"" + j.get<std::string>() + "\"");
    return t;
}
}  // namespace

void FieldCodec<TexturePtr>::read(TexturePtr& v, const Json& j, ReadContext& ctx) { v = readTextureByName(j, ctx); }
void FieldCodec<TexturePtr>::write(const TexturePtr& v, Json& out) { out = v ? Json(v->name) : Json(nullptr); }

void FieldCodec<Texture2DPtr>::read(Texture2DPtr& v, const Json& j, ReadContext& ctx) {
    TexturePtr t = readTextureByName(j, ctx);
    // A null t is a valid empty reference, so only a texture of another kind throws. The throw
    // comes before the assignment, leaving v as it was.
    if (t && !std::dynamic_pointer_cast<Texture2D>(t))
        throw FieldError("texture \"" + t->name + "\" is not a 2D texture");
    v = std::dynamic_pointer_cast<Texture2D>(t);
}
void FieldCodec<Texture2DPtr>::write(const Texture2DPtr& v, Json& out) { out = v ? Json(v->name) : Json(nullptr); }

void FieldCodec<RenderTexturePtr>::read(RenderTexturePtr& v, const Json& j, ReadContext& ctx) {
    TexturePtr t = readTextureByName(j, ctx);
    if (t && !std::dynamic_pointer_cast<RenderTexture>(t))
        throw FieldError("texture \"" + t->name + "\" is not a render texture");
    v = std::dynamic_pointer_cast<RenderTexture>(t);
}
// Only the name is stored, so reading it back needs a texture of that name in the world's library;
// a null pointer is written as null and reads back as null.
void FieldCodec<RenderTexturePtr>::write(const RenderTexturePtr& v, Json& out) { out = v ? Json(v->name) : Json(nullptr); }

}  // namespace pf
