// The level registry and level loads applied at the end of the frame.
#include <algorithm>
#include <set>

#include "platform/Log.h"
#include "platform/JsonValue.h"
#include "platform/Object.h"
#include "platform/Physics.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "platform/detail/ScenesDetail.h"

namespace pf {

namespace fs = std::filesystem;

// ---- level registry -------------------------------------------------------------------

bool Scenes::loadRegistry(const fs::path& file) {
    // Set before anything is read, so an explicit load that fails also keeps ensureRegistry from
    // falling back to levels/levels.json later.
    registryTried_ = true;
    std::string source = file.generic_string();
    Json doc;
    std::string err;
    if (!readJsonFile(resolvePath(file), source, doc, err)) {
        log::error(err);
        return false;
    }
    return loadRegistry(doc, source);
}

// Accepts a bare list of levels or an object with "levels" and optional "layers". Problems are
// collected rather than returned at the first one, and members change only when there are none, so
// a failed load leaves the levels and layer names as they were.
bool Scenes::loadRegistry(const Json& doc, std::string_view sourceName) {
    registryTried_ = true;
    const std::string source(sourceName);
    const Json* list = &doc;
    const Json* layers = nullptr;
    std::vector<std::string> errors;
    if (doc.is_object()) {
        for (auto& [k, v] : doc.items())
            if (k != "levels" && k != "layers") errors.push_back(source + ": unknown key \"" + k + "\" (keys: levels, layers)");
        auto l = doc.find("levels");
        if (l == doc.end()) {
            errors.push_back(source + ": missing key \"levels\"");
            // A null list skips the level checks below, while "layers" is still checked so its
            // errors show up in the same run.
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
            // An unknown key spoils the entry without ending its checks, so faults in "name" and
            // "file" are reported too.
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
            if (f == e.end() || !f->is_string() || !detail::safeRelativePath(f->get<std::string>())) {
                errors.push_back(where + "key \"file\": expected a path inside the content folder");
                continue;
            }
            // The first entry with a name wins. Since one error rejects the whole registry, a
            // level's index equals its position in the list.
            if (!names.insert(n->get<std::string>()).second) {
                errors.push_back(where + "another level is already named \"" + n->get<std::string>() + "\"");
                continue;
            }
            if (good) entries.push_back({n->get<std::string>(), f->get<std::string>()});
        }
    }
    // Held back until every check has passed, because setLayerName takes effect at once.
    std::vector<std::pair<int, std::string>> layerNames;
    if (layers) {
        if (!layers->is_object()) {
            errors.push_back(source + ": key \"layers\": expected {\"name\": number}, got " + jsonKind(*layers));
        } else {
            for (auto& [k, v] : layers->items()) {
                // The range is tested in 64 bits before narrowing to int; otherwise 4294967296
                // could wrap to 0 and pass as a layer.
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
    // levelDocs_ runs parallel to levels_, index by index. Null means applyRequest reads the
    // level's file; a document there is used instead of a file.
    levelDocs_.assign(levels_.size(), nullptr);
    for (auto& [i, n] : layerNames) setLayerName(i, n);
    return true;
}

// Gives an empty value until a level that isn't additive has loaded. Such a load replaces
// settings_, so don't keep the reference across one.
const Json& Scenes::levelSettings() const {
    static const Json none;
    return settings_ ? *settings_ : none;
}

// Fills the registry on the first query that needs it. The flag is raised before the file test, so
// a missing file is looked for once and not on every query.
void Scenes::ensureRegistry() const {
    if (registryTried_ || !levels_.empty()) return;
    registryTried_ = true;
    std::error_code ec;
    if (fs::is_regular_file(resolvePath("levels/levels.json"), ec))
        const_cast<Scenes*>(this)->loadRegistry("levels/levels.json");
}

void Scenes::addLevel(std::string name, std::string file) {
    // Keeps ensureRegistry from loading the default file later, which would replace the levels
    // added by hand.
    registryTried_ = true;
    if (name.empty() || !detail::safeRelativePath(file)) {
        log::error("Level \"" + name + "\": the name must not be empty and \"" + file +
                   "\" must be a path inside the content folder");
        return;
    }
    for (size_t i = 0; i < levels_.size(); ++i)
        if (levels_[i].name == name) {
            levels_[i].file = std::move(file);
            // Without this a document from addLevelJson would still win over the new file. The
            // entry keeps its index.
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
    // Checked before the copy below, so a document nested too deeply is neither copied nor stored.
    if (!jsonWithinDepth(doc)) {
        log::error("Level \"" + name + "\": lists and objects nested deeper than " + std::to_string(kMaxJsonDepth) +
                   " levels; not added");
        return;
    }
    Json d = doc;
    // A string value is taken as the text of a scene document and parsed here, so syntax errors
    // appear when the level is added.
    if (d.is_string()) {
        std::string err;
        Json parsed;
        if (!parseSceneText(d.get<std::string>(), "level \"" + name + "\"", "", parsed, err)) {
            log::error(err);
            return;
        }
        d = std::move(parsed);
    }
    // Shared and const, so a load that already holds the pointer keeps its document even if the
    // level is replaced meanwhile.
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
    // Counts as tried, so the list stays empty instead of being refilled from the default file.
    // Requests already queued then fail in applyRequest.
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

// The -1 for an unknown name can go straight into request(), which reports it.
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
    // The state is shared by the returned handle and the queue entry; applyRequest later writes
    // the outcome that the caller sees.
    auto state = std::make_shared<detail::LevelLoadState>();
    state->index = index;
    // levelCount() also makes sure the registry is loaded, which a request by index has not done
    // yet. A bad index finishes the handle at once as failed; nothing is queued and
    // levelFailedHooks don't run.
    if (index < 0 || index >= levelCount()) {
        std::string hint = levels_.empty() ? " (the registry is empty; " + resolvePath("levels/levels.json").string() +
                                                 " was not found or not loaded)"
                                           : std::string();
        log::error("Level " + std::string(what) + " couldn't be loaded because it is not in the level registry" + hint);
        state->done = true;
        state->failed = true;
        return LevelLoad(state);
    }
    // The name is kept beside the index so applyRequest can tell whether the registry changed in
    // between.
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
    // Swapping also keeps the loop valid, since a new request would push into the vector being
    // walked. Requests run in the order they were made.
    batch.swap(pending_);
    for (auto& r : batch) applyRequest(r);
}

void Scenes::applyRequest(const Request& r) {
    // The state is written before the hooks run, so they see a finished load. The hooks are copied
    // first because one may add or remove hooks.
    auto finish = [&](bool failed) {
        r.state->done = true;
        r.state->failed = failed;
        if (failed)
            for (auto& h : std::vector(levelFailedHooks)) h(r.state->level, r.index);
    };
    // The index alone isn't enough: if level 1 was "Beach" when asked for and is "Cave" now,
    // loading it would bring in the wrong level.
    if (r.index < 0 || size_t(r.index) >= levels_.size() || levels_[size_t(r.index)].name != r.state->level) {
        log::error("Level \"" + r.state->level + "\" left the level registry before it could be loaded");
        return finish(true);
    }
    // Copies, not references: lifecycle code and hooks run below and may change the registry.
    const LevelEntry entry = levels_[size_t(r.index)];
    std::shared_ptr<const Json> doc = levelDocs_[size_t(r.index)];
    std::string source = entry.file.empty() ? "level \"" + entry.name + "\"" : entry.file;
    if (!doc) {
        auto d = std::make_shared<Json>();
        std::string err;
        if (!readSceneFile(resolvePath(entry.file), source, "", *d, err)) {
            log::error(err);
            log::error("Level \"" + entry.name + "\" not loaded; the current level stays");
            return finish(true);
        }
        // The parsed file isn't put into levelDocs_, so each load reads the file afresh.
        doc = std::move(d);
    }

    // Gathered before the build, so the new roots can't be among them. An additive load leaves
    // this empty. Refs are used because destroying one root may take others with it.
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
        // References in the new level must not bind to objects about to be destroyed, nor to
        // template prototypes under the holder.
        skip.push_back(holder_);
        b.excludeFromLookup(std::move(skip));
        b.buildScene(*doc, source);
        // Returning here destroys the builder without commit(), which removes everything it made;
        // the old level hasn't been touched yet.
        if (!b.finish()) {
            detail::logBuildErrors(b, "Level \"" + entry.name + "\" not loaded (" + std::to_string(b.errors().size()) +
                             (b.errors().size() == 1 ? " error" : " errors") + "); the current level stays");
            return finish(true);
        }
        matrix = b.layerMatrix;
        settings = b.settings;
        // Kept as Refs, since onDestroy code of the old level may destroy some of the new objects
        // before they wake.
        for (GameObject* o : b.allObjects()) made.emplace_back(o);
        b.commit();
    }

    // The old level goes first, so its onDestroy runs before the new level wakes.
    for (auto& d : doomed)
        if (GameObject* o = d.get()) world_.destroyImmediate(o);
    // An additive load keeps the current level's name, index, times and settings; only its layer
    // pairs are added to the list. All of this is set before waking, so awake code already sees
    // the new level's values.
    if (!r.additive) {
        loadedName_ = entry.name;
        loadedIndex_ = r.index;
        world_.time.levelLoadTime = world_.time.time;
        world_.time.timeSinceLevelLoad = 0;
        settings_ = std::make_shared<const Json>(std::move(settings));
        layerMatrix_.clear();
    }
    layerMatrix_.insert(layerMatrix_.end(), matrix.begin(), matrix.end());
    for (auto [a, b] : matrix) world_.physics().ignoreLayerCollision(a, b, true);
    // The hook gets this level's pairs only, not the list gathered in layerMatrix_.
    if (onLayerMatrix) onLayerMatrix(matrix);

    std::vector<GameObject*> alive;
    for (auto& m : made)
        if (GameObject* o = m.get()) alive.push_back(o);
    world_.awakeLoaded(alive);
    // Comes after waking, so the handle isn't done while awake code runs. The loaded hooks follow
    // last.
    finish(false);
    for (auto& h : std::vector(levelLoadedHooks)) h(entry.name, r.index);
}

}  // namespace pf
