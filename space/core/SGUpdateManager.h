#pragma once
// Per-frame and after-frame callbacks in an explicit order of priority levels, for the kit's
// cameras and screen markers, which must run after every ordinary frame update in a fixed
// order the engine does not give.
//
//   class ChaseCamera : public pf::Component {
//       void start() override { space::SGUpdateManager::AddLateUpdate(0, this, &ChaseCamera::follow); }
//       bool follow();  // true keeps the registration, false ends it
//   };
//
// Lower levels run earlier in a pass. A registration is the pair (component, method) and ends
// when its callback returns false or its component is destroyed; a disabled component (or one
// on an inactive object) is skipped and kept. The manager lives on a hidden object
// "_SGUpdateManager" of each world, made on first use and kept across level loads; it removes
// itself after a pass that leaves it with nothing to run.
#include <cstdint>
#include <vector>

#include "platform/Component.h"
#include "space/core/BoundMethod.h"

namespace pf {
template <class T>
class ClassBuilder;
class World;
}  // namespace pf

namespace space {

// A callback without arguments bound to a component's method. Two callbacks are equal when
// they call the same method on the same object.
using UpdateCallback = BoundMethod<>;

class SGUpdateManager : public pf::Component {
public:
    struct Entry {
        int32_t level;                // lower levels run earlier
        pf::Ref<pf::Component> mb;    // the registering component
        UpdateCallback callback;
    };

    // Sorted by level, highest first; a pass walks them from the last entry to the first.
    std::vector<Entry> mUpdate;
    std::vector<Entry> mLate;

    // Registers in the per-frame or the after-frame pass of mb's world. The same component
    // and method again only takes the new level (the order follows at the next new pair).
    // Ignored while the world is not playing.
    template <class T>
    static void AddUpdate(int32_t level, T* mb, bool (T::*method)()) {
        if (mb) add(false, level, mb, UpdateCallback(mb, method));
    }
    template <class T>
    static void AddLateUpdate(int32_t level, T* mb, bool (T::*method)()) {
        if (mb) add(true, level, mb, UpdateCallback(mb, method));
    }

    // The world's live manager, or null. One per world, so server and client worlds in one
    // process each have their own.
    static SGUpdateManager* mInstance(pf::World& world);
    // The live manager, made (on a hidden object kept across loads) when there is none.
    static SGUpdateManager& CreateInstance(pf::World& world);

    void update() override;
    void lateUpdate() override;
    void onApplicationQuit() override;

    static void describe(pf::ClassBuilder<SGUpdateManager>& c);

private:
    static void add(bool late, int32_t level, pf::Component* mb, UpdateCallback callback);
    void insert(std::vector<Entry>& list, std::vector<Entry>& pending, Entry e);
    void runPass(std::vector<Entry>& list, std::vector<Entry>& pending);

    // Registrations made while their list is being walked join it after the walk, so a pass
    // never sees its list re-sorted under it.
    std::vector<Entry> mPendingUpdate, mPendingLate;
    const std::vector<Entry>* mWalking = nullptr;
    // Set when the manager has asked to be removed; it takes no registrations from then on.
    bool mRetiring = false;
};

}  // namespace space
