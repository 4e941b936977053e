/*
 * Keeps shaders, materials, textures, meshes and global shader values by name, tracks the
 * components in play through weak handles, and does the rendering work at the end of a frame.
 * Library files fill the name maps in the order shaders, textures, materials, because materials
 * look up the other two. Components are added to and removed from handle lists, and the list
 * getters go through one filter that drops dead, disabled and inactive ones. At the end of a frame
 * the simulated effects advance first, then visibility is worked out, then the GUI frame is
 * closed.
 */
#include "platform/Rendering.h"

#include "platform/JsonValue.h"
#include "platform/Primitives.h"

#include <algorithm>

#include "platform/Camera.h"
#include "platform/Gui.h"
#include "platform/Input.h"
#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Particles.h"
#include "platform/Trail.h"
#include "platform/World.h"

namespace pf {

// The body runs after the members are built, so registerPrimitives receives an object whose
// libraries already exist.
Rendering::Rendering(World& w) : world_(w), gui_(w) { registerPrimitives(*this); }
Rendering::~Rendering() = default;

// ---- shaders and libraries ------------------------------------------------------------------

ShaderPtr Rendering::registerShader(std::string name, std::vector<ShaderProperty> properties, int queue) {
    if (auto it = shaders_.find(name); it != shaders_.end()) {
        // Keep the same object so materials already made from it see the new declarations.
        for (auto& p : properties) it->second->declare(std::move(p));
        // A repeat registration overwrites the queue even when the caller left that argument at
        // its default.
        it->second->setRenderQueue(queue);
        return it->second;
    }
    // The name is copied into the shader first and moved into the map afterwards; the other order
    // would hand the shader an emptied string.
    auto s = std::make_shared<Shader>(name, std::move(properties), queue);
    shaders_.emplace(std::move(name), s);
    return s;
}

ShaderPtr Rendering::findShader(std::string_view name) const {
    // The maps compare with std::less<>, so a string_view is looked up without building a
    // std::string.
    auto it = shaders_.find(name);
    if (it == shaders_.end()) {
        log::warning("Shader \"" + std::string(name) + "\" not found");
        return nullptr;
    }
    return it->second;
}

// The quiet way to ask: unlike findShader, a miss logs nothing.
bool Rendering::hasShader(std::string_view name) const { return shaders_.find(name) != shaders_.end(); }

// Names come out in the map's sorted order, not in the order of registration.
std::vector<std::string> Rendering::shaderNames() const {
    std::vector<std::string> out;
    for (auto& [n, s] : shaders_) out.push_back(n);
    return out;
}

MaterialPtr Rendering::createMaterial(std::string name, std::string_view shaderName) {
    ShaderPtr s;
    if (auto it = shaders_.find(shaderName); it != shaders_.end())
        s = it->second;
    else
        log::error("Material \"" + name + "\": shader \"" + std::string(shaderName) + "\" not found");
    // create takes the name before it is moved into the key below. With an unknown shader s is
    // null here and the material is still filed.
    auto m = Material::create(std::move(s), name);
    materials_[std::move(name)] = m;
    return m;
}

void Rendering::addMaterial(MaterialPtr m) {
    if (!m) return;
    // The key is a copy of the name as it is now; renaming the material later does not move its
    // entry.
    materials_[m->name] = std::move(m);
}

MaterialPtr Rendering::findMaterial(std::string_view name) const {
    auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : it->second;
}

void Rendering::addTexture(std::string name, TexturePtr t) {
    if (!t) return;
    // Only an empty name is filled in, so a texture that already has its own name can be filed
    // under a different key.
    if (t->name.empty()) t->name = name;
    textures_[std::move(name)] = std::move(t);
}

TexturePtr Rendering::findTexture(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}

void Rendering::addMesh(MeshPtr m) {
    if (!m) return;
    meshes_[m->name] = std::move(m);
}

MeshPtr Rendering::findMesh(std::string_view name) const {
    auto it = meshes_.find(name);
    return it == meshes_.end() ? nullptr : it->second;
}

// ---- library files ---------------------------------------------------------------------------

namespace {

// Accepts three or four numbers. With three, as in [1, 0.5, 0], the loop writes r, g and b, and
// alpha keeps the value a new Color starts with.
Color readColor(const Json& j, const std::string& what) {
    Color c;
    if (!j.is_array() || j.size() < 3 || j.size() > 4)
        throw FieldError(what + ": expected [r, g, b] or [r, g, b, a], got " + jsonKind(j));
    // Indexing from r relies on r, g, b and a being four floats in a row; the size check above
    // keeps the index at 3 or below.
    float* f = &c.r;
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) throw FieldError(what + ": component " + std::to_string(i) + " is not a number");
        f[i] = j[i].get<float>();
    }
    return c;
}

