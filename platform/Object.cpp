/*
 * Keeps the scene hierarchy's poses, activity flags and messages consistent. Transforms store
 * local values only; world values are worked out on demand by walking up the parents, and world
 * setters convert back to local ones. Pose writes end in changed(), which bumps the version of the
 * whole subtree. Activity is pushed down the tree and the objects that switched are handed to the
 * world state in batches. Message delivery collects handles first, because a handler may alter the
 * scene while it runs.
 */
#include "platform/Object.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "platform/detail/PhaseList.h"
#include "platform/detail/WorldState.h"

namespace pf {

// ---- Transform ----------------------------------------------------------------------

void Transform::childrenChanged() {
    // Each child's changed() calls back here for its own children, so the change reaches the whole
    // subtree. The global count therefore grows by one per transform touched, not one per call.
    for (GameObject* c : children_) c->transform_.changed();
}

void Transform::setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    changed();
}
void Transform::setLocalRotation(const Quat& q) {
    // World queries invert and chain these rotations, so they are kept at unit length.
    localRotation_ = glm::normalize(q);
    changed();
}
void Transform::setLocalScale(const Vec3& s) {
    localScale_ = s;
    changed();
}
void Transform::setLocalPose(const Transform& from) {
    // Writes the fields directly: normalizing again could alter the last bits, and three setters
    // would count three changes.
    localPosition_ = from.localPosition_;
    localRotation_ = from.localRotation_;
    localScale_ = from.localScale_;
    changed();
}
Vec3 Transform::localEulerAngles() const { return pf::eulerAngles(localRotation_); }
void Transform::setLocalEulerAngles(const Vec3& e) { setLocalRotation(euler(e)); }

// These helpers use parent_ without a test; their inline callers in the header test it first. Each
// call climbs one level, so the cost grows with depth.
Vec3 Transform::positionUnderParent() const { return parent_->transform_.transformPoint(localPosition_); }
Quat Transform::rotationUnderParent() const { return parent_->transform_.rotation() * localRotation_; }
Vec3 Transform::parentTransformPoint(const Vec3& p) const { return parent_->transform_.transformPoint(p); }
void Transform::setPosition(const Vec3& p) {
    // With a parent at x = 10 and scale 2, a world x of 14 is stored as (14 - 10) / 2 = 2.
    localPosition_ = parent_ ? parent_->transform_.inverseTransformPoint(p) : p;
    changed();
}
void Transform::setRotation(const Quat& q) {
    Quat n = glm::normalize(q);
    // World rotation is parent * local, so local is inverse(parent) * world. Normalizing again
    // removes the rounding error of the product.
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->transform_.rotation()) * n) : n;
    changed();
}
void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
    // One change, not two: children and the change count see a single move.
    Quat n = glm::normalize(q);
    if (parent_) {
        localPosition_ = parent_->transform_.inverseTransformPoint(p);
        localRotation_ = glm::normalize(glm::inverse(parent_->transform_.rotation()) * n);
    } else {
        localPosition_ = p;
        localRotation_ = n;
    }
    changed();
}
Vec3 Transform::eulerAngles() const { return pf::eulerAngles(rotation()); }
void Transform::setEulerAngles(const Vec3& e) { setRotation(euler(e)); }
// Multiplies scales axis by axis and ignores rotation, so under a rotated, unevenly scaled parent
// it only approximates what localToWorldMatrix() does.
Vec3 Transform::lossyScaleUnderParent() const { return parent_->transform_.lossyScale() * localScale_; }

Vec3 Transform::forward() const { return pf::rotate(rotation(), vec::forward); }
Vec3 Transform::right() const { return pf::rotate(rotation(), vec::right); }
Vec3 Transform::up() const { return pf::rotate(rotation(), vec::up); }
void Transform::setForward(const Vec3& f) { setRotation(lookRotation(f, vec::up)); }
// Starts from the world up axis, not the current one, so the previous heading is dropped.
void Transform::setUp(const Vec3& u) { setRotation(fromToRotation(vec::up, u)); }

