#pragma once
// A template parsed and built once (its prototype), flattened for cloning: objects in creation
// order with their parents, components with the fields the file set. A clone copies poses,
// flags and those fields from the prototype instead of reading the file again.
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Ref.h"

namespace pf {
class Component;
class GameObject;
class World;
struct ClassInfo;
struct FieldInfo;
}  // namespace pf

namespace pf::detail {

class CompiledTemplate {
public:
    // `fieldsRead` lists what the prototype's builder read; `keepAcrossLoads` is the root's flag
    // as built.
    CompiledTemplate(GameObject& prototype, const std::vector<std::pair<Component*, const FieldInfo*>>& fieldsRead,
                     bool keepAcrossLoads);

    // Whether the prototype still exists.
    bool valid() const { return root_.get() != nullptr; }

    // Builds a copy named `rootName` while the world holds back awake (the caller has called
    // beginLoading and wakes `made` later). False, with nothing left behind, when a field of
    // the prototype points outside it: such templates must be built from the file each time.
    bool clone(World& w, std::string rootName, std::vector<GameObject*>& made) const;

private:
    struct Node {
        GameObject* proto;
        int parent;  // index into nodes_, -1 for the root
    };
    struct Part {
        Component* proto;
        int node;
        const ClassInfo* info;
        std::vector<const FieldInfo*> fields;
    };
    class Mapping;

    Ref<GameObject> root_;
    std::vector<Node> nodes_;
    std::vector<Part> parts_;  // in the prototype's creation order
    std::unordered_map<const Entity*, int> index_;  // node index, or nodes_.size() + part index
    bool keep_;
};

}  // namespace pf::detail