Vec2 readVec2(const Json& j, const std::string& what) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        throw FieldError(what + ": expected [x, y]");
    return {j[0].get<float>(), j[1].get<float>()};
}

Vec4 readVec4(const Json& j, const std::string& what) {
    if (!j.is_array() || j.size() != 4) throw FieldError(what + ": expected [x, y, z, w]");
    Vec4 v;
    for (int i = 0; i < 4; ++i) {
        if (!j[size_t(i)].is_number()) throw FieldError(what + ": component " + std::to_string(i) + " is not a number");
        v[i] = j[size_t(i)].get<float>();
    }
    return v;
}

// The form of the JSON value picks the type: 0.5 is a float, [1, 0, 0] a colour, and an object is
// told apart by its key. A bare array is read as a colour even with four numbers, so a vector has
// to be written as {"vector": [...]}. When an object has several of the keys, texture wins over
// vector and vector over range.
ShaderProperty readProperty(const std::string& name, const Json& j) {
    std::string what = "property \"" + name + "\"";
    if (j.is_number()) return ShaderProperty::makeFloat(name, j.get<float>());
    if (j.is_array()) return ShaderProperty::makeColor(name, readColor(j, what));
    if (j.is_object()) {
        if (j.contains("texture")) {
            if (!j["texture"].is_string()) throw FieldError(what + ": texture must be a name");
            return ShaderProperty::makeTexture(name, j["texture"].get<std::string>());
        }
        if (j.contains("vector")) return ShaderProperty::makeVector(name, readVec4(j["vector"], what));
        if (j.contains("range")) {
            const Json& r = j["range"];
            // The order is value, min, max, so [0.5, 0, 1] starts at 0.5 within 0..1.
            if (!r.is_array() || r.size() != 3 || !r[0].is_number() || !r[1].is_number() || !r[2].is_number())
                throw FieldError(what + ": range must be [value, min, max]");
            return ShaderProperty::makeRange(name, r[0].get<float>(), r[1].get<float>(), r[2].get<float>());
        }
    }
    // Reached by strings, booleans, null, and objects with none of the three keys.
    throw FieldError(what + ": expected a number, a colour, or {texture|vector|range}, got " + jsonKind(j));
}

// The result refers to the string inside the entry and lives only as long as it does; the callers
// here copy it.
const std::string& requireName(const Json& e) {
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string())
        throw FieldError("entry without a \"name\" string");
    return e["name"].get_ref<const std::string&>();
}

// The fallback is for an absent key only. A key that is present with another type throws, so a
// mistyped value is reported instead of being replaced quietly.
int readInt(const Json& e, const char* key, int fallback) {
    if (!e.contains(key)) return fallback;
    if (!e[key].is_number_integer()) throw FieldError(std::string("\"") + key + "\" must be an integer");
    return e[key].get<int>();
}

}  // namespace

