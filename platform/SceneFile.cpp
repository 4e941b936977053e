/*
 * Turns scene and template JSON into live game objects and writes objects back as JSON. Building
 * has two passes: the first makes objects and components and queues each component field as a
 * task, the second, finish(), reads the queued values, so a field can refer to an object that
 * stands later in the file. Problems are collected as text while building goes on, so one run can
 * report several. The tasks point into the JSON documents, which must therefore stay alive and
 * unchanged until finish() returns. Unless commit() is called, the destructor destroys what was
 * made.
 */
#include "platform/SceneFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/Log.h"
#include "platform/Object.h"
#include "platform/World.h"

namespace pf {

// ---- parsing ---------------------------------------------------------------------------

namespace {
// Names the object, component and field a problem lies in, as the builder names them; empty
// when the place is not inside an object.
std::string scenePlace(const JsonProblem& p, std::string_view templateName) {
    const auto& path = p.path;
    size_t i = 0;
    // The unnamed top object of a template takes the template's name, and unnamed objects below it
    // are "GameObject", as in makeObject(). A template's text is itself one object, so its path
    // starts inside that object at step 0, whereas a scene's first two steps are "objects" and an
    // index.
    std::string defaultName = templateName.empty() ? "GameObject" : std::string(templateName);
    if (templateName.empty()) {
        // {"objects": [ <object>, ... ]}
        if (path.size() < 3 || path[0].key != "objects" || path[1].index < 0) return {};
        i = 2;
    }
    // Each round handles one object and moves two steps on for a child: the "children" key, then
    // the index. For a bad position in child B of A the steps are objects, 0, children (in A), 0,
    // position (in B). The first round makes "A" and i goes from 2 to 4, the second makes "A/B"
    // and returns object "A/B", key "position".
    std::string objectPath;
    while (i < path.size()) {
        const JsonProblem::Step& o = path[i];
        std::string name = o.name.empty() ? defaultName : o.name;
        objectPath += (objectPath.empty() ? "" : "/") + name;
        defaultName = "GameObject";
        std::string where = "object \"" + objectPath + "\"";
        if (o.key == "children" && i + 2 < path.size() && path[i + 1].index >= 0) {
            i += 2;
            continue;
        }
        if (o.key == "components" && i + 2 < path.size() && path[i + 1].index >= 0) {
            const JsonProblem::Step& c = path[i + 2];
            // A component whose type is not known at the point of failure is named by its place in
            // the list, such as "#2" for the third, the label applyComponents() uses too.
            std::string type = c.type.empty() ? "#" + std::to_string(path[i + 1].index) : c.type;
            return where + ", component \"" + type + "\"" + (c.key.empty() ? "" : ", field \"" + c.key + "\"");
        }
        return where + (o.key.empty() ? "" : ", key \"" + o.key + "\"");
    }
    return {};
}

bool sceneResult(bool ok, std::string_view text, std::string_view source, std::string_view templateName,
                 const JsonProblem& p, std::string& error) {
    if (ok) return true;
    // Only a value out of range reads like a wrong field; syntax errors keep their position.
    if (p.what.rfind("number ", 0) != 0) return false;
    std::string place = scenePlace(p, templateName);
    // Outside any object there is nothing better to say, so error stays as the parser left it.
    if (place.empty()) return false;
    auto [line, column] = lineColumn(text, p.offset);
    error = std::string(source) + ": " + place + ": " + p.what + " (line " + std::to_string(line) + ", column " +
            std::to_string(column) + ")";
    return false;
}
}  // namespace

bool parseSceneText(std::string_view text, std::string_view source, std::string_view templateName, Json& out,
                    std::string& error) {
    JsonProblem p;
    // p is passed by reference, so sceneResult() sees what the parse stored in it, in whatever
    // order the arguments are evaluated.
    return sceneResult(parseJson(text, source, out, error, &p), text, source, templateName, p, error);
}

bool readSceneFile(const std::filesystem::path& path, std::string_view source, std::string_view templateName,
                   Json& out, std::string& error) {
    JsonProblem p;
    bool ok = readJsonFile(path, source, out, error, &p);
    // With no problem recorded there is no place to look up, and the error from readJsonFile()
    // stands.
    if (ok || p.what.empty()) return ok;
    // The text again, for the line and column.
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return sceneResult(false, text, source, templateName, p, error);
}

// ---- saving -----------------------------------------------------------------------------

Json saveObject(const GameObject& o) {
    // Values at their usual setting are left out to keep files short: tag "Untagged", layer 0,
    // active, scale 1,1,1. Position and rotation are written even when they are zero or identity.
    // Children are saved by recursion, so the result holds the whole subtree.
    Json j = Json::object();
    j["name"] = o.name;
    if (o.tag != "Untagged") j["tag"] = o.tag;
    if (o.layer() != 0) j["layer"] = o.layer();
    if (!o.activeSelf()) j["active"] = false;
    const Transform& t = o.transform();
    const Vec3& p = t.localPosition();
    const Quat& q = t.localRotation();
    const Vec3& s = t.localScale();
    j["position"] = Json::array({p.x, p.y, p.z});
    j["rotation"] = Json::array({q.x, q.y, q.z, q.w});
    if (s != Vec3(1, 1, 1)) j["scale"] = Json::array({s.x, s.y, s.z});
    // Written for roots only, because applyKeys() reports this key as an error on an ordinary
    // child.
    if (!t.parent() && o.keptAcrossLoads()) j["keepAcrossLoads"] = true;
    Json comps = Json::array();
    for (auto& c : o.components()) {
        // Components already marked for destruction are skipped, as are such children below, so a
        // save does not bring them back.
        if (c->destroyRequested()) continue;
        const ClassInfo& info = c->classInfo();
        if (&info == &classes::unregistered() || !info.create) continue;  // could not be rebuilt
        Json cj = Json::object();
        cj["type"] = info.name;
        if (!c->enabled()) cj["enabled"] = false;
        // A field without a write function has no key in the file. Indexing cj creates the key,
        // and write fills in its value.
        for (const FieldInfo* f : info.allFields())
            if (f->write) f->write(*c, cj[f->name]);
        comps.push_back(std::move(cj));
    }
    if (!comps.empty()) j["components"] = std::move(comps);
    Json children = Json::array();
    for (GameObject* c : t.children())
        if (!c->destroyRequested()) children.push_back(saveObject(*c));
    if (!children.empty()) j["children"] = std::move(children);
    return j;
}

// ---- building ---------------------------------------------------------------------------

namespace {
// A new key needs an entry here and a branch in applyKeys(). "name" and "template" have no branch
// there because makeObject() has already used them by then.
constexpr const char* kObjectKeys[] = {"name",  "tag",   "layer",           "active",   "position",   "rotation",
                                       "scale", "keepAcrossLoads", "template", "components", "children"};
constexpr const char* kSceneKeys[] = {"name", "layerMatrix", "settings", "objects"};
template <size_t N>
bool known(const char* const (&keys)[N], const std::string& k) {
    for (const char* x : keys)
        if (k == x) return true;
    return false;
}
template <size_t N>
std::string keyList(const char* const (&keys)[N]) {
    std::string s;
    for (const char* x : keys) s += std::string(s.empty() ? "" : ", ") + x;
    return s;
}

// join("", "A") gives "A" and join("A", "B") gives "A/B", so a root's path has no leading slash.
std::string join(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}
}  // namespace

// What a field reader sees of the builder while it converts a value. Lookups go through the scope
// of the file the value was written in, so the same path can mean different objects in two
// instances of one template. It holds references only and must not outlive the builder or the
// scope.
class SceneBuilder::Context : public SceneReadContext {
public:
    Context(const SceneBuilder& b, const Scope& s) : b_(b), s_(s) {}
    GameObject* findObject(std::string_view path) override { return b_.lookup(s_, path); }
    World* world() override { return &b_.world_; }
    bool hasTemplate(std::string_view name) const override {
        return b_.hooks_.findTemplate && b_.hooks_.findTemplate(name) != nullptr;
    }

private:
    const SceneBuilder& b_;
    const Scope& s_;
};

SceneBuilder::SceneBuilder(World& w, Hooks hooks) : objectLimit(kMaxObjectsPerBuild), world_(w), hooks_(std::move(hooks)) {
    // Paired with one endLoading(), called by commit() or, without a commit, by the destructor.
    world_.beginLoading();
}

SceneBuilder::~SceneBuilder() {
    if (!committed_) {
        // The objects go while the world is still in its loading state; swapping the two calls
        // would end loading with the abandoned objects still in place.
        rollback();
        world_.endLoading();
    }
}

// Affects only the search of the world's roots in lookup(), and must be called before finish() to
// have an effect on fields. Repeated calls add to the list.
void SceneBuilder::excludeFromLookup(std::vector<Ref<GameObject>> roots) {
    for (auto& r : roots) excluded_.push_back(r);
}

void SceneBuilder::error(const Scope& scope, const std::string& path, const std::string& component,
                         const std::string& field, const std::string& message) {
    // Gives for example: level.json: object "A/B", component "Light", field "range": message.
    // Empty component or field parts are left out, and scope.via adds where a template was placed.
    std::string e = scope.file + ": object \"" + path + "\"";
    if (!component.empty()) e += ", component \"" + component + "\"";
    if (!field.empty()) e += ", field \"" + field + "\"";
    errors_.push_back(e + ": " + message + scope.via);
}

void SceneBuilder::fileError(const std::string& file, const std::string& message) {
    errors_.push_back(file + ": " + message);
}

std::string SceneBuilder::errorText() const {
    std::string s;
    for (auto& e : errors_) s += (s.empty() ? "" : "\n") + e;
    return s;
}

// Callers keep the returned reference, and tasks keep its address, while nested templates add more
// scopes. The container must therefore never move its elements when it grows.
SceneBuilder::Scope& SceneBuilder::newScope(std::string file, std::string via) {
    scopes_.push_back(Scope{std::move(file), std::move(via), {}});
    return scopes_.back();
}

GameObject* SceneBuilder::create(std::string name, GameObject* parent) {
    // Counts children and the contents of templates too, as the limit in makeObject() applies to
    // the whole build.
    ++objectCount_;
    GameObject* o = world_.createObject(std::move(name), parent);
    // Only parentless objects are recorded. allObjects() reaches the others through them, so a
    // child must not be added here or it would be listed twice.
    if (!parent) {
        made_.emplace_back(o);
        roots_.push_back(o);
    }
    return o;
}

void SceneBuilder::buildScene(const Json& doc, std::string_view file) {
    Scope& scope = newScope(std::string(file), "");
    if (!doc.is_object()) {
        fileError(scope.file, "expected a scene object {\"objects\": [...]}, got " + jsonKind(doc));
        return;
    }
    // An unknown or malformed key is reported and the remaining keys are still handled, so the
    // author of a file sees its mistakes together.
    for (auto& [k, v] : doc.items())
        if (!known(kSceneKeys, k)) fileError(scope.file, "unknown key \"" + k + "\" (keys: " + keyList(kSceneKeys) + ")");
    if (auto it = doc.find("name"); it != doc.end()) {
        if (it->is_string())
            sceneName = it->get<std::string>();
        else
            fileError(scope.file, "key \"name\": expected a string, got " + jsonKind(*it));
    }
    if (auto it = doc.find("settings"); it != doc.end()) {
        if (it->is_object())
            settings = *it;
        else
            fileError(scope.file, "key \"settings\": expected an object, got " + jsonKind(*it));
    }
    if (auto it = doc.find("layerMatrix"); it != doc.end()) {
        if (!it->is_array()) {
            fileError(scope.file, "key \"layerMatrix\": expected a list of layer pairs, got " + jsonKind(*it));
        } else {
            for (size_t i = 0; i < it->size(); ++i) {
                const Json& pair = (*it)[i];
                std::string where = "key \"layerMatrix\", item " + std::to_string(i) + ": ";
                if (!pair.is_array() || pair.size() != 2) {
                    fileError(scope.file, where + "expected a pair of layers, got " + jsonKind(pair));
                    continue;
                }
                // The empty path makes readLayer() report against the file, with where as the
                // prefix. Both halves are read before either is tested, so two bad layers give two
                // messages. For [0, 40] the second is -1 and the pair is dropped.
                int a = readLayer(pair[0], scope, "", where), b = readLayer(pair[1], scope, "", where);
                if (a >= 0 && b >= 0) layerMatrix.emplace_back(a, b);
            }
        }
    }
    auto it = doc.find("objects");
    if (it == doc.end()) return;  // an empty scene
    if (!it->is_array()) {
        fileError(scope.file, "key \"objects\": expected a list of objects, got " + jsonKind(*it));
        return;
    }
    for (size_t i = 0; i < it->size(); ++i) makeObject((*it)[i], scope, "", nullptr, RootKind::FileRoot, "GameObject");
}

GameObject* SceneBuilder::buildTemplate(const TemplateSource& t, std::string rootName) {
    GameObject* o = instanceOf(t, nullptr, nullptr, "");
    // Renamed only after the build. The scope has already stored the names used in the template's
    // file, so its fields still find the root by those.
    if (o) o->name = std::move(rootName);
    return o;
}

GameObject* SceneBuilder::buildObject(const Json& obj, std::string_view file, std::string lookupPath,
                                      std::string rootName) {
    Scope& scope = newScope(std::string(file), "");
    GameObject* o = makeObject(obj, scope, "", nullptr, RootKind::FileRoot, "GameObject");
    if (!o) return nullptr;
    if (!lookupPath.empty()) {
        while (!lookupPath.empty() && lookupPath.front() == '/') lookupPath.erase(0, 1);
        // The entry is the one makeObject() just added for this object. Replacing its name with,
        // say, "Level/Hero" lets a field that says "Level/Hero/Gun" find the child Gun of the new
        // object. Leading slashes are dropped because lookup() drops them from the path it
        // compares.
        scope.roots.back().first = std::move(lookupPath);
    }
    o->name = std::move(rootName);
    return o;
}

GameObject* SceneBuilder::instanceOf(const TemplateSource& t, GameObject* parent, const Scope* outer,
                                     const std::string& outerPath) {
    // Nested placements chain: the text names this template and the place it was put, then appends
    // the outer scope's own via, so a message can be followed out to the file that began it.
    std::string via = outer ? " (in template \"" + t.name + "\" placed at " + outer->file + " object \"" +
                                  outerPath + "\")" + outer->via
                            : std::string();
    Scope& scope = newScope(t.file, via);
    // The stack holds the templates being built right now, so using one template twice side by
    // side is allowed. If A places B and B places A, the stack is A, B and the message shows "A ->
    // B -> A". The depth limit stops long chains without a repeat.
    bool loop = std::find(templateStack_.begin(), templateStack_.end(), t.name) != templateStack_.end();
    if (loop || templateStack_.size() >= kMaxTemplateDepth) {
        std::string chain;
        for (auto& n : templateStack_) chain += n + " -> ";
        fileError(outer ? outer->file : t.file,
                  loop ? "template \"" + t.name + "\" contains itself (" + chain + t.name + ")"
                       : "templates nested deeper than " + std::to_string(kMaxTemplateDepth) + " (" + chain + t.name + ")");
        return nullptr;
    }
    if (!t.root || !t.root->is_object()) {
        fileError(t.file, "a template is one object, got " + (t.root ? jsonKind(*t.root) : std::string("nothing")));
        return nullptr;
    }
    templateStack_.push_back(t.name);
    GameObject* o = makeObject(*t.root, scope, "", parent, RootKind::TemplateRoot, t.name);
    templateStack_.pop_back();
    // Inside its own file the root also answers to the template's name.
    if (o && !scope.roots.empty() && scope.roots.front().first != t.name) scope.roots.emplace_back(t.name, o);
    return o;
}

// Makes one object with all below it, either plain or as a template instance. Null means the
// object itself was not made and the reason has been reported; mistakes in its keys, components or
// children are reported but still return the object.
GameObject* SceneBuilder::makeObject(const Json& j, Scope& scope, const std::string& parentPath, GameObject* parent,
                                     RootKind kind, const std::string& defaultName) {
    // Bounds on the work a file can ask for, checked before anything more is made.
    if (tooMany_) return nullptr;
    // With a limit of 2 the counts 0 and 1 pass and the third object is refused. The flag then
    // makes later calls return quietly, so the message appears once.
    if (objectCount_ >= objectLimit) {
        tooMany_ = true;
        fileError(scope.file, "makes more than " + std::to_string(objectLimit) + " objects; nothing is built");
        return nullptr;
    }
    if (parent && parent->transform().depth() + 1 >= kMaxObjectDepth) {
        error(scope, join(parentPath, "?"), "", "",
              "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        return nullptr;
    }
    if (!j.is_object()) {
        error(scope, join(parentPath, "?"), "", "", "expected an object, got " + jsonKind(j));
        return nullptr;
    }
    const Json* tmplKey = nullptr;
    if (auto it = j.find("template"); it != j.end()) tmplKey = &*it;
    // The name comes from the "name" key, else the template's name, else the default passed in.
    std::string name = defaultName;
    if (tmplKey && tmplKey->is_string()) name = tmplKey->get<std::string>();
    // A bad name does not stop the build: the fallback name serves for paths in messages, and
    // later mistakes still come to light. Names may not hold '/' because it separates the parts of
    // a lookup path.
    bool nameOk = true;
    if (auto it = j.find("name"); it != j.end()) {
        if (!it->is_string() || it->get<std::string>().empty() ||
            it->get<std::string>().find('/') != std::string::npos) {
            error(scope, join(parentPath, it->is_string() ? it->get<std::string>() : "?"), "", "",
                  "key \"name\": expected a name without '/', got " +
                      (it->is_string() ? "\"" + it->get<std::string>() + "\"" : jsonKind(*it)));
            nameOk = false;
        } else {
            name = it->get<std::string>();
        }
    }
    std::string path = join(parentPath, name);

    GameObject* o = nullptr;
    bool merge = false;
    if (tmplKey) {
        if (!tmplKey->is_string()) {
            error(scope, path, "", "", "key \"template\": expected a template name, got " + jsonKind(*tmplKey));
            return nullptr;
        }
        const TemplateSource* t = hooks_.findTemplate ? hooks_.findTemplate(tmplKey->get<std::string>()) : nullptr;
        if (!t) {
            error(scope, path, "", "", "no template named \"" + tmplKey->get<std::string>() + "\"");
            return nullptr;
        }
        // The instance is built completely from its own file first; the keys beside "template" are
        // then laid over it by applyKeys() below.
        o = instanceOf(*t, parent, &scope, path);
        if (!o) return nullptr;
        if (nameOk) o->name = name;
        // Components and children listed here adjust those the template made, where they match,
        // instead of adding second ones.
        merge = true;
    } else {
        o = create(name, parent);
    }
    // Lookups in this file start from these roots. Children need no entry, as they are found by
    // path below their root. A template instance gets a separate entry in the template's own
    // scope.
    if (kind != RootKind::None) scope.roots.emplace_back(name, o);
    applyKeys(o, j, scope, path, kind, merge);
    return o;
}

// Returns 0..31 for a valid number, what the hook gives for a name, and -1 once the problem has
// been reported. An empty path means the value belongs to the file and not to an object.
int SceneBuilder::readLayer(const Json& v, const Scope& scope, const std::string& path, const std::string& what) {
    auto fail = [&](const std::string& m) {
        if (path.empty())
            fileError(scope.file, what + m);
        else
            error(scope, path, "", "", what + m);
        return -1;
    };
    if (v.is_number_integer()) {
        // Read as 64 bits so that the range test sees the real value: cut to 32 bits, 4294967297
        // would become 1 and pass.
        int64_t l = v.get<int64_t>();
        if (l < 0 || l > 31) return fail("layer " + std::to_string(l) + " is out of range 0..31");
        return int(l);
    }
    if (v.is_string()) {
        int l = hooks_.layerByName ? hooks_.layerByName(v.get<std::string>()) : -1;
        if (l < 0) return fail("no layer named \"" + v.get<std::string>() + "\"");
        return l;
    }
    return fail("expected a layer number or name, got " + jsonKind(v));
}

void SceneBuilder::applyKeys(GameObject* o, const Json& j, Scope& scope, const std::string& path, RootKind kind,
                             bool merge) {
    // Serves the position, rotation and scale readers here. Component fields get a fresh context
    // in finish().
    Context ctx(*this, scope);
    for (auto& [k, v] : j.items()) {
        if (!known(kObjectKeys, k)) {
            error(scope, path, "", "", "unknown key \"" + k + "\" (keys: " + keyList(kObjectKeys) + ")");
            continue;
        }
        // Captured by name: clang 14 cannot capture a structured binding.
        auto keyError = [&, &key = k](const std::string& m) { error(scope, path, "", "", "key \"" + key + "\": " + m); };
        // Caught per key, so one bad value leaves the object's other keys in force.
        // applyComponents() and applyChildren() throw the same way when their value is not a list.
        try {
            if (k == "tag") {
                if (!v.is_string()) throw FieldError("expected a string, got " + jsonKind(v));
                o->tag = v.get<std::string>();
            } else if (k == "layer") {
                int l = readLayer(v, scope, path, "key \"layer\": ");
                if (l >= 0) o->setLayer(l);
            } else if (k == "active") {
                if (!v.is_boolean()) throw FieldError("expected true or false, got " + jsonKind(v));
                o->setActive(v.get<bool>());
            } else if (k == "position") {
                // Read into a local first, so a value that fails to convert leaves the transform
                // as it was; rotation and scale do likewise.
                Vec3 p;
                FieldCodec<Vec3>::read(p, v, ctx);
                o->transform().setLocalPosition(p);
            } else if (k == "rotation") {
                Quat q;
                FieldCodec<Quat>::read(q, v, ctx);
                o->transform().setLocalRotation(q);
            } else if (k == "scale") {
                Vec3 s;
                FieldCodec<Vec3>::read(s, v, ctx);
                o->transform().setLocalScale(s);
            } else if (k == "keepAcrossLoads") {
                if (!v.is_boolean()) throw FieldError("expected true or false, got " + jsonKind(v));
                if (!v.get<bool>()) continue;
                // The same template may be placed as a root, where the key counts, or under a
                // parent, where it is ignored without an error. For an ordinary child the key is a
                // mistake and is reported.
                if (kind == RootKind::TemplateRoot && o->transform().parent()) continue;  // placed inside another
                if (kind == RootKind::None || o->transform().parent())
                    throw FieldError("only root objects can be kept across loads");
                o->dontDestroyOnLoad();
            } else if (k == "components") {
                applyComponents(o, v, scope, path, merge);
            } else if (k == "children") {
                applyChildren(o, v, scope, path, merge);
            }
        } catch (const FieldError& e) {
            keyError(e.what());
        }
    }
}

void SceneBuilder::applyComponents(GameObject* o, const Json& list, Scope& scope, const std::string& path,
                                   bool merge) {
    if (!list.is_array()) throw FieldError("expected a list of components, got " + jsonKind(list));
    // Components already matched to an entry of this list, so each is used once. If the template
    // made two of a type and the list has three, the first two entries adjust those in order and
    // the third adds one.
    std::vector<Component*> claimed;
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& cj = list[i];
        std::string label = "#" + std::to_string(i);
        if (!cj.is_object()) {
            error(scope, path, label, "", "expected a component {\"type\": ...}, got " + jsonKind(cj));
            continue;
        }
        auto t = cj.find("type");
        if (t == cj.end() || !t->is_string()) {
            error(scope, path, label, "", "key \"type\": expected a component type name");
            continue;
        }
        std::string type = t->get<std::string>();
        const ClassInfo* info = classes::find(type);
        if (!info) {
            error(scope, path, type, "", "unknown component type");
            continue;
        }
        if (!info->create) {
            error(scope, path, type, "", "abstract component type cannot be created");
            continue;
        }
        Component* c = nullptr;
        // Matches the exact class, not a base class. Without merge each entry adds a component.
        if (merge)
            for (auto& existing : o->components())
                if (&existing->classInfo() == info &&
                    std::find(claimed.begin(), claimed.end(), existing.get()) == claimed.end()) {
                    c = existing.get();
                    break;
                }
        if (!c) c = o->addComponent(type);
        if (!c) {
            error(scope, path, type, "", "could not be added");
            continue;
        }
        claimed.push_back(c);
        for (auto& [k, v] : cj.items()) {
            if (k == "type") continue;
            // Applied at once, unlike the fields below, which wait for finish().
            if (k == "enabled") {
                if (!v.is_boolean())
                    error(scope, path, type, k, "expected true or false, got " + jsonKind(v));
                else
                    c->setEnabled(v.get<bool>());
                continue;
            }
            const FieldInfo* f = info->findField(k);
            if (!f || !f->read) {
                std::string names;
                for (const FieldInfo* x : info->allFields()) names += (names.empty() ? "" : ", ") + x->name;
                error(scope, path, type, k, "unknown field (fields: " + (names.empty() ? "none" : names) + ")");
                continue;
            }
            // Queued, not read, since the value may name an object that has not been made yet. The
            // value and the scope are held by address, the path and type by copy.
            tasks_.push_back({c, f, &v, &scope, path, type});
        }
    }
}

void SceneBuilder::applyChildren(GameObject* o, const Json& list, Scope& scope, const std::string& path, bool merge) {
    if (!list.is_array()) throw FieldError("expected a list of objects, got " + jsonKind(list));
    for (const Json& cj : list) {
        // An entry with "template" asks for a new instance even if a child has that name. Entries
        // with a missing or unusable name, or that are not objects, fall through to makeObject(),
        // which reports what is wrong with them.
        if (merge && cj.is_object() && !cj.contains("template")) {
            auto n = cj.find("name");
            if (n != cj.end() && n->is_string() && !n->get<std::string>().empty() &&
                n->get<std::string>().find('/') == std::string::npos) {
                if (Transform* existing = o->transform().find(n->get<std::string>())) {
                    // The child exists already, so only the keys given here change. Merging
                    // continues below it, which lets a placement reach deep into a template.
                    applyKeys(&existing->gameObject(), cj, scope, join(path, n->get<std::string>()), RootKind::None,
                              true);
                    continue;
                }
            }
        }
        makeObject(cj, scope, path, o, RootKind::None, "GameObject");
    }
}

bool SceneBuilder::excluded(const GameObject* root) const {
    for (auto& r : excluded_)
        if (r.get() == root) return true;
    return false;
}

// Searches the scope's own roots first, so a template's fields find their own instance before
// anything of the same name in the world. Returns null for an empty path or when nothing matches.
GameObject* SceneBuilder::lookup(const Scope& scope, std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return nullptr;
    auto under = [&](GameObject* root, std::string_view rootPath) -> GameObject* {
        if (path == rootPath) return root;
        // The character after the root's name must be '/'. With root "Hero", the path "Hero/Gun"
        // searches for "Gun" below it, while "Heroine" does not match. The size test comes first
        // and keeps the index in range.
        if (path.size() > rootPath.size() && path.substr(0, rootPath.size()) == rootPath &&
            path[rootPath.size()] == '/') {
            Transform* t = root->transform().find(path.substr(rootPath.size() + 1));
            return t ? &t->gameObject() : nullptr;
        }
        return nullptr;
    };
    // A root that matches by name but lacks the rest of the path does not end the search; the next
    // one is tried.
    for (auto& [rootPath, o] : scope.roots)
        if (GameObject* found = under(o, rootPath)) return found;
    for (GameObject* root : world_.roots()) {
        if (root->destroyRequested() || excluded(root)) continue;
        if (GameObject* found = under(root, root->name)) return found;
    }
    return nullptr;
}

bool SceneBuilder::finish() {
    for (auto& t : tasks_) {
        Component* c = t.component.get();
        // The component may have been destroyed since its field was queued.
        if (!c) continue;
        Context ctx(*this, *t.scope);
        try {
            t.field->read(*c, *t.value, ctx);
            // Reached only when the read did not throw, so fieldsRead lists the fields that really
            // took a value from the file.
            fieldsRead.emplace_back(c, t.field);
        } catch (const FieldError& e) {
            error(*t.scope, t.objectPath, t.type, t.field->name, e.what());
        } catch (const std::exception& e) {
            error(*t.scope, t.objectPath, t.type, t.field->name, e.what());
        }
    }
    // A second call reads nothing again, and from here on the documents are no longer needed.
    tasks_.clear();
    return ok();
}

std::vector<GameObject*> SceneBuilder::allObjects() const {
    std::vector<GameObject*> out;
    // Roots destroyed in the meantime give null and are skipped.
    for (auto& r : made_)
        if (GameObject* o = r.get()) o->transform().descendants(out);
    return out;
}

// Ends loading and keeps the objects. Errors are not examined here, so the caller must act on the
// result of finish() first. A repeated call just returns the list again.
std::vector<GameObject*> SceneBuilder::commit() {
    std::vector<GameObject*> all = allObjects();
    if (!committed_) {
        committed_ = true;
        world_.endLoading();
    }
    return all;
}

// Destroys the roots in reverse order of making, and clears the raw pointers and tasks that
// referred to them. The errors stay, so errorText() still works afterwards.
void SceneBuilder::rollback() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
        if (GameObject* o = it->get()) world_.destroyImmediate(o);
    made_.clear();
    roots_.clear();
    tasks_.clear();
}

}  // namespace pf
