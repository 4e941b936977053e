/*
 * Builds scene documents into the world at once, writes live objects back out as JSON and decides
 * where relative content paths lead. Text and file loads only parse, then meet in loadScene, which
 * hands the document to a SceneBuilder and commits the result only if the builder finishes without
 * errors. Each failure is logged where it is found and also returned in the LoadResult.
 */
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
#include "platform/detail/ScenesDetail.h"

namespace pf {

namespace fs = std::filesystem;

// Returns a reference, so a handle without state needs a string that outlives the call.
const std::string& LevelLoad::levelName() const {
    static const std::string none;
    return s_ ? s_->level : none;
}

void detail::logBuildErrors(const SceneBuilder& b, const std::string& summary) {
    for (auto& e : b.errors()) log::error(e);
    log::error(summary);
}

// Judges the text alone, without touching the disk. Whole components are compared, so "a..b"
// passes while "a/../b" is refused even though it stays inside the folder.
bool detail::safeRelativePath(const std::string& p) {
    if (p.empty() || p.find('\\') != std::string::npos || p.find('\0') != std::string::npos) return false;
    fs::path path(p);
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
    for (auto& part : path)
        if (part == "..") return false;
    return true;
}

// The environment is read once here; later changes to it do not move the root.
Scenes::Scenes(World& w) : world_(w), root_(defaultContentRoot()) {}

Scenes::~Scenes() = default;

// ---- content root ---------------------------------------------------------------------

fs::path Scenes::defaultContentRoot() {
    // A variable that is set but empty counts as unset. With only WP_SOURCE_DIR=/src the root is
    // /src/game.
    if (const char* c = std::getenv("WP_CONTENT_DIR"); c && *c) return fs::path(c);
    if (const char* s = std::getenv("WP_SOURCE_DIR"); s && *s) return fs::path(s) / "game";
    return fs::path("game");
}

void Scenes::setContentRoot(fs::path root) { root_ = std::move(root); }

fs::path Scenes::resolvePath(const fs::path& p) const { return p.is_absolute() ? p : root_ / p; }

// ---- building now -----------------------------------------------------------------------

SceneBuilderHooks Scenes::hooksFor(Scenes& s) {
    // The hooks hold a reference to s, so a builder using them must not outlive it.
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
    if (!jsonWithinDepth(doc)) {
        r.error = std::string(sourceName) + ": lists and objects nested deeper than " + std::to_string(kMaxJsonDepth) +
                  " levels";
        log::error(r.error);
        return r;
    }
    // Waking runs component code that may destroy objects, so the roots are held as Refs across it
    // and those that are gone are left out of the result.
    std::vector<Ref<GameObject>> made;
    {
        SceneBuilder b(world_, hooksFor(*this));
        // Name lookups in the scene must not find the object that holds the template prototypes.
        b.excludeFromLookup({holder_});
        b.buildScene(doc, sourceName);
        if (!b.finish()) {
            r.error = b.errorText();
            detail::logBuildErrors(b, std::string(sourceName) + ": not loaded (" + std::to_string(b.errors().size()) +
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
    if (!parseSceneText(text, sourceName, "", doc, err)) {
        log::error(err);
        return {false, err, {}};
    }
    return loadScene(doc, sourceName);
}

LoadResult Scenes::loadSceneFile(const fs::path& file) {
    Json doc;
    std::string err;
    std::string source = file.generic_string();
    // Messages carry the path as the caller gave it, while the resolved path is the one read.
    if (!readSceneFile(resolvePath(file), source, "", doc, err)) {
        log::error(err);
        return {false, err, {}};
    }
    return loadScene(doc, source);
}

// ---- saving ---------------------------------------------------------------------------

Json Scenes::save(const GameObject* o) const { return o ? saveObject(*o) : Json(); }

Json Scenes::saveWorld() const {
    Json objects = Json::array();
    for (GameObject* o : world_.roots()) {
        if (o == holder_.get() || o->destroyRequested()) continue;
        // Both tests must hold: an object of this name that is not kept across loads is still
        // saved.
        if (o->name == "_RoutineHost" && o->keptAcrossLoads()) continue;
        objects.push_back(saveObject(*o));
    }
    Json doc = Json::object();
    if (!loadedName_.empty()) doc["name"] = loadedName_;
    doc["objects"] = std::move(objects);
    return doc;
}

// ---- layer names ----------------------------------------------------------------------

void Scenes::setLayerName(int layer, std::string name) { LayerMask::setLayerName(layer, std::move(name)); }
int Scenes::layerIndex(std::string_view name) const { return LayerMask::nameToLayer(name); }
std::string Scenes::layerName(int layer) const { return LayerMask::layerToName(layer); }


}  // namespace pf
