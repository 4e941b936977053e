#pragma once
// Scene and template files, the level registry and deferred level loads.
// The file format is described at the top of platform/SceneFile.h.
//
//   auto& s = world.scenes();
//   s.registerTemplateFolder("templates");            // every *.json under <content>/templates
//   GameObject* fx = s.instantiate("FX_Dust", pos, pf::identity());   // "FX_Dust(Clone)"
//   s.loadLevel("waterpark");                          // applied at the end of the frame
//   LevelLoad op = s.loadLevelAsync(1);  ...  op.isDone()
//
// Content root: relative paths (registry, level files, template folders) resolve against
// the content root: $WP_CONTENT_DIR if set, else $WP_SOURCE_DIR/game, else ./game.
// Names that come from data (levels, templates) are looked up in the registries and never
// turned into paths.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
class World;
class GameObject;
class Transform;
struct SceneBuilderHooks;
struct TemplateSource;

// A template named in data: a component field of this type reads a template name (or null)
// and a scene load fails when no such template is registered.
struct TemplateRef {
    std::string name;
    TemplateRef() = default;
    // Converts like a name: std::string, string literals, string_view.
    template <class S>
        requires std::is_convertible_v<const S&, std::string_view>
    TemplateRef(const S& n) : name(std::string_view(n)) {}  // NOLINT(google-explicit-constructor)
    bool empty() const { return name.empty(); }
    explicit operator bool() const { return !name.empty(); }
    bool operator==(const TemplateRef&) const = default;
};

// Outcome of building a scene file or a template now. Errors are already logged.
struct LoadResult {
    bool ok = false;
    std::string error;               // every problem found, one per line
    std::vector<GameObject*> roots;  // the top-level objects made (valid this frame)
    explicit operator bool() const { return ok; }
};

namespace detail {
struct LevelLoadState {
    std::string level;
    int index = -1;
    bool done = false;
    bool failed = false;
};
}  // namespace detail

// Handle of a level load request; done once the end of the frame has applied it (or it was
// refused). Cheap to copy; outlives the world safely.
class LevelLoad {
public:
    LevelLoad() = default;
    explicit LevelLoad(std::shared_ptr<detail::LevelLoadState> s) : s_(std::move(s)) {}
    bool isDone() const { return !s_ || s_->done; }
    float progress() const { return isDone() ? 1.f : 0.f; }
    // Unknown level, unreadable file or a file with errors (the old level is kept).
    bool failed() const { return !s_ || s_->failed; }
    const std::string& levelName() const;
    explicit operator bool() const { return s_ != nullptr; }

private:
    std::shared_ptr<detail::LevelLoadState> s_;
};

struct LevelEntry {
    std::string name;
    std::string file;  // relative to the content root; empty for a level given in memory
};

class Scenes {
public:
    explicit Scenes(World& w);
    ~Scenes();
    Scenes(const Scenes&) = delete;
    Scenes& operator=(const Scenes&) = delete;

    // ---- content root ----
    static std::filesystem::path defaultContentRoot();
    void setContentRoot(std::filesystem::path root);
    const std::filesystem::path& contentRoot() const { return root_; }
    // Relative paths against the content root; absolute ones unchanged.
    std::filesystem::path resolvePath(const std::filesystem::path& p) const;

    // ---- building now (additive, awake and enable delivered at once) ----
    // A whole scene document ({"objects": [...]}). A JSON string is parsed as text. Only the
    // objects are built; "layerMatrix" and "settings" take effect for levels.
    LoadResult loadScene(const Json& doc, std::string_view sourceName = "<memory>");
    LoadResult loadSceneText(std::string_view text, std::string_view sourceName = "<memory>");
    LoadResult loadSceneFile(const std::filesystem::path& file);

    // ---- templates ----
    // One root object (the object schema). A JSON string is parsed as text. Replaces a
    // template of the same name. False (and logged) when the document is not an object.
    bool registerTemplate(std::string name, const Json& root, std::string sourceName = "<memory>");
    // Every *.json under the folder, recursively, in sorted order; the name is the file stem.
    // Returns how many were registered; problems are logged.
    int registerTemplateFolder(const std::filesystem::path& folder);
    bool hasTemplate(std::string_view name) const;
    std::vector<std::string> templateNames() const;
    void unregisterTemplate(std::string_view name);
    // A built, never-woken copy of the template (inactive, kept across loads) for reading its
    // components and fields; null when unknown or broken. Instances are cloned from it: it must
    // not be changed.
    GameObject* templatePrototype(const TemplateRef& t);

    // A clone named template name + "(Clone)"; with a pose, position and rotation are world
    // space (under the parent if given). Null (and logged) when the template is unknown or broken.
    // The file is parsed and built once; instances copy that build (poses, flags and the fields
    // the file sets), unless a field points outside the template, which is then read from the
    // file each time.
    GameObject* instantiate(const TemplateRef& t);
    GameObject* instantiate(const TemplateRef& t, const Vec3& position, const Quat& rotation,
                            GameObject* parent = nullptr);
    // Clone of a live object (saved and rebuilt): name + "(Clone)"; references inside the
    // copied hierarchy point at the copies.
    GameObject* instantiate(GameObject* original);
    GameObject* instantiate(GameObject* original, const Vec3& position, const Quat& rotation,
                            GameObject* parent = nullptr);

