#pragma once
// Scene objects and their transforms.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Value.h"

namespace pf {

class Component;
class GameObject;
struct ClassInfo;
namespace detail {
class WorldState;
struct PhysicsImpl;
}

enum class Space { Self, World };

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    GameObject& gameObject() const { return owner_; }

    // Local pose.
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& q);
    void setLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const;
    void setLocalEulerAngles(const Vec3& e);
    // Position, rotation and scale of another transform, bit for bit.
    void setLocalPose(const Transform& from);

    // World pose.
    Vec3 position() const { return parent_ ? positionUnderParent() : localPosition_; }
    Quat rotation() const { return parent_ ? rotationUnderParent() : localRotation_; }
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    void setPositionAndRotation(const Vec3& p, const Quat& q);
    Vec3 eulerAngles() const;
    void setEulerAngles(const Vec3& e);
    Vec3 lossyScale() const { return parent_ ? lossyScaleUnderParent() : localScale_; }

    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;
    void setForward(const Vec3& f);
    void setUp(const Vec3& u);

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;
    Vec3 transformPoint(const Vec3& p) const {
        Vec3 local = localPosition_ + pf::rotate(localRotation_, localScale_ * p);
        return parent_ ? parentTransformPoint(local) : local;
    }
    Vec3 inverseTransformPoint(const Vec3& p) const;
    Vec3 transformDirection(const Vec3& d) const;  // rotation only
    Vec3 inverseTransformDirection(const Vec3& d) const;
    Vec3 transformVector(const Vec3& v) const;  // rotation and scale
    Vec3 inverseTransformVector(const Vec3& v) const;

    void translate(const Vec3& v, Space space = Space::Self);
    void translate(const Vec3& v, const Transform& relativeTo);
    void rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    void rotate(const Vec3& axis, float degrees, Space space = Space::Self);
    void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void lookAt(const Vec3& worldPoint, const Vec3& worldUp = vec::up);
    void lookAt(const Transform& target, const Vec3& worldUp = vec::up);

    Transform* parent() const;
    // Keeps the world pose by default; otherwise keeps the local values.
    void setParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    size_t childCount() const { return children_.size(); }
    Transform& child(size_t i) const;
    const std::vector<GameObject*>& children() const { return children_; }
    // Direct child by name; "A/B" walks down.
    Transform* find(std::string_view path) const;
    bool isChildOf(const Transform& ancestor) const;
    size_t siblingIndex() const;
    void setSiblingIndex(size_t i);
    // "/A/B/C"
    std::string path() const;
    // Depth first, this object first.
    void descendants(std::vector<GameObject*>& out, bool includeSelf = true) const;
    // Ancestors above this transform (0 for a root).
    size_t depth() const;

    // Bumped on every change of this transform or an ancestor; physics uses it to
    // notice teleports.
    uint64_t version() const { return version_; }
    // Bumped on every change of any transform, so physics queries can skip looking for
    // moves when nothing moved.
    static uint64_t changeCount() { return changes_; }

private:
    friend class GameObject;
    friend class World;
    friend class detail::WorldState;
    friend struct detail::PhysicsImpl;
    // A body's pose after a physics step: its rotation is already of unit length.
    void setPhysicsPose(const Vec3& p, const Quat& unitRotation) {
        if (parent_) return setPositionAndRotation(p, unitRotation);
        localPosition_ = p;
        localRotation_ = unitRotation;
        changed();
    }
    // Physics reads poses and versions every step: the common case (a root, no children)
    // stays inline.
    void changed() {
        ++changes_;
        ++version_;
        if (!children_.empty()) childrenChanged();
    }
    void childrenChanged();
    Vec3 positionUnderParent() const;
    Quat rotationUnderParent() const;
    Vec3 lossyScaleUnderParent() const;
    Vec3 parentTransformPoint(const Vec3& p) const;
    static inline uint64_t changes_ = 0;
    GameObject& owner_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    uint64_t version_ = 1;
};

class GameObject : public Entity {
public:
    explicit GameObject(std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";

    int layer() const { return layer_; }
    void setLayer(int layer);
    // Bumped on every layer change of any object, so physics can skip looking for them.
    static uint64_t layerChanges() { return layerChanges_; }
    void setLayerRecursively(int layer);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    void setActiveRecursively(bool active);
    bool compareTag(std::string_view t) const { return tag == t; }

    // Survives scene loads (applies to the root it belongs to).
    void dontDestroyOnLoad();
    bool keptAcrossLoads() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Handles to this object's components in execution order (rank, then creation), appended
    // to `out`: the order contact callbacks and other per-object deliveries use.
    void componentsInRankOrder(std::vector<Ref<Component>>& out) const;

    template <class T, class... Args>
    T* addComponent(Args&&... args);
    // By registered class name; null (and an error logged) when unknown.
    Component* addComponent(std::string_view className);
    // By class description; null (and an error logged) for an abstract class.
    Component* addComponent(const ClassInfo& info);

    template <class T>
    T* getComponent() const;
    Component* getComponent(std::string_view className) const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;

    // Every component of this object that handles the message (disabled ones too).
    void sendMessage(std::string_view message, const Value& arg = {});
    // This object and its descendants.
    void broadcastMessage(std::string_view message, const Value& arg = {});
    // This object and its ancestors.
    void sendMessageUpwards(std::string_view message, const Value& arg = {});
    // A message with any number of values (and its source, for remote calls); gives how many
    // handlers ran.
    int sendMessageArgs(std::string_view message, std::span<const Value> args, const MessageSource& source = {});

private:
    friend class World;
    friend class Transform;
    friend class detail::WorldState;
    void addExisting(std::unique_ptr<Component> c);
    void refreshActive(bool parentActive);
    static inline uint64_t layerChanges_ = 0;
    int layer_ = 0;
    uint32_t worldIndex_ = 0;   // position in the world's object list
    uint32_t deleteBatch_ = 0;  // which teardown is deleting it
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool keep_ = false;
    Transform transform_{*this};
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace pf

#include "platform/Component.h"

namespace pf {

inline Transform& Component::transform() const { return object_->transform(); }

template <class T, class... Args>
T* GameObject::addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    addExisting(std::move(c));
    return raw;
}

template <class T>
T* GameObject::getComponent() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested()) return t;
    return nullptr;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (GameObject* ch : transform_.children())
        if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->transform_.parent_)
        if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested()) out.push_back(t);
    return out;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<GameObject*> all;
    transform_.descendants(all);
    std::vector<T*> out;
    for (GameObject* o : all) {
        if (!includeInactive && !o->activeInHierarchy_) continue;
        for (auto* t : o->getComponents<T>()) out.push_back(t);
    }
    return out;
}

}  // namespace pf
