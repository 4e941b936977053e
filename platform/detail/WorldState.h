#pragma once
// What the world keeps behind its public door: the handle table, the objects, the phase lists,
// lifecycle bookkeeping, routines, scheduled calls, pending destroys and the services. Objects,
// components and loaders of the engine reach it through detail::state(world).
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/Object.h"
#include "platform/Random.h"
#include "platform/Routine.h"
#include "platform/World.h"
#include "platform/detail/PhaseList.h"

namespace pf {
class Physics;
class Input;
class Scenes;
class Rendering;
class Audio;
class Animation;
class Worker;
}  // namespace pf

namespace pf::detail {

// Delays arrive as floats (0.1f is 0.1 + 1.5e-9): deadlines allow for that, far below a frame.
inline constexpr double kDeadlineEps = 1e-6;

class WorldState {
public:
    explicit WorldState(World& w);
    ~WorldState();
    // Tears every object down while the services still exist, then the services.
    void shutdown();

    World& world;
    std::thread::id mainThread;

    // ---- handles ----
    struct Slot {
        Entity* entity = nullptr;
        uint32_t gen = 1;
    };
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    Entity* resolve(uint32_t slot, uint32_t gen) const {
        if (slot == 0 || slot >= slots.size()) return nullptr;
        const Slot& s = slots[slot];
        return s.gen == gen ? s.entity : nullptr;
    }
    void registerEntity(Entity& e);
    void releaseSlot(Entity& e);

    // ---- objects, in creation order; removal leaves a hole until the next compaction ----
    mutable std::vector<GameObject*> objects;
    mutable size_t objectHoles = 0;
    void addObject(GameObject* o);
    void removeObject(GameObject* o);
    void compactObjects() const;

    // ---- lifecycle (platform/detail/WorldLifecycle.cpp) ----
    int loading = 0;
    uint64_t sequence = 0;
    bool collisionListeners = false;  // set for good by the first component with collision callbacks
    std::vector<Ref<Component>> startQueue;
    PhasePositions phasePositions;  // by handle slot, next to `slots`
    PhaseList updateList{0, phasePositions}, fixedList{1, phasePositions}, lateList{2, phasePositions},
        guiList{3, phasePositions};
    void componentAdded(Component& c);
    void componentEnabledChanged(Component& c);
    // Objects whose active-in-hierarchy flag just changed, all in the same direction.
    void activityChanged(const std::vector<GameObject*>& changed, bool nowActive);
    // Awake on every component of the active objects, then enable, each pass in execution order.
    void wake(const std::vector<GameObject*>& objects);
    void callEnable(Component& c);
    void callDisable(Component& c);
    void startPending();
    void addToPhases(Component& c);
    void removeFromPhases(Component& c);
    void compactPhases();
    uint32_t deleteBatches = 0;
    void deleteObjects(const std::vector<GameObject*>& roots);
    void deleteComponent(Component* c);
    void destroyAllForLoad();

    // ---- routines and scheduled calls (platform/detail/WorldRoutines.cpp) ----
    struct RoutineEntry {
        RoutineId id;
        Routine::Handle handle;
        Ref<Component> owner;
        Ref<GameObject> host;
        bool hasOwner;
        bool stopped = false;
    };
    struct InvokeEntry {
        Ref<Component> target;
        std::string method;
        double next;
        double period;
        uint64_t lastFrame;
        bool alive;
    };
    std::vector<RoutineEntry> routines;
    RoutineId nextRoutine = 1;
    std::vector<InvokeEntry> invokes;
    Ref<GameObject> routineHost;
    RoutineId launch(RoutineEntry e);
    void finishIfDone(RoutineId id);
    bool routineOwnerAlive(const RoutineEntry& e) const;
    void stopRoutinesOf(const Component* owner);
    void cancelInvokesOf(const Component* c, std::string_view method);
    void runRoutines();
    void runInvokes();

    // ---- frame (platform/detail/WorldFrame.cpp) ----
    struct PendingDestroy {
        Ref<GameObject> object;
        Ref<Component> component;
        double at;
    };
    std::vector<PendingDestroy> destroys;
    void runPhase(PhaseList& list, uint32_t phase);
    void physicsStep();
    void endOfFrame();

    // ---- services ----
    std::vector<std::unique_ptr<WorldSystem>> systems;
    std::unordered_map<const void*, std::shared_ptr<void>> shared;  // World::shared<T>(), by detail::sharedKey<T>
    Random random;
    bool quitRequested = false;
    std::unique_ptr<Physics> physics;
    std::unique_ptr<Input> input;
    std::unique_ptr<Scenes> scenes;
    std::unique_ptr<Rendering> rendering;
    std::unique_ptr<Audio> audio;
    std::unique_ptr<Animation> animation;
    std::unique_ptr<Worker> worker;
};

// What World::current() answers.
void setCurrentWorld(World* w);

inline WorldState& state(const Entity& e) { return state(e.world()); }

// Debug builds stop with a message when a world is used off its thread.
void requireMainThread(const World& w, const char* what);
#ifdef NDEBUG
#define PF_REQUIRE_MAIN_THREAD(w, what) ((void)0)
#else
#define PF_REQUIRE_MAIN_THREAD(w, what) ::pf::detail::requireMainThread((w), (what))
#endif

}  // namespace pf::detail