    // ---- saving (debugging, round trips) ----
    // One object in the object schema, with its registered components and children.
    Json save(const GameObject* o) const;
    // Every root object (hidden engine objects excluded) as a scene document.
    Json saveWorld() const;

    // ---- level registry ----
    // {"levels": [{"name", "file"}, ...], "layers": {"Water": 4, ...}} or just the list; the
    // list order gives the build indices, files are relative to the content root (no "..").
    // Read on first use when nothing was registered. Replaces the current registry; false (and
    // logged, the old registry kept) on any error.
    bool loadRegistry(const std::filesystem::path& file = "levels/levels.json");
    // The same from a document already read; `sourceName` names it in messages.
    bool loadRegistry(const Json& doc, std::string_view sourceName);
    void addLevel(std::string name, std::string file);  // next build index
    void addLevelJson(std::string name, const Json& doc);
    void clearLevels();
    int levelCount() const;
    const std::vector<LevelEntry>& levels() const;
    int levelIndex(std::string_view name) const;  // -1 when unknown
    std::string levelName(int index) const;       // "" when out of range

    // ---- level loads (requests applied at the end of the frame, in order) ----
    // Objects not kept across loads are destroyed and the level is built; timeSinceLevelLoad
    // restarts. A level that fails to build leaves the current one in place.
    void loadLevel(std::string_view name);
    void loadLevel(int index);
    LevelLoad loadLevelAsync(std::string_view name);
    LevelLoad loadLevelAsync(int index);
    // Builds the level next to the current objects.
    LevelLoad loadLevelAdditive(std::string_view name);
    LevelLoad loadLevelAdditive(int index);
    bool isLoadingLevel() const { return !pending_.empty(); }
    const std::string& loadedLevelName() const { return loadedName_; }
    int loadedLevelIndex() const { return loadedIndex_; }
    // "settings" of the last level loaded (not additively); null before any.
    const Json& levelSettings() const;
    // "layerMatrix" pairs of the levels loaded since the last full load.
    const std::vector<std::pair<int, int>>& layerMatrix() const { return layerMatrix_; }

    // A level's "layerMatrix" pairs are switched off in the world's physics before any of its
    // components wakes up (they stay off after later loads); this hook hears them too.
    std::function<void(const std::vector<std::pair<int, int>>&)> onLayerMatrix;
    // Called after a level has been built and woken (name, build index).
    std::vector<std::function<void(const std::string&, int)>> levelLoadedHooks;
    // Called when a requested level could not be built (name, build index; the errors are
    // logged and the current level stays).
    std::vector<std::function<void(const std::string&, int)>> levelFailedHooks;

    // ---- layer names (project-wide, kept by LayerMask; scene files may name layers) ----
    void setLayerName(int layer, std::string name);
    int layerIndex(std::string_view name) const;  // -1 when unknown
    std::string layerName(int layer) const;       // "" when unnamed

    // End of frame: applies the requested loads.
    void applyPendingLoad();

private:
    struct Template;
    struct Request {
        int index;
        bool additive;
        std::shared_ptr<detail::LevelLoadState> state;
    };

    const Template* findTemplate(std::string_view name) const;
    static SceneBuilderHooks hooksFor(Scenes& s);
    LevelLoad request(int index, bool additive, std::string_view what);
    void ensureRegistry() const;
    void applyRequest(const Request& r);
    GameObject* instantiateImpl(std::string_view templateName, const Vec3* position, const Quat* rotation,
                                GameObject* parent);
    // Builds a template from its file: as a prototype (never woken, under the holder, compiled
    // for cloning) or as an instance. Problems are logged.
    GameObject* build(Template& t, const Vec3* position, const Quat* rotation, GameObject* parent, bool prototype);
    // An instance cloned from the compiled prototype; `cloned` is false when the template must
    // be built from its file instead.
    GameObject* placeClone(Template& t, const Vec3* position, const Quat* rotation, GameObject* parent, bool& cloned);
    // Templates may contain one another: any change to the set rebuilds every prototype.
    void forgetPrototypes();
    GameObject* templatesHolder();

    World& world_;
    std::filesystem::path root_;
    std::map<std::string, std::shared_ptr<Template>, std::less<>> templates_;
    // Loaded on first use when nothing was registered.
    mutable std::vector<LevelEntry> levels_;
    mutable std::vector<std::shared_ptr<const Json>> levelDocs_;  // in-memory levels
    mutable bool registryTried_ = false;
    std::vector<Request> pending_;
    std::string loadedName_;
    int loadedIndex_ = -1;
    std::shared_ptr<const Json> settings_;  // null before any level
    std::vector<std::pair<int, int>> layerMatrix_;
    Ref<GameObject> holder_;
};

// Template names in component fields: "FX_Dust" or null.
template <>
struct FieldCodec<TemplateRef> {
    static constexpr const char* name = "TemplateRef";
    static void read(TemplateRef& v, const Json& j, ReadContext& ctx);
    static void write(const TemplateRef& v, Json& out);
};

}  // namespace pf