// The result counts problems, not just entries: a root that is not an object gives 1, and a
// section that is not a list adds 1 however much it holds.
int Rendering::loadLibrary(const Json& j, std::string_view source) {
    int failed = 0;
    if (!j.is_object()) {
        log::error(std::string(source) + ": expected an object with shaders, textures and materials");
        return 1;
    }
    auto each = [&](const char* section, auto&& fn) {
        // An absent section is not a failure, so a file may hold materials alone.
        if (!j.contains(section)) return;
        const Json& list = j[section];
        if (!list.is_array()) {
            log::error(std::string(source) + ": \"" + section + "\" must be a list");
            ++failed;
            return;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            // The try sits inside the loop so that a bad entry costs only itself. With three
            // entries and the second one throwing, the first and third are still processed and the
            // count goes up by 1. The logged index starts at 0.
            try {
                fn(list[i]);
            } catch (const std::exception& e) {
                log::error(std::string(source) + ": " + section + " entry " + std::to_string(i) + ": " + e.what());
                ++failed;
            }
        }
    };
    each("shaders", [&](const Json& e) {
        std::string name = requireName(e);
        std::vector<ShaderProperty> props;
        if (e.contains("properties")) {
            if (!e["properties"].is_object()) throw FieldError("shader \"" + name + "\": properties must be an object");
            // The properties are parsed before registerShader is called, so a bad one throws while
            // the registry is still untouched.
            for (auto& [k, v] : e["properties"].items()) props.push_back(readProperty(k, v));
        }
        int queue = readInt(e, "queue", renderQueue::Geometry);
        ShaderPtr s = registerShader(name, std::move(props), queue);
        // Without a "lod" key the shader keeps the value it has, which matters when the entry
        // declares an existing shader again.
        s->lod = readInt(e, "lod", s->lod);
    });
    each("textures", [&](const Json& e) {
        std::string name = requireName(e);
        // A missing size means 1 x 1, enough for a texture of one flat colour.
        int w = readInt(e, "width", 1), h = readInt(e, "height", 1);
        // Checked before the texture is made, so a mistyped size cannot ask for a huge allocation.
        if (w <= 0 || h <= 0 || w > 8192 || h > 8192)
            throw FieldError("texture \"" + name + "\": size must be 1..8192");
        auto t = std::make_shared<Texture2D>(w, h);
        t->name = name;
        if (e.contains("color")) t->fill(readColor(e["color"], "texture \"" + name + "\" color"));
        if (e.contains("wrap")) {
            // A value that is not a string becomes nullopt, so a wrong type and an unknown name
            // end in the same error.
            auto mode = e["wrap"].is_string() ? enumFromName<TextureWrapMode>(e["wrap"].get<std::string>()) : std::nullopt;
            if (!mode) throw FieldError("texture \"" + name + "\": wrap must be \"Repeat\" or \"Clamp\"");
            t->wrapMode = *mode;
        }
        t->apply();
        // Added last: an entry that threw above has put nothing in the library.
        addTexture(name, t);
    });
    each("materials", [&](const Json& e) {
        std::string name = requireName(e);
        if (!e.contains("shader") || !e["shader"].is_string())
            throw FieldError("material \"" + name + "\": needs a \"shader\" name");
        std::string shaderName = e["shader"].get<std::string>();
        // Stricter than createMaterial, which makes a material without a shader. The lookup on the
        // next line is dereferenced unchecked and depends on this test.
        if (!hasShader(shaderName)) throw FieldError("material \"" + name + "\": no shader \"" + shaderName + "\"");
        auto m = Material::create(shaders_.find(shaderName)->second, name);
        // Setting the queue only when the key is present leaves the material's own default alone;
        // the -1 is never returned here.
        if (e.contains("queue")) m->setRenderQueue(readInt(e, "queue", -1));
        if (e.contains("values")) {
            if (!e["values"].is_object()) throw FieldError("material \"" + name + "\": values must be an object");
            for (auto& [k, v] : e["values"].items()) {
                // Values use the same forms as shader properties, and the parsed type picks the
                // setter. For a range only the value is kept: [0.5, 0, 1] sets 0.5 and the limits
                // are dropped.
                ShaderProperty p = readProperty(k, v);
                switch (p.type) {
                    case ShaderPropertyType::Float:
                    case ShaderPropertyType::Range: m->setFloat(k, p.floatValue); break;
                    case ShaderPropertyType::Color: m->setColor(k, p.colorValue); break;
                    case ShaderPropertyType::Vector: m->setVector(k, p.vectorValue); break;
                    case ShaderPropertyType::Texture: {
                        // The textures section has already run, so a material can name a texture
                        // from the same file as well as one added earlier.
                        TexturePtr t = findTexture(p.textureName);
                        if (!t)
                            throw FieldError("material \"" + name + "\": " + k + ": no texture \"" + p.textureName + "\"");
                        m->setTexture(k, t);
                        break;
                    }
                }
            }
        }
        for (const char* key : {"offsets", "scales"}) {
            if (!e.contains(key)) continue;
            if (!e[key].is_object()) throw FieldError("material \"" + name + "\": " + key + " must be an object");
            for (auto& [k, v] : e[key].items()) {
                Vec2 xy = readVec2(v, "material \"" + name + "\" " + key + " " + k);
                // The first letter is enough to tell the two keys apart, as the loop only goes
                // over "offsets" and "scales". Another key in that list would need a real
                // comparison.
                if (key[0] == 'o')
                    m->setTextureOffset(k, xy);
                else
                    m->setTextureScale(k, xy);
            }
        }
        // The material is filed only once it is complete; a bad value, offset or scale above
        // leaves any earlier material of that name in place.
        addMaterial(m);
    });
    return failed;
}

// ---- globals ---------------------------------------------------------------------------------

