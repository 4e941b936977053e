#pragma once
// Shaders (by name, with declared properties and defaults) and materials (a shader plus named
// values). Everything here is plain data that the GL renderer reads.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Math.h"
#include "platform/Texture.h"

namespace pf {

enum class ShaderPropertyType { Float, Range, Color, Vector, Texture };

// A property a shader declares, with the value a material reads until it sets its own.
struct ShaderProperty {
    std::string name;
    ShaderPropertyType type = ShaderPropertyType::Float;
    float floatValue = 0;
    Vec2 range{0, 1};  // for Range
    Color colorValue{0, 0, 0, 0};
    Vec4 vectorValue{0, 0, 0, 0};
    std::string textureName;  // default texture by library name ("" = none)

    static ShaderProperty makeFloat(std::string name, float v);
    static ShaderProperty makeRange(std::string name, float v, float min, float max);
    static ShaderProperty makeColor(std::string name, const Color& c);
    static ShaderProperty makeVector(std::string name, const Vec4& v);
    static ShaderProperty makeTexture(std::string name, std::string defaultTexture = {});
};

namespace renderQueue {
constexpr int Background = 1000;
constexpr int Geometry = 2000;
constexpr int AlphaTest = 2450;
constexpr int Transparent = 3000;
constexpr int Overlay = 4000;
}  // namespace renderQueue

class Shader {
public:
    Shader(std::string name, std::vector<ShaderProperty> properties = {}, int renderQueue = renderQueue::Geometry);

    const std::string& name() const { return name_; }
    int renderQueue() const { return renderQueue_; }
    void setRenderQueue(int q) { renderQueue_ = q; }
    const std::vector<ShaderProperty>& properties() const { return properties_; }
    const ShaderProperty* findProperty(std::string_view name) const;
    // Adds or replaces a declared property.
    void declare(ShaderProperty p);

    // Level of detail this shader is written for; the renderer skips it when above the
    // shader's (or the global) maximum.
    int lod = 100;
    int maximumLOD = -1;  // -1: use the global maximum
    bool isSupported = true;

private:
    std::string name_;
    std::vector<ShaderProperty> properties_;
    int renderQueue_;
};

using ShaderPtr = std::shared_ptr<Shader>;

// Offset and scale of one texture property (the UV transform the shader applies).
struct TextureTransform {
    Vec2 offset{0, 0};
    Vec2 scale{1, 1};
};

class Material;
using MaterialPtr = std::shared_ptr<Material>;

class Material {
public:
    explicit Material(ShaderPtr shader = nullptr, std::string name = {});
    // Copies shader, queue override, keywords and every value (a new, independent material).
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    static MaterialPtr create(ShaderPtr shader, std::string name = {});
    // A copy named "<name> (Instance)", as renderers make on first material() access.
    MaterialPtr instantiate() const;

    std::string name;

    const ShaderPtr& shader() const { return shader_; }
    // Keeps every value already set; values the new shader declares read its defaults until set.
    void setShader(ShaderPtr s);

    // The override when set, else the shader's queue (Geometry without a shader).
    int renderQueue() const;
    void setRenderQueue(int q);  // -1 goes back to the shader's queue
    bool hasRenderQueueOverride() const { return queueOverride_ >= 0; }

    void setFloat(std::string_view name, float v);
    void setInt(std::string_view name, int v) { setFloat(name, float(v)); }
    void setColor(std::string_view name, const Color& c);
    void setVector(std::string_view name, const Vec4& v);
    void setTexture(std::string_view name, TexturePtr t);
    void setTextureOffset(std::string_view name, const Vec2& offset);
    void setTextureScale(std::string_view name, const Vec2& scale);

    // The material's own value, else the shader's default, else zero / clear / none.
    float getFloat(std::string_view name) const;
    int getInt(std::string_view name) const { return int(getFloat(name)); }
    Color getColor(std::string_view name) const;
    Vec4 getVector(std::string_view name) const;
    TexturePtr getTexture(std::string_view name) const;
    Vec2 getTextureOffset(std::string_view name) const;  // (0,0) unless set
    Vec2 getTextureScale(std::string_view name) const;   // (1,1) unless set

    // Declared by the shader or set on this material.
    bool hasProperty(std::string_view name) const;
    // Whether this material itself holds a value of that kind under the name.
    bool hasFloat(std::string_view name) const { return floats_.find(name) != floats_.end(); }
    bool hasColor(std::string_view name) const { return colors_.find(name) != colors_.end(); }
    bool hasVector(std::string_view name) const { return vectors_.find(name) != vectors_.end(); }
    bool hasTexture(std::string_view name) const { return textures_.find(name) != textures_.end(); }

    // Main colour, texture and its transform: "_Color" and "_MainTex".
    Color color() const { return getColor("_Color"); }
    void setColor(const Color& c) { setColor("_Color", c); }
    TexturePtr mainTexture() const { return getTexture("_MainTex"); }
    void setMainTexture(TexturePtr t) { setTexture("_MainTex", std::move(t)); }
    Vec2 mainTextureOffset() const { return getTextureOffset("_MainTex"); }
    void setMainTextureOffset(const Vec2& o) { setTextureOffset("_MainTex", o); }
    Vec2 mainTextureScale() const { return getTextureScale("_MainTex"); }
    void setMainTextureScale(const Vec2& s) { setTextureScale("_MainTex", s); }

    // Takes every value (and texture transform) of the other material; keeps own shader and name.
    void copyPropertiesFrom(const Material& other);
    // Floats, colours and vectors between a and b (t clamped); textures and transforms from b.
    void lerp(const Material& a, const Material& b, float t);

    void enableKeyword(std::string_view k);
    void disableKeyword(std::string_view k);
    bool isKeywordEnabled(std::string_view k) const;
    const std::vector<std::string>& keywords() const { return keywords_; }

    // Every set* call counts, whether or not the value changed: tests use it to check that
    // callers send values only when they changed.
    uint64_t writeCount() const { return writes_; }
    // Bumped only when a stored value actually changes; the renderer re-uploads on change.
    uint64_t version() const { return version_; }

    // Stored values, for the renderer and debugging.
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
    const std::map<std::string, Vec4, std::less<>>& vectors() const { return vectors_; }
    const std::map<std::string, TexturePtr, std::less<>>& textures() const { return textures_; }
    const std::map<std::string, TextureTransform, std::less<>>& textureTransforms() const { return transforms_; }

private:
    void touched(bool changed);
    const ShaderProperty* declared(std::string_view name) const;

    ShaderPtr shader_;
    int queueOverride_ = -1;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, Vec4, std::less<>> vectors_;
    std::map<std::string, TexturePtr, std::less<>> textures_;
    std::map<std::string, TextureTransform, std::less<>> transforms_;
    std::vector<std::string> keywords_;
    uint64_t writes_ = 0;
    uint64_t version_ = 1;
};

// Fields referencing materials and shaders by name in the current world's libraries
// (Rendering::findMaterial / findShader). null reads as none.
template <>
struct FieldCodec<MaterialPtr> {
    static constexpr const char* name = "Material";
    static void read(MaterialPtr& v, const Json& j, ReadContext&);
    static void write(const MaterialPtr& v, Json& out);
};
template <>
struct FieldCodec<ShaderPtr> {
    static constexpr const char* name = "Shader";
    static void read(ShaderPtr& v, const Json& j, ReadContext&);
    static void write(const ShaderPtr& v, Json& out);
};

}  // namespace pf
