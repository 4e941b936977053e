#pragma once
// Scene and template files: JSON parsing with line/column errors, building objects from the
// object schema, and writing objects back.
//
// Scene document (a level, or anything given to Scenes::loadScene):
//   {
//     "name": "waterpark",                  optional, informational
//     "layerMatrix": [[9, 10], ["Hero", 4]],  optional: layer pairs whose contacts are off
//                                           (numbers 0..31 or layer names); handed to the
//                                           Scenes::onLayerMatrix hook when a level loads
//     "settings": { ... },                  optional, free; Scenes::levelSettings()
//     "objects": [ <object>, ... ]          root objects, in order
//   }
// Object (also the whole content of a template file):
//   {
//     "name": "Hero",              default: the template's name, else "GameObject"; no '/'
//     "tag": "Player",             default "Untagged"
//     "layer": 8,                  0..31 or a layer name (Scenes::setLayerName)
//     "active": true,
//     "position": [0, 1, 0],       local to the parent
//     "rotation": [0, 90, 0],      Euler degrees, or a quaternion [x, y, z, w]
//     "scale": [1, 1, 1],
//     "keepAcrossLoads": false,    root objects only
//     "template": "Hero",          optional: build this template here, then apply the keys
//                                  given as overrides (see below)
//     "components": [ {"type": "Rigidbody", "enabled": true, "mass": 70, ...}, ... ],
//     "children": [ <object>, ... ]
//   }
// A component entry names a registered class by "type"; every other key except "enabled"
// must be one of the class's described fields (base classes included).
//
// Overrides on a template instance: only the keys given change. A component entry whose type
// the instance already has (exact type, matched in order) sets fields on that component;
// others are added. A child entry without "template" whose name matches a direct child of the
// instance is applied to that child the same way; other children are added.
//
// References: an object field holds a path "Hero/Camera" (a leading '/' is allowed). It is
// resolved among the roots of the file being built first (for a template: its own root, by
// its "name" or by the template's name), then among the world's root objects. All objects of a file are made before any field is
// read, so references may point forward.
//
// Loads are all or nothing: objects are made while the world holds back awake and enable;
// on any error every object made is destroyed at once (no lifecycle call reaches them) and
// each problem is reported naming file, object path, component and field.
// Files may contain // and /* */ comments.
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/DataLimits.h"
#include "platform/JsonFile.h"
#include "platform/JsonValue.h"
#include "platform/Ref.h"

namespace pf {

class World;
class GameObject;

// ---- parsing ---------------------------------------------------------------------------
// Like parseJson / readJsonFile, for a scene document (`templateName` empty) or a template file.
// A number out of range is reported like a wrong field: "<file>: object "A/B", component
// "Rigidbody", field "mass": number 1e309 is out of range (line L, column C)".
bool parseSceneText(std::string_view text, std::string_view source, std::string_view templateName, Json& out,
                    std::string& error);
bool readSceneFile(const std::filesystem::path& path, std::string_view source, std::string_view templateName,
                   Json& out, std::string& error);

// ---- saving -----------------------------------------------------------------------------
// The object in the object schema: pose (rotation as a quaternion), registered components
// with every described field, children. Keys at their defaults are left out.
Json saveObject(const GameObject& o);

// ---- building ---------------------------------------------------------------------------
// What field readers get while a scene file is built: object lookup plus template names.
class SceneReadContext : public ReadContext {
public:
    virtual bool hasTemplate(std::string_view name) const = 0;
};

struct TemplateSource {
    std::string name;
    std::string file;  // for messages
    const Json* root = nullptr;
};

struct SceneBuilderHooks {
    std::function<const TemplateSource*(std::string_view)> findTemplate;
    std::function<int(std::string_view)> layerByName;  // -1 when unknown
};

// Builds one file (a scene, a template instance or a clone) into the world. Construction
// holds back awake and enable; commit() releases them and hands over the objects, destruction
// without commit() destroys everything built.
class SceneBuilder {
public:
    using Hooks = SceneBuilderHooks;