void Rendering::setGlobalFloat(std::string_view n, float v) { globalFloats_[std::string(n)] = v; }
// Each kind of value has its own map, so one name can hold a float and a colour at once, and
// setting one leaves the other.
void Rendering::setGlobalColor(std::string_view n, const Color& c) { globalColors_[std::string(n)] = c; }
void Rendering::setGlobalVector(std::string_view n, const Vec4& v) { globalVectors_[std::string(n)] = v; }
void Rendering::setGlobalTexture(std::string_view n, TexturePtr t) { globalTextures_[std::string(n)] = std::move(t); }

float Rendering::globalFloat(std::string_view n) const {
    auto it = globalFloats_.find(n);
    return it == globalFloats_.end() ? 0.f : it->second;
}
Color Rendering::globalColor(std::string_view n) const {
    auto it = globalColors_.find(n);
    return it == globalColors_.end() ? Color::clear() : it->second;
}
Vec4 Rendering::globalVector(std::string_view n) const {
    auto it = globalVectors_.find(n);
    if (it != globalVectors_.end()) return it->second;
    // A colour can be read as a vector: after setGlobalColor("_Tint", c), globalVector("_Tint")
    // gives c as four numbers unless a vector of that name was set. It does not work the other
    // way, as globalColor looks only at colours.
    if (auto c = globalColors_.find(n); c != globalColors_.end()) return c->second.vec4();
    return Vec4(0);
}
TexturePtr Rendering::globalTexture(std::string_view n) const {
    auto it = globalTextures_.find(n);
    return it == globalTextures_.end() ? nullptr : it->second;
}
// Tests for an entry, not its value, so a name set to 0 or to a null texture still counts as set.
bool Rendering::hasGlobal(std::string_view n) const {
    return globalFloats_.count(n) || globalColors_.count(n) || globalVectors_.count(n) || globalTextures_.count(n);
}

// ---- settings --------------------------------------------------------------------------------

const std::vector<std::string>& Rendering::qualityNames() {
    static const std::vector<std::string> names = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    return names;
}

// The limit 5 is the last index of the six names in qualityNames, so the two must change together.
// Raising the level at 5 leaves it at 5.
void Rendering::setQualityLevel(int level) { quality_ = std::clamp(level, 0, 5); }

int Rendering::screenWidth() const { return world_.input().screenWidth(); }
int Rendering::screenHeight() const { return world_.input().screenHeight(); }

void Rendering::setScreenSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        log::error("Rendering: screen size " + std::to_string(width) + " x " + std::to_string(height) +
                   " is not positive; kept " + std::to_string(screenWidth()) + " x " + std::to_string(screenHeight()));
        return;
    }
    world_.input().setScreenSize(width, height);
}

// ---- registries ------------------------------------------------------------------------------

namespace {
// Compares live targets, so a dead handle never matches. New entries go to the end, which keeps
// the lists in the order of registration.
void addUnique(std::vector<Ref<Component>>& list, Component& c) {
    for (auto& r : list)
        if (r.get() == &c) return;
    list.emplace_back(&c);
}
void removeFrom(std::vector<Ref<Component>>& list, Component& c) {
    // Dead handles are swept out along with the one asked for.
    std::erase_if(list, [&](const Ref<Component>& r) { return !r || r.get() == &c; });
}
bool inPlay(const Component* c) {
    return c && !c->destroyRequested() && c->enabled() && c->gameObject().activeInHierarchy();
}
}  // namespace

// Turns handles into typed raw pointers, keeping the list's order. Components out of play are
// skipped but stay registered. The pointers do not notice a later destroy, so use them at once
// rather than storing them.
template <class T>
std::vector<T*> Rendering::live(const std::vector<Ref<Component>>& list) {
    std::vector<T*> out;
    out.reserve(list.size());
    for (auto& r : list)
        if (Component* c = r.get(); inPlay(c))
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
}

void Rendering::add(Camera& c) { addUnique(cameras_, c); }
void Rendering::remove(Camera& c) { removeFrom(cameras_, c); }
void Rendering::add(Renderer& r) { addUnique(renderers_, r); }
void Rendering::remove(Renderer& r) { removeFrom(renderers_, r); }
void Rendering::add(Light& l) { addUnique(lights_, l); }
void Rendering::remove(Light& l) { removeFrom(lights_, l); }
void Rendering::add(Projector& p) { addUnique(projectors_, p); }
void Rendering::remove(Projector& p) { removeFrom(projectors_, p); }
void Rendering::add(GuiElement& g) { addUnique(guiElements_, g); }
void Rendering::remove(GuiElement& g) { removeFrom(guiElements_, g); }
// Three unrelated component types share this list; advanceSimulated tells them apart by
// dynamic_cast.
void Rendering::addSimulated(Component& c) { addUnique(simulated_, c); }
void Rendering::removeSimulated(Component& c) { removeFrom(simulated_, c); }

