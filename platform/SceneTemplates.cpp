// Templates: registration, prototypes built once, and instances cloned from them.
#include <algorithm>
#include <set>

#include "platform/Log.h"
#include "platform/JsonValue.h"
#include "platform/Object.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "platform/detail/ScenesDetail.h"

namespace pf {

namespace fs = std::filesystem;

// ---- templates ------------------------------------------------------------------------

bool Scenes::registerTemplate(std::string name, const Json& root, std::string sourceName) {
    // Tested before the copy, as in addLevelJson. A string is then parsed as template text.
    if (!jsonWithinDepth(root)) {
        log::error(sourceName + ": lists and objects nested deeper than " + std::to_string(kMaxJsonDepth) +
                   " levels; the template is not registered");
        return false;
    }
    Json doc = root;
    if (doc.is_string()) {
        std::string err;
        Json parsed;
        if (!parseSceneText(doc.get<std::string>(), sourceName, name, parsed, err)) {
            log::error(err);
            return false;
        }
        doc = std::move(parsed);
    }
    if (name.empty()) {
        log::error(sourceName + ": a template needs a name");
        return false;
    }
    if (!doc.is_object()) {
        log::error(sourceName + ": a template is one object {\"name\": ..., \"components\": [...]}, got " +
                   jsonKind(doc));
        return false;
    }
    templates_.erase(name);
    // Other templates may include this one, so the cached prototypes and compiled forms of all
    // remaining templates are dropped and built again when next needed.
    forgetPrototypes();
    auto t = std::make_shared<Template>();
    t->name = name;
    t->file = std::move(sourceName);
    t->root = std::move(doc);
    // The source points into t->root, so it is set after the document has moved in. The Template
    // lives on the heap, so the pointer holds when the map changes.
    t->source = TemplateSource{t->name, t->file, &t->root};
    templates_[std::move(name)] = std::move(t);
    return true;
}

// Registers each .json file below the folder under its file name without extension. Bad files are
// logged and skipped; the result counts those registered.
int Scenes::registerTemplateFolder(const fs::path& folder) {
    fs::path dir = resolvePath(folder);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        log::error("Template folder " + folder.generic_string() + " not found (" + dir.string() + ")");
        return 0;
    }
    std::vector<fs::path> files;
    // An error ends the walk without an exception; files found up to then are still registered.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json") files.push_back(it->path());
    if (ec) log::error("Template folder " + folder.generic_string() + ": " + ec.message());
    // Directory order is unspecified. Sorting by relative path settles which duplicate wins: of
    // "a/Crate.json" and "b/Crate.json", the one in "a" is used.
    std::sort(files.begin(), files.end(), [&](const fs::path& a, const fs::path& b) {
        return a.lexically_relative(dir).generic_string() < b.lexically_relative(dir).generic_string();
    });
    int count = 0;
    std::set<std::string> seen;
    for (auto& f : files) {
        std::string source = (folder / f.lexically_relative(dir)).generic_string();
        std::string name = f.stem().string();
        // The name is taken before the file is read, so a broken first file doesn't let a later
        // one of the same name step in.
        if (!seen.insert(name).second) {
            log::error(source + ": another template in " + folder.generic_string() + " is already named \"" + name +
                       "\"; this one is skipped");
            continue;
        }
        Json doc;
        std::string err;
        if (!readSceneFile(f, source, name, doc, err)) {
            log::error(err);
            continue;
        }
        if (registerTemplate(name, doc, source)) ++count;
    }
    return count;
}

const Scenes::Template* Scenes::findTemplate(std::string_view name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : it->second.get();
}

bool Scenes::hasTemplate(std::string_view name) const { return findTemplate(name) != nullptr; }

std::vector<std::string> Scenes::templateNames() const {
    std::vector<std::string> out;
    for (auto& [n, t] : templates_) out.push_back(n);
    return out;
}

void Scenes::unregisterTemplate(std::string_view name) {
    auto it = templates_.find(name);
    if (it == templates_.end()) return;
    templates_.erase(it);
    forgetPrototypes();
}

