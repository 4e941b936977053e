#pragma once
// Textures as CPU data. A texture is shared by whoever holds it (materials, lights, GUI);
// the GL renderer uploads a texture when its version differs from what it last uploaded.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Math.h"

namespace pf {

enum class TextureWrapMode { Repeat, Clamp };
enum class FilterMode { Point, Bilinear, Trilinear };
// Storage is always RGBA8 on the CPU; the format says what the GPU copy should be.
enum class TextureFormat { RGBA32, RGB24, ARGB32, Alpha8, RGB565, ARGBHalf, RFloat, Depth };

template <>
inline constexpr std::array enumNames<TextureWrapMode> = {"Repeat", "Clamp"};
template <>
inline constexpr std::array enumNames<FilterMode> = {"Point", "Bilinear", "Trilinear"};
template <>
inline constexpr std::array enumNames<TextureFormat> = {"RGBA32", "RGB24", "ARGB32", "Alpha8",
                                                            "RGB565", "ARGBHalf", "RFloat", "Depth"};

// One RGBA8 texel.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color32&) const = default;
    // Rounds to nearest, clamped to 0..1 first.
    static Color32 from(const Color& c);
    Color color() const { return {r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }
};

// Linear to sRGB, per channel (alpha kept); the inverse of toLinear in Math.h.
Color toGamma(const Color& c);

class Texture {
public:
    Texture();
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    std::string name;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    FilterMode filterMode = FilterMode::Bilinear;
    int anisoLevel = 1;
    float mipMapBias = 0;

    int width() const { return width_; }
    int height() const { return height_; }
    // Unique per texture for the life of the process; renderers key their GPU copies by it.
    uint64_t id() const { return id_; }
    // Bumped by apply() (and resizes); the renderer uploads when it differs.
    uint64_t version() const { return version_; }

protected:
    int width_ = 0;
    int height_ = 0;
    uint64_t version_ = 1;

private:
    uint64_t id_;
};

class Texture2D : public Texture {
public:
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipmaps = true);

    TextureFormat format() const { return format_; }
    bool hasMipmaps() const { return mipmaps_; }
    // Levels computed by the last apply(true): 1 + floor(log2(max(w, h))) with mipmaps, else 1.
    int mipmapCount() const { return int(mips_.size()); }

    // Wraps or clamps out-of-range coordinates by wrapMode. Level 0 unless a mip is given.
    Color getPixel(int x, int y, int mip = 0) const;
    // Bilinear sample at normalised coordinates (0,0 = first texel's corner), honouring wrapMode.
    Color getPixelBilinear(float u, float v) const;
    // Out-of-range writes are ignored; edits become visible to the GPU at apply().
    void setPixel(int x, int y, const Color& c);
    std::vector<Color> getPixels() const;  // row by row from y = 0
    // Needs width * height colours; otherwise logs and leaves the texture as it was.
    bool setPixels(const std::vector<Color>& colors);
    std::vector<Color32> getPixels32() const;
    bool setPixels32(const std::vector<Color32>& colors);
    // Block form: the rectangle (x, y, w, h) inside the texture.
    bool setPixels(int x, int y, int w, int h, const std::vector<Color>& colors);
    void fill(const Color& c);

    // Publishes CPU edits; rebuilds mip levels (box filter) when asked and the texture has them.
    void apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    bool readable() const { return readable_; }
    // Resizes (contents cleared to transparent black).
    bool resize(int width, int height);

    // Raw RGBA8, level 0 (and mips after apply).
    const std::vector<Color32>& data(int mip = 0) const;
    // Edits since the last apply().
    bool dirty() const { return dirty_; }

private:
    int wrapX(int x, int w) const;
    void rebuildMips();

    TextureFormat format_;
    bool mipmaps_;
    bool readable_ = true;
    bool dirty_ = false;
    std::vector<std::vector<Color32>> mips_;  // [0] is the image itself
};

enum class RenderTextureFormat { ARGB32, Depth, ARGBHalf, RGB565, Default };
template <>
inline constexpr std::array enumNames<RenderTextureFormat> = {"ARGB32", "Depth", "ARGBHalf", "RGB565",
                                                                  "Default"};

// A GPU-side target; here only its description is kept and passed along (camera targets,
// reflection textures in materials).
class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, int depth = 24, RenderTextureFormat format = RenderTextureFormat::ARGB32);
    int depth() const { return depth_; }
    RenderTextureFormat format() const { return format_; }
    void setSize(int width, int height);
    bool create();
    void release();
    bool isCreated() const { return created_; }

private:
    int depth_;
    RenderTextureFormat format_;
    bool created_ = false;
};

// Six square faces (+X, -X, +Y, -Y, +Z, -Z), each a Texture2D-like RGBA8 image.
class Cubemap : public Texture {
public:
    explicit Cubemap(int size);
    Color getPixel(int face, int x, int y) const;
    void setPixel(int face, int x, int y, const Color& c);
    void apply() { ++version_; }

private:
    std::vector<Color32> faces_[6];
};

using TexturePtr = std::shared_ptr<Texture>;
using Texture2DPtr = std::shared_ptr<Texture2D>;
using RenderTexturePtr = std::shared_ptr<RenderTexture>;

// Fields referencing textures by name in the current world's texture library (Rendering).
template <>
struct FieldCodec<TexturePtr> {
    static constexpr const char* name = "Texture";
    static void read(TexturePtr& v, const Json& j, ReadContext&);
    static void write(const TexturePtr& v, Json& out);
};
template <>
struct FieldCodec<Texture2DPtr> {
    static constexpr const char* name = "Texture2D";
    static void read(Texture2DPtr& v, const Json& j, ReadContext&);
    static void write(const Texture2DPtr& v, Json& out);
};
template <>
struct FieldCodec<RenderTexturePtr> {
    static constexpr const char* name = "RenderTexture";
    static void read(RenderTexturePtr& v, const Json& j, ReadContext&);
    static void write(const RenderTexturePtr& v, Json& out);
};

}  // namespace pf
