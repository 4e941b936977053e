#include "platform/Scenes.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/Layers.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Object.h"
#include "platform/SceneFile.h"
#include "platform/World.h"

namespace pf {

namespace fs = std::filesystem;

struct Scenes::Template {
    std::string name;
    std::string file;
    Json root;
    TemplateSource source;  // points at the fields above
    Ref<GameObject> prototype;
    bool prototypeFailed = false;
};

const std::string& LevelLoad::levelName() const {
    static const std::string none;
    return s_ ? s_->level : none;
}

namespace {
constexpr const char* kHolderName = "_Templates";

void logErrors(const SceneBuilder& b, const std::string& summary) {
    for (auto& e : b.errors()) log::error(e);
    log::error(summary);
}

// Relative, inside the content root: no "..", not absolute, not empty.
bool safeRelative(const std::string& p) {
    if (p.empty() || p.find('\\') != std::string::npos || p.find('\0') != std::string::npos) return false;
    fs::path path(p);
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
    for (auto& part : path)
        if (part == "..") return false;
    return true;
}
}  // namespace

Scenes::Scenes(World& w) : world_(w), root_(defaultContentRoot()) {}

Scenes::~Scenes() = default;

// ---- content root ---------------------------------------------------------------------

fs::path Scenes::defaultContentRoot() {
    if (const char* c = std::getenv("WP_CONTENT_DIR"); c && *c) return fs::path(c);
    if (const char* s = std::getenv("WP_SOURCE_DIR"); s && *s) return fs::path(s) / "game";
    return fs::path("game");
}

void Scenes::setContentRoot(fs::path root) { root_ = std::move(root); }

fs::path Scenes::resolvePath(const fs::path& p) const { return p.is_absolute() ? p : root_ / p; }

// ---- building now -----------------------------------------------------------------------

SceneBuilderHooks Scenes::hooksFor(Scenes& s) {
    SceneBuilder::Hooks h;
    h.findTemplate = [&s](std::string_view n) -> const TemplateSource* {
        const Template* t = s.findTemplate(n);
        return t ? &t->source : nullptr;
    };
    h.layerByName = [&s](std::string_view n) { return s.layerIndex(n); };
    return h;
}

LoadResult Scenes::loadScene(const Json& doc, std::string_view sourceName) {
    if (doc.is_string()) return loadSceneText(doc.get<std::string>(), sourceName);
    LoadResult r;
    std::vector<Ref<GameObject>> made;
    {
        SceneBuilder b(world_, hooksFor(*this));
        b.excludeFromLookup({holder_});
        b.buildScene(doc, sourceName);
        if (!b.finish()) {
            r.error = b.errorText();
            logErrors(b, std::string(sourceName) + ": not loaded (" + std::to_string(b.errors().size()) +
                             (b.errors().size() == 1 ? " error)" : " errors)"));
            return r;
        }
        for (GameObject* o : b.roots()) made.emplace_back(o);
        world_.awakeLoaded(b.commit());
    }
    r.ok = true;
    for (auto& m : made)
        if (GameObject* o = m.get()) r.roots.push_back(o);
    return r;
}

LoadResult Scenes::loadSceneText(std::string_view text, std::string_view sourceName) {
    Json doc;
    std::string err;
    if (!parseJson(text, sourceName, doc, err)) {
        log::error(err);
        return {false, err, {}};
    }
    return loadScene(doc, sourceName);
}

LoadResult Scenes::loadSceneFile(const fs::path& file) {
    Json doc;
    std::string err;
    std::string source = file.generic_string();
    if (!readJsonFile(resolvePath(file), source, doc, err)) {
        log::error(err);
        return {false, err, {}};
    }
    return loadScene(doc, source);
}

// ---- templates ------------------------------------------------------------------------

bool Scenes::registerTemplate(std::string name, const Json& root, std::string sourceName) {
    Json doc = root;
    if (doc.is_string()) {
        std::string err;
        Json parsed;
        if (!parseJson(doc.get<std::string>(), sourceName, parsed, err)) {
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
    unregisterTemplate(name);
    auto t = std::make_shared<Template>();
    t->name = name;
    t->file = std::move(sourceName);
    t->root = std::move(doc);
    t->source = TemplateSource{t->name, t->file, &t->root};
    templates_[std::move(name)] = std::move(t);
    return true;
}

int Scenes::registerTemplateFolder(const fs::path& folder) {
    fs::path dir = resolvePath(folder);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        log::error("Template folder " + folder.generic_string() + " not found (" + dir.string() + ")");
        return 0;
    }
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json") files.push_back(it->path());
    if (ec) log::error("Template folder " + folder.generic_string() + ": " + ec.message());
    std::sort(files.begin(), files.end(), [&](const fs::path& a, const fs::path& b) {
        return a.lexically_relative(dir).generic_string() < b.lexically_relative(dir).generic_string();
    });
    int count = 0;
    std::set<std::string> seen;
    for (auto& f : files) {
        std::string source = (folder / f.lexically_relative(dir)).generic_string();
        std::string name = f.stem().string();
        if (!seen.insert(name).second) {
            log::error(source + ": another template in " + folder.generic_string() + " is already named \"" + name +
                       "\"; this one is skipped");
            continue;
        }
        Json doc;
        std::string err;
        if (!readJsonFile(f, source, doc, err)) {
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
    if (GameObject* p = it->second->prototype.get()) world_.destroy(p);
    templates_.erase(it);
}

GameObject* Scenes::templatesHolder() {
    if (GameObject* h = holder_.get()) return h;
    GameObject* h = world_.createObject(kHolderName);
    h->setActive(false);
    h->dontDestroyOnLoad();
    holder_ = h;
    return h;
}

GameObject* Scenes::templatePrototype(const TemplateRef& ref) {
    std::string_view name = ref.name;
    auto it = templates_.find(name);
    if (it == templates_.end()) return nullptr;
    Template& t = *it->second;
    if (GameObject* p = t.prototype.get()) return p;
    if (t.prototypeFailed) return nullptr;
    GameObject* p = instantiateImpl(name, nullptr, nullptr, nullptr, true);
    t.prototype = p;
    t.prototypeFailed = p == nullptr;
    return p;
}

GameObject* Scenes::instantiateImpl(std::string_view templateName, const Vec3* position, const Quat* rotation,
                                    GameObject* parent, bool prototype) {
    const Template* t = findTemplate(templateName);
    if (!t) {
        log::error("Cannot instantiate \"" + std::string(templateName) + "\": no template of that name");
        return nullptr;
    }
    GameObject* holder = prototype ? templatesHolder() : nullptr;
    Ref<GameObject> made;
    {
        SceneBuilder b(world_, hooksFor(*this));
        b.excludeFromLookup({holder_});
        GameObject* r = b.buildTemplate(t->source, prototype ? t->name : t->name + "(Clone)");
        if (!b.finish() || !r) {
            logErrors(b, "Cannot instantiate \"" + t->name + "\": the template has errors");
            return nullptr;
        }
        if (prototype) {
            r->transform().setParent(&holder->transform(), false);
        } else {
            if (parent) r->transform().setParent(&parent->transform(), false);
            if (position) r->transform().setPosition(*position);
            if (rotation) r->transform().setRotation(*rotation);
        }
        made = r;
        std::vector<GameObject*> all = b.commit();
        if (!prototype) world_.awakeLoaded(all);
    }
    return made.get();
}

GameObject* Scenes::instantiate(const TemplateRef& t) { return instantiateImpl(t.name, nullptr, nullptr, nullptr, false); }
GameObject* Scenes::instantiate(const TemplateRef& t, const Vec3& position, const Quat& rotation, GameObject* parent) {
    return instantiateImpl(t.name, &position, &rotation, parent, false);
}

GameObject* Scenes::instantiate(GameObject* original) {
    if (!original) {
        log::error("Cannot instantiate: the object to copy is none");
        return nullptr;
    }
    return instantiate(original, original->transform().position(), original->transform().rotation(), nullptr);
}

GameObject* Scenes::instantiate(GameObject* original, const Vec3& position, const Quat& rotation, GameObject* parent) {
    if (!original) {
        log::error("Cannot instantiate: the object to copy is none");
        return nullptr;
    }
    Json j = saveObject(*original);
    j.erase("keepAcrossLoads");
    std::string path = original->transform().path();
    Ref<GameObject> made;
    {
        SceneBuilder b(world_, hooksFor(*this));
        b.excludeFromLookup({holder_});
        GameObject* r = b.buildObject(j, "copy of " + path, path, original->name + "(Clone)");
        if (!b.finish() || !r) {
            logErrors(b, "Cannot instantiate a copy of " + path);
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

// ---- saving ---------------------------------------------------------------------------

Json Scenes::save(const GameObject* o) const { return o ? saveObject(*o) : Json(); }

Json Scenes::saveWorld() const {
    Json objects = Json::array();
    for (GameObject* o : world_.roots()) {
        if (o == holder_.get() || o->destroyRequested()) continue;
        if (o->name == "_RoutineHost" && o->keptAcrossLoads()) continue;
        objects.push_back(saveObject(*o));
    }
    Json doc = Json::object();
    if (!loadedName_.empty()) doc["name"] = loadedName_;
    doc["objects"] = std::move(objects);
    return doc;
}

// ---- level registry -------------------------------------------------------------------

bool Scenes::loadRegistry(const fs::path& file) {
    registryTried_ = true;
    std::string source = file.generic_string();
    Json doc;
    std::string err;
    if (!readJsonFile(resolvePath(file), source, doc, err)) {
        log::error(err);
        return false;
    }
    const Json* list = &doc;
    const Json* layers = nullptr;
    std::vector<std::string> errors;
    if (doc.is_object()) {
        for (auto& [k, v] : doc.items())
            if (k != "levels" && k != "layers") errors.push_back(source + ": unknown key \"" + k + "\" (keys: levels, layers)");
        auto l = doc.find("levels");
        if (l == doc.end()) {
            errors.push_back(source + ": missing key \"levels\"");
            list = nullptr;
        } else {
            list = &*l;
        }
        if (auto ly = doc.find("layers"); ly != doc.end()) layers = &*ly;
    }
    std::vector<LevelEntry> entries;
    if (list && !list->is_array()) {
        errors.push_back(source + ": expected a list of levels {\"name\", \"file\"}, got " + jsonKind(*list));
    } else if (list) {
        std::set<std::string> names;
        for (size_t i = 0; i < list->size(); ++i) {
            const Json& e = (*list)[i];
            std::string where = source + ": level " + std::to_string(i) + ": ";
            if (!e.is_object()) {
                errors.push_back(where + "expected {\"name\", \"file\"}, got " + jsonKind(e));
                continue;
            }
            bool good = true;
            for (auto& [k, v] : e.items())
                if (k != "name" && k != "file") {
                    errors.push_back(where + "unknown key \"" + k + "\"");
                    good = false;
                }
            auto n = e.find("name");
            auto f = e.find("file");
            if (n == e.end() || !n->is_string() || n->get<std::string>().empty()) {
                errors.push_back(where + "key \"name\": expected a level name");
                continue;
            }
            if (f == e.end() || !f->is_string() || !safeRelative(f->get<std::string>())) {
                errors.push_back(where + "key \"file\": expected a path inside the content folder");
                continue;
            }
            if (!names.insert(n->get<std::string>()).second) {
                errors.push_back(where + "another level is already named \"" + n->get<std::string>() + "\"");
                continue;
            }
            if (good) entries.push_back({n->get<std::string>(), f->get<std::string>()});
        }
    }
    std::vector<std::pair<int, std::string>> layerNames;
    if (layers) {
        if (!layers->is_object()) {
            errors.push_back(source + ": key \"layers\": expected {\"name\": number}, got " + jsonKind(*layers));
        } else {
            for (auto& [k, v] : layers->items()) {
                if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 31 || k.empty())
                    errors.push_back(source + ": layer \"" + k + "\": expected a number 0..31");
                else
                    layerNames.emplace_back(int(v.get<int64_t>()), k);
            }
        }
    }
    if (!errors.empty()) {
        for (auto& e : errors) log::error(e);
        log::error(source + ": level registry not loaded");
        return false;
    }
    levels_ = std::move(entries);
    levelDocs_.assign(levels_.size(), nullptr);
    for (auto& [i, n] : layerNames) setLayerName(i, n);
    return true;
}

void Scenes::ensureRegistry() const {
    if (registryTried_ || !levels_.empty()) return;
    registryTried_ = true;
    std::error_code ec;
    if (fs::is_regular_file(resolvePath("levels/levels.json"), ec))
        const_cast<Scenes*>(this)->loadRegistry("levels/levels.json");
}

void Scenes::addLevel(std::string name, std::string file) {
    registryTried_ = true;
    if (name.empty() || !safeRelative(file)) {
        log::error("Level \"" + name + "\": the name must not be empty and \"" + file +
                   "\" must be a path inside the content folder");
        return;
    }
    for (size_t i = 0; i < levels_.size(); ++i)
        if (levels_[i].name == name) {
            levels_[i].file = std::move(file);
            levelDocs_[i] = nullptr;
            return;
        }
    levels_.push_back({std::move(name), std::move(file)});
    levelDocs_.push_back(nullptr);
}

void Scenes::addLevelJson(std::string name, const Json& doc) {
    registryTried_ = true;
    if (name.empty()) {
        log::error("A level needs a name");
        return;
    }
    Json d = doc;
    if (d.is_string()) {
        std::string err;
        Json parsed;
        if (!parseJson(d.get<std::string>(), "level \"" + name + "\"", parsed, err)) {
            log::error(err);
            return;
        }
        d = std::move(parsed);
    }
    auto p = std::make_shared<const Json>(std::move(d));
    for (size_t i = 0; i < levels_.size(); ++i)
        if (levels_[i].name == name) {
            levels_[i].file.clear();
            levelDocs_[i] = std::move(p);
            return;
        }
    levels_.push_back({std::move(name), {}});
    levelDocs_.push_back(std::move(p));
}

void Scenes::clearLevels() {
    registryTried_ = true;
    levels_.clear();
    levelDocs_.clear();
}

int Scenes::levelCount() const {
    ensureRegistry();
    return int(levels_.size());
}

const std::vector<LevelEntry>& Scenes::levels() const {
    ensureRegistry();
    return levels_;
}

int Scenes::levelIndex(std::string_view name) const {
    ensureRegistry();
    for (size_t i = 0; i < levels_.size(); ++i)
        if (levels_[i].name == name) return int(i);
    return -1;
}

std::string Scenes::levelName(int index) const {
    ensureRegistry();
    return index >= 0 && size_t(index) < levels_.size() ? levels_[size_t(index)].name : std::string();
}

// ---- level loads ----------------------------------------------------------------------

LevelLoad Scenes::request(int index, bool additive, std::string_view what) {
    auto state = std::make_shared<detail::LevelLoadState>();
    state->index = index;
    if (index < 0 || index >= levelCount()) {
        std::string hint = levels_.empty() ? " (the registry is empty; " + resolvePath("levels/levels.json").string() +
                                                 " was not found or not loaded)"
                                           : std::string();
        log::error("Level " + std::string(what) + " couldn't be loaded because it is not in the level registry" + hint);
        state->done = true;
        state->failed = true;
        return LevelLoad(state);
    }
    state->level = levels_[size_t(index)].name;
    pending_.push_back({index, additive, state});
    return LevelLoad(state);
}

void Scenes::loadLevel(std::string_view name) { loadLevelAsync(name); }
void Scenes::loadLevel(int index) { loadLevelAsync(index); }
LevelLoad Scenes::loadLevelAsync(std::string_view name) {
    return request(levelIndex(name), false, "\"" + std::string(name) + "\"");
}
LevelLoad Scenes::loadLevelAsync(int index) { return request(index, false, "index " + std::to_string(index)); }
LevelLoad Scenes::loadLevelAdditive(std::string_view name) {
    return request(levelIndex(name), true, "\"" + std::string(name) + "\"");
}
LevelLoad Scenes::loadLevelAdditive(int index) { return request(index, true, "index " + std::to_string(index)); }

void Scenes::applyPendingLoad() {
    if (pending_.empty()) return;
    // Loads asked for while these apply (from awake, say) wait for the next frame.
    std::vector<Request> batch;
    batch.swap(pending_);
    for (auto& r : batch) applyRequest(r);
}

void Scenes::applyRequest(const Request& r) {
    auto finish = [&](bool failed) {
        r.state->done = true;
        r.state->failed = failed;
        if (failed)
            for (auto& h : std::vector(levelFailedHooks)) h(r.state->level, r.index);
    };
    if (r.index < 0 || size_t(r.index) >= levels_.size() || levels_[size_t(r.index)].name != r.state->level) {
        log::error("Level \"" + r.state->level + "\" left the level registry before it could be loaded");
        return finish(true);
    }
    const LevelEntry entry = levels_[size_t(r.index)];
    std::shared_ptr<const Json> doc = levelDocs_[size_t(r.index)];
    std::string source = entry.file.empty() ? "level \"" + entry.name + "\"" : entry.file;
    if (!doc) {
        auto d = std::make_shared<Json>();
        std::string err;
        if (!readJsonFile(resolvePath(entry.file), source, *d, err)) {
            log::error(err);
            log::error("Level \"" + entry.name + "\" not loaded; the current level stays");
            return finish(true);
        }
        doc = std::move(d);
    }

    std::vector<Ref<GameObject>> doomed;
    if (!r.additive)
        for (GameObject* o : world_.roots())
            if (!o->keptAcrossLoads()) doomed.emplace_back(o);

    std::vector<Ref<GameObject>> made;
    std::vector<std::pair<int, int>> matrix;
    Json settings;
    {
        SceneBuilder b(world_, hooksFor(*this));
        std::vector<Ref<GameObject>> skip = doomed;
        skip.push_back(holder_);
        b.excludeFromLookup(std::move(skip));
        b.buildScene(*doc, source);
        if (!b.finish()) {
            logErrors(b, "Level \"" + entry.name + "\" not loaded (" + std::to_string(b.errors().size()) +
                             (b.errors().size() == 1 ? " error" : " errors") + "); the current level stays");
            return finish(true);
        }
        matrix = b.layerMatrix;
        settings = b.settings;
        for (GameObject* o : b.allObjects()) made.emplace_back(o);
        b.commit();
    }

    // The old level goes first, so its onDestroy runs before the new level wakes.
    for (auto& d : doomed)
        if (GameObject* o = d.get()) world_.destroyImmediate(o);
    if (!r.additive) {
        loadedName_ = entry.name;
        loadedIndex_ = r.index;
        world_.time.levelLoadTime = world_.time.time;
        world_.time.timeSinceLevelLoad = 0;
        settings_ = std::move(settings);
        layerMatrix_.clear();
    }
    layerMatrix_.insert(layerMatrix_.end(), matrix.begin(), matrix.end());
    for (auto [a, b] : matrix) world_.physics().ignoreLayerCollision(a, b, true);
    if (onLayerMatrix) onLayerMatrix(matrix);

    std::vector<GameObject*> alive;
    for (auto& m : made)
        if (GameObject* o = m.get()) alive.push_back(o);
    world_.awakeLoaded(alive);
    finish(false);
    for (auto& h : std::vector(levelLoadedHooks)) h(entry.name, r.index);
}

// ---- layer names ----------------------------------------------------------------------

void Scenes::setLayerName(int layer, std::string name) { LayerMask::setLayerName(layer, std::move(name)); }
int Scenes::layerIndex(std::string_view name) const { return LayerMask::nameToLayer(name); }
std::string Scenes::layerName(int layer) const { return LayerMask::layerToName(layer); }

// ---- template fields ------------------------------------------------------------------

void FieldCodec<TemplateRef>::read(TemplateRef& v, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
        v = TemplateRef();
        return;
    }
    if (!j.is_string()) throw FieldError("expected a template name, got " + jsonKind(j));
    std::string n = j.get<std::string>();
    if (!n.empty())
        if (auto* s = dynamic_cast<SceneReadContext*>(&ctx); s && !s->hasTemplate(n))
            throw FieldError("no template named \"" + n + "\"");
    v = TemplateRef(std::move(n));
}

Json FieldCodec<TemplateRef>::write(const TemplateRef& v) { return v.name.empty() ? Json() : Json(v.name); }

}  // namespace pf