// Resets everything cached per template, including failures: one that failed for lack of another
// template gets a new try once that is registered.
void Scenes::forgetPrototypes() {
    for (auto& [n, t] : templates_) {
        if (GameObject* p = t->prototype.get()) world_.destroy(p);
        t->prototype = nullptr;
        t->prototypeFailed = false;
        t->compiled.reset();
        t->buildEachTime = false;
    }
}

// Makes the inactive parent of all prototypes on first use, and again if it was destroyed. It is
// marked to outlive level loads because the prototypes are cached across them.
GameObject* Scenes::templatesHolder() {
    if (GameObject* h = holder_.get()) return h;
    GameObject* h = world_.createObject(detail::kTemplateHolderName);
    h->setActive(false);
    h->dontDestroyOnLoad();
    holder_ = h;
    return h;
}

GameObject* Scenes::templatePrototype(const TemplateRef& ref) {
    auto it = templates_.find(ref.name);
    if (it == templates_.end()) return nullptr;
    Template& t = *it->second;
    if (GameObject* p = t.prototype.get()) return p;
    if (t.prototypeFailed) return nullptr;
    GameObject* p = build(t, nullptr, nullptr, nullptr, true);
    // Remembering the failure keeps repeated calls from building the broken template and logging
    // its errors again, until forgetPrototypes clears it.
    t.prototypeFailed = p == nullptr;
    return p;
}

GameObject* Scenes::build(Template& t, const Vec3* position, const Quat* rotation, GameObject* parent,
                          bool prototype) {
    // Fetched before the builder exists, so holder_ is already set when it is excluded from lookup
    // below.
    GameObject* holder = prototype ? templatesHolder() : nullptr;
    Ref<GameObject> made;
    {
        SceneBuilder b(world_, hooksFor(*this));
        b.excludeFromLookup({holder_});
        GameObject* r = b.buildTemplate(t.source, prototype ? t.name : t.name + "(Clone)");
        if (!b.finish() || !r) {
            detail::logBuildErrors(b, "Cannot instantiate \"" + t.name + "\": the template has errors");
            return nullptr;
        }
        if (prototype) {
            // Read before reparenting, because the flag belongs to root objects and this one stops
            // being a root on the next line.
            bool keep = r->keptAcrossLoads();
            r->transform().setParent(&holder->transform(), false);
            t.prototype = r;
            t.compiled = std::make_unique<detail::CompiledTemplate>(*r, b.fieldsRead, keep);
        } else {
            // Parent first, then pose, so the requested position and rotation are applied under
            // the final parent.
            if (parent) r->transform().setParent(&parent->transform(), false);
            if (position) r->transform().setPosition(*position);
            if (rotation) r->transform().setRotation(*rotation);
        }
        made = r;
        // Both kinds are committed, or the builder would destroy them, but only an instance is
        // woken; a prototype just serves as the model for clones.
        std::vector<GameObject*> all = b.commit();
        if (!prototype) world_.awakeLoaded(all);
    }
    // Null when the instance was destroyed by its own awake code.
    return made.get();
}

GameObject* Scenes::placeClone(Template& t, const Vec3* position, const Quat* rotation, GameObject* parent,
                              bool& cloned) {
    // Tells two null results apart: false means no clone was made and the caller should build
    // instead; true with null means the clone is already gone.
    cloned = false;
    if (!t.compiled || !t.compiled->valid()) return nullptr;
    std::vector<GameObject*> made;
    // Holds back awake and enable while the clone is made and placed. Both ways out below must
    // call endLoading().
    world_.beginLoading();
    if (!t.compiled->clone(world_, t.name + "(Clone)", made)) {
        world_.endLoading();
        // Later instances go straight to a full build instead of repeating a clone that fails;
        // forgetPrototypes lifts this.
        t.buildEachTime = true;
        return nullptr;
    }
    cloned = true;
    GameObject* r = made.front();
    if (parent) r->transform().setParent(&parent->transform(), false);
    if (position) r->transform().setPosition(*position);
    if (rotation) r->transform().setRotation(*rotation);
    world_.endLoading();
    Ref<GameObject> root = r;
    world_.awakeLoaded(made);
    return root.get();  // none when it destroyed itself while waking
}