    SceneBuilder(World& w, Hooks hooks);
    ~SceneBuilder();
    SceneBuilder(const SceneBuilder&) = delete;
    SceneBuilder& operator=(const SceneBuilder&) = delete;

    // World lookups skip these roots and their hierarchies (the level being replaced).
    void excludeFromLookup(std::vector<Ref<GameObject>> roots);

    // A scene document; its layer matrix and settings land in the members below.
    void buildScene(const Json& doc, std::string_view file);
    // One template instance as a new root named `rootName`.
    GameObject* buildTemplate(const TemplateSource& t, std::string rootName);
    // One object (the object schema) as a new root named `rootName`; `lookupPath` is the
    // path under which references inside the document name its root ("Level/Hero").
    GameObject* buildObject(const Json& obj, std::string_view file, std::string lookupPath, std::string rootName);

    // Reads every queued field. True when no error was found in any step.
    bool finish();
    bool ok() const { return errors_.empty(); }
    const std::vector<std::string>& errors() const { return errors_; }
    std::string errorText() const;  // one error per line

    // The roots made, in order, and every object made, depth first.
    const std::vector<GameObject*>& roots() const { return roots_; }
    std::vector<GameObject*> allObjects() const;
    // Lets awake and enable through; the objects now belong to the world.
    std::vector<GameObject*> commit();
    // Destroys everything built (also done by the destructor without commit()).
    void rollback();

    std::string sceneName;
    std::vector<std::pair<int, int>> layerMatrix;
    Json settings;
    // Every field finish() read, in order (templates compile from it).
    std::vector<std::pair<Component*, const FieldInfo*>> fieldsRead;
    // Most objects one build may make (kMaxObjectsPerBuild).
    size_t objectLimit;

private:
    struct Scope {
        std::string file;
        std::string via;  // where a template instance was placed, for messages
        std::vector<std::pair<std::string, GameObject*>> roots;  // lookup path -> object
    };
    struct FieldTask {
        Ref<Component> component;
        const FieldInfo* field;
        const Json* value;
        const Scope* scope;
        std::string objectPath;
        std::string type;
    };
    enum class RootKind { None, FileRoot, TemplateRoot };
    class Context;

    GameObject* makeObject(const Json& j, Scope& scope, const std::string& parentPath, GameObject* parent,
                           RootKind kind, const std::string& defaultName);
    void applyKeys(GameObject* o, const Json& j, Scope& scope, const std::string& path, RootKind kind, bool merge);
    void applyComponents(GameObject* o, const Json& list, Scope& scope, const std::string& path, bool merge);
    void applyChildren(GameObject* o, const Json& list, Scope& scope, const std::string& path, bool merge);
    GameObject* instanceOf(const TemplateSource& t, GameObject* parent, const Scope* outer, const std::string& outerPath);
    Scope& newScope(std::string file, std::string via);
    GameObject* create(std::string name, GameObject* parent);
    int readLayer(const Json& v, const Scope& scope, const std::string& path, const std::string& what);

    GameObject* lookup(const Scope& scope, std::string_view path) const;
    bool excluded(const GameObject* root) const;

    void error(const Scope& scope, const std::string& path, const std::string& component, const std::string& field,
               const std::string& message);
    void fileError(const std::string& file, const std::string& message);

    World& world_;
    Hooks hooks_;
    std::deque<Scope> scopes_;
    std::vector<FieldTask> tasks_;
    std::vector<std::string> errors_;
    std::vector<Ref<GameObject>> made_;  // roots, for rollback
    std::vector<GameObject*> roots_;
    std::vector<Ref<GameObject>> excluded_;
    std::vector<std::string> templateStack_;
    size_t objectCount_ = 0;
    bool tooMany_ = false;
    bool committed_ = false;
};

}  // namespace pf
