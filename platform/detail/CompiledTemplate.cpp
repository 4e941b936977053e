/*
 * Flattens a built prototype into lists of objects and components, then makes copies from those
 * lists. The constructor numbers objects first and components after them, both in one index_;
 * clone builds new objects and components in the same order, so the number found for a prototype
 * entity picks its copy. Fields are copied last, through Mapping, which also notices handles that
 * leave the prototype and so makes clone fail.
 */
#include "platform/detail/CompiledTemplate.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Object.h"
#include "platform/World.h"

namespace pf::detail {

class CompiledTemplate::Mapping : public CloneContext {
public:
    Mapping(const CompiledTemplate& t, World& w, const std::vector<GameObject*>& objects,
            const std::vector<Component*>& components)
        : t_(t), w_(w), objects_(objects), components_(components) {}

    // Numbers below the object count are objects, the rest components: with 3 objects, 4 means
    // components_[1]. An entity outside the prototype sets the flag, which clone checks once the
    // fields are copied.
    Entity* cloneOf(Entity* e) override {
        if (!e) return nullptr;
        auto it = t_.index_.find(e);
        if (it == t_.index_.end()) {
            outside = true;
            return e;
        }
        size_t i = size_t(it->second);
        return i < objects_.size() ? static_cast<Entity*>(objects_[i]) : components_[i - objects_.size()];
    }
    // Codecs written and read back name objects by their path under the prototype.
    GameObject* findObject(std::string_view path) override {
        GameObject* o = w_.findByPath(path);
        return o ? static_cast<GameObject*>(cloneOf(o)) : nullptr;
    }
    World* world() override { return &w_; }

    bool outside = false;

private:
    const CompiledTemplate& t_;
    World& w_;
    const std::vector<GameObject*>& objects_;
    const std::vector<Component*>& components_;
};

CompiledTemplate::CompiledTemplate(GameObject& prototype,
                                   const std::vector<std::pair<Component*, const FieldInfo*>>& fieldsRead,
                                   bool keepAcrossLoads)
    : root_(&prototype), keep_(keepAcrossLoads) {
    std::vector<GameObject*> all;
    prototype.transform().descendants(all);
    for (GameObject* o : all) {
        int parent = -1;
        // index_.at needs the parent numbered already, so the walk must list the prototype first
        // and parents before children.
        if (o != &prototype) parent = index_.at(&o->transform().parent()->gameObject());
        index_[o] = int(nodes_.size());
        nodes_.push_back({o, parent});
    }
    for (size_t n = 0; n < nodes_.size(); ++n)
        for (auto& c : nodes_[n].proto->components())
            parts_.push_back({c.get(), int(n), &c->classInfo(), {}});
    // The builder made components in file order (children before their parent's own): clones
    // keep that creation order.
    std::stable_sort(parts_.begin(), parts_.end(),
                     [](const Part& a, const Part& b) { return a.proto->creationOrder() < b.proto->creationOrder(); });
    std::unordered_map<const Component*, size_t> partOf;
    for (size_t p = 0; p < parts_.size(); ++p) {
        // Components are numbered only now, since the sort above settles their positions.
        index_[parts_[p].proto] = int(nodes_.size() + p);
        partOf[parts_[p].proto] = p;
    }
    for (auto& [c, f] : fieldsRead) {
        auto it = partOf.find(c);
        // Components outside the prototype are skipped, and a field read twice is kept once.
        if (it == partOf.end()) continue;
        auto& fields = parts_[it->second].fields;
        if (std::find(fields.begin(), fields.end(), f) == fields.end()) fields.push_back(f);
    }
}

bool CompiledTemplate::clone(World& w, std::string rootName, std::vector<GameObject*>& made) const {
    std::vector<GameObject*> objects(nodes_.size());
    std::vector<Component*> components(parts_.size());
    for (size_t n = 0; n < nodes_.size(); ++n) {
        const GameObject& from = *nodes_[n].proto;
        GameObject* parent = nodes_[n].parent < 0 ? nullptr : objects[size_t(nodes_[n].parent)];
        GameObject* o = w.createObject(n == 0 ? std::move(rootName) : from.name, parent);
        o->tag = from.tag;
        if (from.layer() != 0) o->setLayer(from.layer());
        o->transform().setLocalPose(from.transform());
        if (!from.activeSelf()) o->setActive(false);
        objects[n] = o;
    }
    if (keep_) objects[0]->dontDestroyOnLoad();
    // All components are made before any field is copied, since a field may refer to a component
    // that comes later. Fields not listed in a part keep what addComponent gave them.
    for (size_t p = 0; p < parts_.size(); ++p) {
        const Part& part = parts_[p];
        Component* c = objects[size_t(part.node)]->addComponent(*part.info);
        if (!part.proto->enabled()) c->setEnabled(false);
        components[p] = c;
    }
    Mapping map(*this, w, objects, components);
    bool failed = false;
    try {
        for (size_t p = 0; p < parts_.size(); ++p)
            for (const FieldInfo* f : parts_[p].fields) f->copy(*components[p], *parts_[p].proto, map);
    } catch (const std::exception&) {
        failed = true;  // a codec refused its own output: the file path reports it properly
    }
    if (failed || map.outside) {
        // Removes the half-made copy; made is filled only on success, so the caller has nothing to
        // undo.
        w.destroyImmediate(objects[0]);
        return false;
    }
    made.insert(made.end(), objects.begin(), objects.end());
    return true;
}

}  // namespace pf::detail