Mat4 Transform::localToWorldMatrix() const {
    Mat4 local = trs(localPosition_, localRotation_, localScale_);
    if (!parent_) return local;
    // The parent goes on the left so that the local matrix is applied to a point first.
    return parent_->transform_.localToWorldMatrix() * local;
}
// Inverts the combined matrix, so it needs a non-zero scale on every axis up to the root.
Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::inverseTransformPoint(const Vec3& p) const {
    // Undoes transformPoint in reverse order: the ancestors first, then position, rotation and
    // scale. For a root at x = 1 with scale 2, world x = 5 gives (5 - 1) / 2 = 2.
    Vec3 inParent = parent_ ? parent_->transform_.inverseTransformPoint(p) : p;
    Vec3 d = pf::rotate(glm::inverse(localRotation_), inParent - localPosition_);
    // A zero scale flattens the axis, so no original coordinate can be recovered; 0 keeps
    // infinities and NaN out of the result.
    auto safeDiv = [](float a, float b) { return b == 0.f ? 0.f : a / b; };
    return {safeDiv(d.x, localScale_.x), safeDiv(d.y, localScale_.y), safeDiv(d.z, localScale_.z)};
}
Vec3 Transform::transformDirection(const Vec3& d) const { return pf::rotate(rotation(), d); }
Vec3 Transform::inverseTransformDirection(const Vec3& d) const { return pf::rotate(glm::inverse(rotation()), d); }
Vec3 Transform::transformVector(const Vec3& v) const {
    // Same order as transformPoint but without positions, so moving an object doesn't affect the
    // result. Scale does change the length, unlike in transformDirection.
    Vec3 local = pf::rotate(localRotation_, localScale_ * v);
    return parent_ ? parent_->transform_.transformVector(local) : local;
}
Vec3 Transform::inverseTransformVector(const Vec3& v) const {
    Vec3 inParent = parent_ ? parent_->transform_.inverseTransformVector(v) : v;
    Vec3 d = pf::rotate(glm::inverse(localRotation_), inParent);
    auto safeDiv = [](float a, float b) { return b == 0.f ? 0.f : a / b; };
    return {safeDiv(d.x, localScale_.x), safeDiv(d.y, localScale_.y), safeDiv(d.z, localScale_.z)};
}

void Transform::translate(const Vec3& v, Space space) {
    // Self turns v by the rotation only, so the distance travelled in the world doesn't depend on
    // scale.
    setPosition(position() + (space == Space::Self ? transformDirection(v) : v));
}
void Transform::translate(const Vec3& v, const Transform& relativeTo) {
    setPosition(position() + relativeTo.transformDirection(v));
}
void Transform::rotate(const Vec3& e, Space space) {
    Quat q = euler(e);
    // Multiplying on the right turns about the object's own axes, on the left about the world
    // axes.
    if (space == Space::Self)
        setLocalRotation(localRotation_ * q);
    else
        setRotation(q * rotation());
}
void Transform::rotate(const Vec3& axis, float degrees, Space space) {
    Quat q = angleAxis(degrees, axis);
    if (space == Space::Self)
        setLocalRotation(localRotation_ * q);
    else
        setRotation(q * rotation());
}
void Transform::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    Quat q = angleAxis(degrees, axis);
    // Swings the position around the point, then turns the object by the same amount so it keeps
    // facing the point the same way. Half a turn about the y axis at the origin takes (1, 0, 0) to
    // (-1, 0, 0).
    setPosition(point + pf::rotate(q, position() - point));
    setRotation(q * rotation());
}
void Transform::lookAt(const Vec3& p, const Vec3& worldUp) {
    Vec3 d = p - position();
    // A target at the object's own position gives no direction, so the rotation is left alone.
    if (magnitude(d) < kEpsilon) return;
    setRotation(lookRotation(d, worldUp));
}
void Transform::lookAt(const Transform& t, const Vec3& worldUp) { lookAt(t.position(), worldUp); }

Transform* Transform::parent() const { return parent_ ? &parent_->transform_ : nullptr; }

// A null parent makes this a root. Setting the current parent again returns early and leaves the
// sibling order as it is.
void Transform::setParent(Transform* parent, bool worldPositionStays) {
    GameObject* np = parent ? &parent->owner_ : nullptr;
    if (np == parent_) return;
    // The walk starts at the new parent itself, so parenting an object to itself is refused too. A
    // cycle would make the upward walks and recursive pose queries endless.
    for (GameObject* a = np; a; a = a->transform_.parent_)
        if (a == &owner_) {
            log::error("Cannot make \"" + owner_.name + "\" a child of its own descendant");
            return;
        }
    // Read the world pose before relinking: these calls go through parent_ and would give
    // different values afterwards.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) std::erase(parent_->transform_.children_, &owner_);
    parent_ = np;
    // The object becomes the last sibling. The list holds plain pointers and owns nothing.
    if (np) np->transform_.children_.push_back(&owner_);
    if (worldPositionStays) {
        localPosition_ = np ? np->transform_.inverseTransformPoint(wp) : wp;
        localRotation_ = np ? glm::normalize(glm::inverse(np->transform_.rotation()) * wr) : wr;
        Vec3 ps = np ? np->transform_.lossyScale() : vec::one;
        auto safeDiv = [](float a, float b) { return b == 0.f ? 0.f : a / b; };
        // A world scale of 6 under a parent scale of 2 is stored as 3; a parent scale of 0 stores
        // 0.
        localScale_ = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
    }
    changed();
    // Comes last, so activity callbacks find the links and the pose already final. A root counts
    // as having an active parent.
    owner_.refreshActive(np ? np->activeInHierarchy_ : true);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = &t->parent_->transform_;
    return t;
}
// at() throws std::out_of_range for a bad index.
Transform& Transform::child(size_t i) const { return children_.at(i)->transform_; }

