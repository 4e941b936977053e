#pragma once
// Weak, generation-checked handles to objects and components. A handle reads as none
// once its target has been destroyed (at the end of the frame the destroy was asked in).
#include <cstdint>
#include <functional>

namespace pf {

class World;
namespace detail {
class WorldState;
}

// Common base of everything a handle can point at.
class Entity {
public:
    Entity() = default;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
    virtual ~Entity() = default;

    World& world() const { return *world_; }
    uint32_t slotIndex() const { return slot_; }
    uint32_t slotGeneration() const { return gen_; }
    // True once its teardown has begun: at the end of the frame (or the delay) for destroy(), at
    // once for destroyImmediate. So it reads true only during that teardown (its own and its
    // batch's onDisable and onDestroy), when find and getComponent skip it; afterwards its
    // handles read as none.
    bool destroyRequested() const { return destroyRequested_; }

private:
    friend class World;
    friend class detail::WorldState;
    World* world_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
    bool destroyRequested_ = false;
};

Entity* resolveSlot(const World* w, uint32_t slot, uint32_t gen);

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {  // NOLINT(google-explicit-constructor): handles convert like pointers
        if (p) {
            const Entity* e = p;
            world_ = &e->world();
            slot_ = e->slotIndex();
            gen_ = e->slotGeneration();
        }
    }
    template <class U>
        requires std::is_base_of_v<T, U>
    Ref(const Ref<U>& o) : Ref(o.get()) {}

    T* get() const {
        if (!world_) return nullptr;
        return static_cast<T*>(resolveSlot(world_, slot_, gen_));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const {
        // Two dead handles compare equal, like two nulls.
        T* a = get();
        T* b = o.get();
        return a == b;
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { *this = Ref(); }
    // Raw identity, for maps and the network (slot and generation).
    uint64_t key() const { return world_ ? (uint64_t(slot_) << 32) | gen_ : 0; }

private:
    World* world_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

}  // namespace pf