// Prefers cloning and falls back to building from the document. The first "Crate" builds the
// prototype and clones it; the second only clones.
GameObject* Scenes::instantiateImpl(std::string_view templateName, const Vec3* position, const Quat* rotation,
                                    GameObject* parent) {
    auto it = templates_.find(templateName);
    if (it == templates_.end()) {
        log::error("Cannot instantiate \"" + std::string(templateName) + "\": no template of that name");
        return nullptr;
    }
    Template& t = *it->second;
    if (!t.buildEachTime) {
        // The first instance builds the prototype; a broken file is reported there.
        if (!t.prototype.get() && !build(t, nullptr, nullptr, nullptr, true)) return nullptr;
        bool cloned = false;
        GameObject* r = placeClone(t, position, rotation, parent, cloned);
        // Returned even when null: falling through would make a second instance after the first
        // destroyed itself.
        if (cloned) return r;
    }
    return build(t, position, rotation, parent, false);
}

GameObject* Scenes::instantiate(const TemplateRef& t) { return instantiateImpl(t.name, nullptr, nullptr, nullptr); }
GameObject* Scenes::instantiate(const TemplateRef& t, const Vec3& position, const Quat& rotation, GameObject* parent) {
    return instantiateImpl(t.name, &position, &rotation, parent);
}

GameObject* Scenes::instantiate(GameObject* original) {
    if (!original) {
        log::error("Cannot instantiate: the object to copy is none");
        return nullptr;
    }
    // The copy takes the original's pose but becomes a root, even if the original has a parent.
    return instantiate(original, original->transform().position(), original->transform().rotation(), nullptr);
}

GameObject* Scenes::instantiate(GameObject* original, const Vec3& position, const Quat& rotation, GameObject* parent) {
    if (!original) {
        log::error("Cannot instantiate: the object to copy is none");
        return nullptr;
    }
    // The copy goes through the object schema, so it carries what saveObject writes: pose,
    // registered components with described fields, and children. Other state isn't copied.
    Json j = saveObject(*original);
    j.erase("keepAcrossLoads");
    std::string path = original->transform().path();
    Ref<GameObject> made;
    {
        SceneBuilder b(world_, hooksFor(*this));
        b.excludeFromLookup({holder_});
        // Passing the original's path makes inner references point into the copy:
        // "Level/Hero/Camera" finds the copy's own Camera when "Level/Hero" is copied.
        GameObject* r = b.buildObject(j, "copy of " + path, path, original->name + "(Clone)");
        if (!b.finish() || !r) {
            detail::logBuildErrors(b, "Cannot instantiate a copy of " + path);
            return nullptr;
        }
        if (parent) r->transform().setParent(&parent->transform(), false);
        r->transform().setPosition(position);
        r->transform().setRotation(rotation);
        made = r;
        world_.awakeLoaded(b.commit());
    }
    return made.get();
}

// ---- template fields ------------------------------------------------------------------

void FieldCodec<TemplateRef>::read(TemplateRef& v, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
        v = TemplateRef();
        return;
    }
    if (!j.is_string()) throw FieldError("expected a template name, got " + jsonKind(j));
    std::string n = j.get<std::string>();
    // An empty name is accepted as no template. Existence is checked only while a scene file is
    // built; other contexts take the name as given. A throw leaves v unchanged.
    if (!n.empty())
        if (auto* s = dynamic_cast<SceneReadContext*>(&ctx); s && !s->hasTemplate(n))
            throw FieldError("no template named \"" + n + "\"");
    v = TemplateRef(std::move(n));
}

// An empty reference is written as null, which read() turns back into an empty one.
void FieldCodec<TemplateRef>::write(const TemplateRef& v, Json& out) { out = v.name.empty() ? Json() : Json(v.name); }

}  // namespace pf