// An empty path gives this transform, and null means some step had no match. "A/B" looks for A
// here, then for B under A. Only the first live child with a matching name is followed: if two are
// called A and just the second has a B, the result is null.
Transform* Transform::find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        const Transform* next = nullptr;
        for (GameObject* c : t->children_)
            if (c->name == head && !c->destroyRequested()) {
                next = &c->transform_;
                break;
            }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

// The walk includes this transform, so a transform counts as a child of itself.
bool Transform::isChildOf(const Transform& a) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == &a) return true;
    return false;
}
size_t Transform::siblingIndex() const {
    if (!parent_) return 0;
    auto& v = parent_->transform_.children_;
    return size_t(std::find(v.begin(), v.end(), &owner_) - v.begin());
}
void Transform::setSiblingIndex(size_t i) {
    if (!parent_) return;
    auto& v = parent_->transform_.children_;
    std::erase(v, &owner_);
    // The index applies to the list after removal and is capped at its end: in A, B, C, moving A
    // to 1 gives B, A, C, and moving it to 9 gives B, C, A.
    v.insert(v.begin() + std::min(i, v.size()), &owner_);
}
std::string Transform::path() const {
    std::string p = parent_ ? parent_->transform_.path() : std::string();
    return p + "/" + owner_.name;
}
void Transform::descendants(std::vector<GameObject*>& out, bool includeSelf) const {
    // Without recursion: hierarchies may come from data.
    if (includeSelf) out.push_back(&owner_);
    if (children_.empty()) return;
    // Children are stacked in reverse so the first is popped first. With B and C under A, and D
    // under B, the output is A, B, D, C.
    std::vector<GameObject*> todo(children_.rbegin(), children_.rend());
    while (!todo.empty()) {
        GameObject* o = todo.back();
        todo.pop_back();
        out.push_back(o);
        const auto& ch = o->transform_.children_;
        todo.insert(todo.end(), ch.rbegin(), ch.rend());
    }
}

size_t Transform::depth() const {
    size_t d = 0;
    for (const GameObject* p = parent_; p; p = p->transform_.parent_) ++d;
    return d;
}

// ---- GameObject -----------------------------------------------------------------------

GameObject::GameObject(std::string n) : name(std::move(n)) {}
GameObject::~GameObject() = default;

void GameObject::setLayer(int l) {
    if (l < 0 || l > 31) {
        log::error("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    // Only a real change moves the counter, so setting the same layer again causes no extra work
    // for its readers.
    if (layer_ != l) ++layerChanges_;
    layer_ = l;
}
void GameObject::setLayerRecursively(int l) {
    setLayer(l);
    for (GameObject* c : transform_.children_) c->setLayerRecursively(l);
}

void GameObject::setActive(bool a) {
    // Compares the object's own flag only. Under an inactive parent the flag is stored, but the
    // refresh finds no effective change and reports nothing.
    if (activeSelf_ == a) return;
    activeSelf_ = a;
    GameObject* p = transform_.parent_;
    refreshActive(p ? p->activeInHierarchy_ : true);
}
void GameObject::setActiveRecursively(bool a) {
    std::vector<GameObject*> all;
    transform_.descendants(all);
    // Every own flag first, so the one refresh below sees the final state.
    for (GameObject* o : all) o->activeSelf_ = a;
    GameObject* p = transform_.parent_;
    refreshActive(p ? p->activeInHierarchy_ : true);
}

void GameObject::refreshActive(bool parentActive) {
    // Every flag of the hierarchy first, then one batch of callbacks in execution order.
    std::vector<GameObject*> on, off;
    std::vector<std::pair<GameObject*, bool>> todo{{this, parentActive}};
    while (!todo.empty()) {
        auto [o, above] = todo.back();
        todo.pop_back();
        // An object is active only if its own flag and all those above it are set. The result is
        // passed down as the parent state for its children.
        bool now = above && o->activeSelf_;
        if (now != o->activeInHierarchy_) {
            o->activeInHierarchy_ = now;
            (now ? on : off).push_back(o);
        }
        // Children are queued even when this object didn't switch, since their own flags may have
        // been rewritten by setActiveRecursively().
        const auto& ch = o->transform_.children_;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) todo.emplace_back(*it, now);
    }
    auto& st = detail::state(world());
    if (!off.empty()) st.activityChanged(off, false);
    if (!on.empty()) st.activityChanged(on, true);
}

// The mark stays on whichever object is the root now. keptAcrossLoads() looks up the root afresh,
// so moving this object under another root later can change its answer.
void GameObject::dontDestroyOnLoad() { transform_.root()->gameObject().keep_ = true; }
bool GameObject::keptAcrossLoads() const {
    const GameObject* o = this;
    while (o->transform_.parent_) o = o->transform_.parent_;
    return o->keep_;
}

void GameObject::addExisting(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // Owner and list entry are set before the world state hears of the component, so it can
    // already be reached from its object. The raw pointer stays valid because moving the
    // unique_ptr doesn't move the component.
    raw->object_ = this;
    components_.push_back(std::move(c));
    auto& st = detail::state(world());
    st.registerEntity(*raw);
    st.componentAdded(*raw);
}

void GameObject::componentsInRankOrder(std::vector<Ref<Component>>& out) const {
    // Entries already in the caller's vector keep their place; only those appended here are
    // sorted.
    size_t first = out.size();
    bool ranked = false;
    for (auto& c : components_) {
        out.emplace_back(c.get());
        ranked = ranked || detail::rankOf(c.get()) != 0;
    }
    // Components are kept in creation order, so only ranks can change it.
    if (ranked)
        std::stable_sort(out.begin() + long(first), out.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
            // Equal ranks keep creation order because the sort is stable: ranks 5, 0, 5 come out
            // as second, first, third.
            return detail::rankOf(a.get()) < detail::rankOf(b.get());
        });
}

