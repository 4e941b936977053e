/*
 * Holds shader defaults and the values materials set over them, and reads both back through one
 * lookup order: the material's own map first, then the shader's declared property, then a fixed
 * fallback. Writes go through touched, which keeps two counters, one for calls and one for real
 * changes, so a reader can compare versions to learn whether anything moved. Textures a shader
 * names are looked up in the current world when read. The codecs at the end turn material and
 * shader references into names and back through the world's rendering libraries.
 */
#include "platform/Material.h"

#include <algorithm>

#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/World.h"

namespace pf {

// ---- ShaderProperty, Shader --------------------------------------------------------------

ShaderProperty ShaderProperty::makeFloat(std::string name, float v) {
    ShaderProperty p;
    p.name = std::move(name);
    p.type = ShaderPropertyType::Float;
    p.floatValue = v;
    return p;
}
// Shares floatValue with plain floats, so getFloat reads both kinds alike. The default is stored
// as given, not clamped to min..max.
ShaderProperty ShaderProperty::makeRange(std::string name, float v, float min, float max) {
    ShaderProperty p = makeFloat(std::move(name), v);
    p.type = ShaderPropertyType::Range;
    p.range = {min, max};
    return p;
}
ShaderProperty ShaderProperty::makeColor(std::string name, const Color& c) {
    ShaderProperty p;
    p.name = std::move(name);
    p.type = ShaderPropertyType::Color;
    p.colorValue = c;
    return p;
}
ShaderProperty ShaderProperty::makeVector(std::string name, const Vec4& v) {
    ShaderProperty p;
    p.name = std::move(name);
    p.type = ShaderPropertyType::Vector;
    p.vectorValue = v;
    return p;
}
// Keeps just the library name; Material::getTexture resolves it at read time, so the texture need
// not exist yet when the shader is declared.
ShaderProperty ShaderProperty::makeTexture(std::string name, std::string defaultTexture) {
    ShaderProperty p;
    p.name = std::move(name);
    p.type = ShaderPropertyType::Texture;
    p.textureName = std::move(defaultTexture);
    return p;
}

Shader::Shader(std::string name, std::vector<ShaderProperty> properties, int renderQueue)
    : name_(std::move(name)), renderQueue_(renderQueue) {
    // Going through declare keeps names unique: if a name is listed twice, the later property wins
    // but sits at the earlier one's position.
    for (auto& p : properties) declare(std::move(p));
}

// The pointer refers into properties_, so it must not be kept across a declare that may grow the
// vector.
const ShaderProperty* Shader::findProperty(std::string_view name) const {
    for (auto& p : properties_)
        if (p.name == name) return &p;
    return nullptr;
}

void Shader::declare(ShaderProperty p) {
    for (auto& q : properties_)
        if (q.name == p.name) {
            q = std::move(p);
            return;
        }
    properties_.push_back(std::move(p));
}

// ---- Material ------------------------------------------------------------------------------

Material::Material(ShaderPtr shader, std::string name_) : name(std::move(name_)), shader_(std::move(shader)) {
    // An unnamed material takes its shader's name; without a shader the name stays empty.
    if (name.empty() && shader_) name = shader_->name();
}

// The counters are left out on purpose of independence: the copy starts at writeCount 0 and
// version 1, whatever the source had. Shader and textures are shared pointers, so those objects
// are shared, not cloned. A new data member must be added to this list, or copies will silently
// get its default.
Material::Material(const Material& o)
    : name(o.name),
      shader_(o.shader_),
      queueOverride_(o.queueOverride_),
      floats_(o.floats_),
      colors_(o.colors_),
      vectors_(o.vectors_),
      textures_(o.textures_),
      transforms_(o.transforms_),
      keywords_(o.keywords_) {}

MaterialPtr Material::create(ShaderPtr shader, std::string name) {
    return std::make_shared<Material>(std::move(shader), std::move(name));
}

MaterialPtr Material::instantiate() const {
    auto m = std::make_shared<Material>(*this);
    // The suffix is added to the current name, so an instance of an instance carries it twice.
    m->name = name + " (Instance)";
    return m;
}

// Setters end here exactly once, after working out whether the stored state differs.
void Material::touched(bool changed) {
    ++writes_;
    if (changed) ++version_;
}

const ShaderProperty* Material::declared(std::string_view n) const {
    return shader_ ? shader_->findProperty(n) : nullptr;
}

void Material::setShader(ShaderPtr s) {
    // Compared before the move, which empties s. Identity counts, not content: another shader
    // object with the same name is a change.
    bool changed = s != shader_;
    shader_ = std::move(s);
    touched(changed);
}

int Material::renderQueue() const {
    // Zero is a valid override; negative means none.
    if (queueOverride_ >= 0) return queueOverride_;
    return shader_ ? shader_->renderQueue() : renderQueue::Geometry;
}

void Material::setRenderQueue(int q) {
    // Folding lower values to -1 keeps one spelling of "no override", so going from -1 to -5 does
    // not count as a change.
    if (q < -1) q = -1;
    bool changed = q != queueOverride_;
    queueOverride_ = q;
    touched(changed);
}

namespace {
// Stores v and tells whether the map changed. A first write under a name counts as a change even
// when it equals the shader's default, since the material now holds its own value. A NaN float
// never equals itself, so writing it again counts as a change each time.
template <class M, class V>
bool store(M& map, std::string_view name, const V& v) {
    auto it = map.find(name);
    if (it == map.end()) {
        map.emplace(std::string(name), v);
        return true;
    }
    if (it->second == v) return false;
    it->second = v;
    return true;
}
}  // namespace

void Material::setFloat(std::string_view n, float v) { touched(store(floats_, n, v)); }
void Material::setColor(std::string_view n, const Color& c) { touched(store(colors_, n, c)); }
void Material::setVector(std::string_view n, const Vec4& v) { touched(store(vectors_, n, v)); }
// Textures compare by pointer. A null is stored like any other value, and getTexture then returns
// it instead of falling back to the shader's default.
void Material::setTexture(std::string_view n, TexturePtr t) { touched(store(textures_, n, t)); }

void Material::setTextureOffset(std::string_view n, const Vec2& offset) {
    auto it = transforms_.find(n);
    // The entry is created with the identity transform before comparing, so a first offset of
    // (0,0) counts as a write but leaves the version alone.
    if (it == transforms_.end()) it = transforms_.emplace(std::string(n), TextureTransform{}).first;
    bool changed = it->second.offset != offset;
    it->second.offset = offset;
    touched(changed);
}

void Material::setTextureScale(std::string_view n, const Vec2& scale) {
    auto it = transforms_.find(n);
    // Shares its entry with the offset; a first scale of (1,1) likewise leaves the version as it
    // was.
    if (it == transforms_.end()) it = transforms_.emplace(std::string(n), TextureTransform{}).first;
    bool changed = it->second.scale != scale;
    it->second.scale = scale;
    touched(changed);
}

float Material::getFloat(std::string_view n) const {
    if (auto it = floats_.find(n); it != floats_.end()) return it->second;
    // The declared type is not checked: a property of another kind yields its floatValue, which is
    // 0 unless someone filled it.
    if (auto* p = declared(n)) return p->floatValue;
    return 0;
}

Color Material::getColor(std::string_view n) const {
    if (auto it = colors_.find(n); it != colors_.end()) return it->second;
    if (auto* p = declared(n)) {
        // A property declared as a vector keeps its default in vectorValue, so x, y, z, w are read
        // as r, g, b, a.
        if (p->type == ShaderPropertyType::Vector)
            return {p->vectorValue.x, p->vectorValue.y, p->vectorValue.z, p->vectorValue.w};
        return p->colorValue;
    }
    return Color::clear();
}

Vec4 Material::getVector(std::string_view n) const {
    if (auto it = vectors_.find(n); it != vectors_.end()) return it->second;
    // Colours and vectors share storage in shaders; a colour set under the name reads back.
    if (auto it = colors_.find(n); it != colors_.end()) return it->second.vec4();
    if (auto* p = declared(n)) return p->type == ShaderPropertyType::Color ? p->colorValue.vec4() : p->vectorValue;
    return Vec4(0);
}

TexturePtr Material::getTexture(std::string_view n) const {
    if (auto it = textures_.find(n); it != textures_.end()) return it->second;
    // Needs a current world; without one the default cannot be resolved and the result is null.
    if (auto* p = declared(n); p && !p->textureName.empty())
        if (World* w = World::current()) return w->rendering().findTexture(p->textureName);
    return nullptr;
}

// Shader properties declare no transform, so there is no default to consult here.
Vec2 Material::getTextureOffset(std::string_view n) const {
    auto it = transforms_.find(n);
    return it == transforms_.end() ? Vec2(0, 0) : it->second.offset;
}

Vec2 Material::getTextureScale(std::string_view n) const {
    auto it = transforms_.find(n);
    return it == transforms_.end() ? Vec2(1, 1) : it->second.scale;
}

bool Material::hasProperty(std::string_view n) const {
    return declared(n) || hasFloat(n) || hasColor(n) || hasVector(n) || hasTexture(n);
}

void Material::copyPropertiesFrom(const Material& o) {
    // Copying from itself would change nothing, so neither counter moves. Otherwise the maps are
    // replaced, not merged: values the other material lacks disappear from this one. The queue
    // override stays.
    if (&o == this) return;
    floats_ = o.floats_;
    colors_ = o.colors_;
    vectors_ = o.vectors_;
    textures_ = o.textures_;
    transforms_ = o.transforms_;
    keywords_ = o.keywords_;
    touched(true);
}

void Material::lerp(const Material& a, const Material& b, float t) {
    t = clamp01(t);
    // The names come from b. One that a has not set starts from a's shader default or 0, and one
    // found just in a leaves this material's value untouched. With 2 in a, 6 in b and t 0.25 the
    // result is 3.
    for (auto& [n, v] : b.floats_) floats_[n] = pf::lerp(a.getFloat(n), v, t);
    for (auto& [n, v] : b.colors_) colors_[n] = pf::lerp(a.getColor(n), v, t);
    for (auto& [n, v] : b.vectors_) {
        Vec4 av = a.getVector(n);
        vectors_[n] = av + (v - av) * t;
    }
    // Textures and transforms are not blended; b's are taken even at t = 0.
    for (auto& [n, v] : b.textures_) textures_[n] = v;
    for (auto& [n, v] : b.transforms_) transforms_[n] = v;
    touched(true);
}

void Material::enableKeyword(std::string_view k) {
    // The list acts as a set: adding a keyword only when absent lets disableKeyword remove it with
    // a single erase.
    bool changed = !isKeywordEnabled(k);
    if (changed) keywords_.emplace_back(k);
    touched(changed);
}

void Material::disableKeyword(std::string_view k) {
    auto it = std::find(keywords_.begin(), keywords_.end(), k);
    bool changed = it != keywords_.end();
    if (changed) keywords_.erase(it);
    touched(changed);
}

bool Material::isKeywordEnabled(std::string_view k) const {
    return std::find(keywords_.begin(), keywords_.end(), k) != keywords_.end();
}

// ---- codecs ----------------------------------------------------------------------------------

void FieldCodec<MaterialPtr>::read(MaterialPtr& v, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) throw FieldError("expected a material name or null, got " + jsonKind(j));
    // The world being loaded into takes precedence over the current one.
    World* w = ctx.world() ? ctx.world() : World::current();
    if (!w) throw FieldError("no world to look up material \"" + j.get<std::string>() + "\" in");
    MaterialPtr m = w->rendering().findMaterial(j.get<std::string>());
    if (!m) throw FieldError("no material \"" + j.get<std::string>() + "\"");
    // Assigned after every check has passed, so a failed read throws and leaves v as it was.
    v = std::move(m);
}
// Just the name is written; values set on the material are not saved, and reading back needs a
// material of that name in the library.
void FieldCodec<MaterialPtr>::write(const MaterialPtr& v, Json& out) { out = v ? Json(v->name) : Json(nullptr); }

void FieldCodec<ShaderPtr>::read(ShaderPtr& v, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) throw FieldError("expected a shader name or null, got " + jsonKind(j));
    World* w = ctx.world() ? ctx.world() : World::current();
    if (!w) throw FieldError("no world to look up shader \"" + j.get<std::string>() + "\" in");
    // Asked before findShader, so an unknown name ends in a FieldError here.
    if (!w->rendering().hasShader(j.get<std::string>())) throw FieldError("no shader \"" + j.get<std::string>() + "\"");
    v = w->rendering().findShader(j.get<std::string>());
}
void FieldCodec<ShaderPtr>::write(const ShaderPtr& v, Json& out) { out = v ? Json(v->name()) : Json(nullptr); }

}  // namespace pf