std::vector<Camera*> Rendering::cameras() const {
    auto out = live<Camera>(cameras_);
    // The sort must be stable, or cameras of equal depth could swap places between calls.
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

Camera* Rendering::mainCamera() const {
    // Cameras come sorted, so with several tagged ones the lowest depth wins.
    for (Camera* c : cameras())
        if (c->gameObject().compareTag("MainCamera")) return c;
    return nullptr;
}

std::vector<Renderer*> Rendering::renderers() const { return live<Renderer>(renderers_); }
std::vector<Light*> Rendering::lights() const { return live<Light>(lights_); }
std::vector<Projector*> Rendering::projectors() const { return live<Projector>(projectors_); }
std::vector<GuiElement*> Rendering::guiElements() const { return live<GuiElement>(guiElements_); }

GuiElement* Rendering::guiElementAt(const Vec2& p) const {
    GuiElement* best = nullptr;
    float bestZ = 0;
    for (GuiElement* g : guiElements()) {
        if (!g->hitTest(p)) continue;
        float z = g->transform().position().z;
        // Testing best first lets a hit with negative z count. The strict comparison keeps the
        // earlier element on a tie: with z of -2, 3 and 3 the second is returned.
        if (!best || z > bestZ) {
            best = g;
            bestZ = z;
        }
    }
    return best;
}

// ---- the frame -------------------------------------------------------------------------------

void Rendering::advanceSimulated() {
    float dt = float(world_.time.deltaTime);
    double now = world_.time.time;
    // Copy first: a simulation step may destroy objects (autodestruct) or enable others.
    std::vector<Ref<Component>> list = simulated_;
    for (auto& r : list) {
        Component* c = r.get();
        // Checked per step, since an earlier step in this loop may have destroyed or disabled this
        // component.
        if (!inPlay(c)) continue;
        if (auto* ps = dynamic_cast<ParticleSystem*>(c))
            ps->simulate(dt);
        else if (auto* pe = dynamic_cast<ParticleEmitter*>(c))
            pe->simulate(dt);
        else if (auto* tr = dynamic_cast<TrailRenderer*>(c))
            tr->advance(now);
    }
    // Waits until the loop is over; components that are merely disabled keep their place.
    std::erase_if(simulated_, [](const Ref<Component>& r) { return !r; });
}

void Rendering::updateVisibility() {
    std::vector<Camera*> cams = cameras();
    std::erase_if(renderers_, [](const Ref<Component>& r) { return !r; });
    // Copy: the visibility messages may enable or disable renderers.
    std::vector<Ref<Component>> list = renderers_;
    for (auto& ref : list) {
        // The cast needs no check because only add(Renderer&) puts entries in this list.
        auto* r = static_cast<Renderer*>(ref.get());
        if (!r) continue;
        bool visible = false;
        // A listed renderer that is out of play counts as not visible, so it still gets
        // OnBecameInvisible if it was visible before.
        if (inPlay(r)) {
            if (visibilityHook) {
                visible = visibilityHook(*r);
            } else {
                Bounds b = r->bounds();
                // The mask keeps the shift within 0..31: layer 8 gives bit 256, and layer 33 wraps
                // to layer 1, bit 2.
                uint32_t bit = 1u << (uint32_t(r->gameObject().layer()) & 31u);
                for (Camera* c : cams)
                    if ((c->cullingMask & bit) && c->seesBounds(b.center, b.extents)) {
                        visible = true;
                        break;
                    }
            }
        }
        if (visible != r->visible_) {
            // Stored before the message goes out, so a handler that looks at the flag sees the new
            // state. Messages are sent on a change only, not each frame.
            r->visible_ = visible;
            r->gameObject().sendMessage(visible ? "OnBecameVisible" : "OnBecameInvisible");
        }
    }
}

void Rendering::endFrame() {
    advanceSimulated();
    updateVisibility();
    gui_.endFrame();
    // Counted last, so code run by the steps above still reads the number of frames finished
    // before this one.
    ++frames_;
}

}  // namespace pf