Component* GameObject::addComponent(std::string_view className) {
    const ClassInfo* info = classes::find(className);
    if (!info || !info->create) {
        log::error("Can't add component '" + std::string(className) + "' because no such class exists");
        return nullptr;
    }
    return addComponent(*info);
}

Component* GameObject::addComponent(const ClassInfo& info) {
    if (!info.create) {
        log::error("Can't add component '" + info.name + "' because the class is abstract");
        return nullptr;
    }
    auto c = info.create();
    Component* raw = c.get();
    // The description is known already: spare the first classInfo() its type lookup.
    raw->class_ = &info;
    addExisting(std::move(c));
    return raw;
}

Component* GameObject::getComponent(std::string_view className) const {
    // Components waiting to be destroyed are passed over, so a replacement can be found while the
    // old one still exists.
    for (auto& c : components_)
        if (!c->destroyRequested() && c->classInfo().isA(className)) return c.get();
    return nullptr;
}

void GameObject::sendMessage(std::string_view message, const Value& arg) {
    // Handlers may add or remove components: walk a snapshot of handles.
    std::vector<Ref<Component>> targets;
    targets.reserve(components_.size());
    for (auto& c : components_)
        if (c->classInfo().findMessage(message)) targets.emplace_back(c.get());
    // Every handle is checked again at its turn, since an earlier handler may have destroyed that
    // component. Components added during delivery miss this message.
    for (auto& r : targets)
        if (Component* c = r.get(); c && !c->destroyRequested())
            if (auto* m = c->classInfo().findMessage(message)) m->call(*c, arg);
}

int GameObject::sendMessageArgs(std::string_view message, std::span<const Value> args, const MessageSource& source) {
    std::vector<Ref<Component>> targets;
    for (auto& c : components_)
        if (c->classInfo().findMessage(message)) targets.emplace_back(c.get());
    int ran = 0;
    // Counts only the handlers whose invoke() reports success, so the result can be lower than the
    // number of targets.
    for (auto& r : targets)
        if (Component* c = r.get(); c && !c->destroyRequested())
            if (auto* m = c->classInfo().findMessage(message)) ran += m->invoke(*c, args, source) ? 1 : 0;
    return ran;
}

void GameObject::broadcastMessage(std::string_view message, const Value& arg) {
    std::vector<GameObject*> all;
    transform_.descendants(all);
    // The set of objects is fixed before the first handler runs: one moved elsewhere meanwhile
    // still gets the message, and a new one doesn't. Components are collected per object at its
    // turn, so one added to a later object does receive it.
    std::vector<Ref<GameObject>> refs(all.begin(), all.end());
    for (auto& r : refs)
        if (GameObject* o = r.get()) o->sendMessage(message, arg);
}

void GameObject::sendMessageUpwards(std::string_view message, const Value& arg) {
    // The chain of ancestors is recorded first, so a handler that changes the parent doesn't
    // redirect the message.
    std::vector<Ref<GameObject>> refs;
    for (GameObject* o = this; o; o = o->transform_.parent_) refs.emplace_back(o);
    for (auto& r : refs)
        if (GameObject* o = r.get()) o->sendMessage(message, arg);
}

}  // namespace pf
