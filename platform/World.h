#pragma once
// The world: every scene object, the frame loop and the engine services.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/Object.h"
#include "platform/Random.h"
#include "platform/Routine.h"
#include "platform/Time.h"

namespace pf {

class Physics;
class Input;
class Scenes;
class Rendering;
class Audio;
class Animation;

// Optional world-wide service with frame hooks (network, renderer, ...), called in frame
// order around the component phases.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void beginFrame() {}        // after input, before physics
    virtual void afterLateUpdate() {}   // rendering, GUI
    virtual void networkPass() {}
    virtual void endFrame() {}
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- objects ----
    GameObject* createObject(std::string name = "GameObject", GameObject* parent = nullptr);
    // Destroyed at the end of the frame (or after a delay in game time).
    void destroy(GameObject* o, float delay = 0);
    void destroy(Component* c, float delay = 0);
    // Destroys at once; for loaders that must undo a half-made scene and for teardown.
    void destroyImmediate(GameObject* o);

    // Active object by exact name, anywhere.
    GameObject* find(std::string_view name) const;
    // "/A/B" or "A/B": by path from a root.
    GameObject* findByPath(std::string_view path) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    std::vector<GameObject*> roots() const;
    const std::vector<GameObject*>& objects() const { return objects_; }
    template <class T>
    T* findComponent() const;  // first of the type on an active object
    template <class T>
    std::vector<T*> findComponents() const;

    // Messages by name to every active object.
    void broadcastAll(std::string_view message, const Value& arg = {});

    // ---- time ----
    Time time;
    void setTimeScale(float s);

    // ---- frames ----
    // One frame of dt seconds (unscaled); physics steps follow the fixed clock.
    void frame(double dt);
    // One frame with exactly this many physics steps (tests and demos).
    void frame(double dt, int physicsSteps);
    // Runs frames of dt until the given game seconds have passed.
    void run(double seconds, double dt = 1.0 / 60);

    // ---- routines and scheduled calls ----
    RoutineId startRoutine(Routine r, Component* owner);
    RoutineId startRoutine(Routine r, GameObject* host);
    void stopRoutine(RoutineId id);
    void stopRoutines(const Component* owner);
    bool routineRunning(RoutineId id) const;
    // A hidden object kept across loads whose routines outlive their starters.
    GameObject& routineHost();
    void invoke(Component* c, std::string_view method, double delay, double period);
    void cancelInvoke(const Component* c, std::string_view method);
    bool isInvoking(const Component* c, std::string_view method) const;

    // ---- services ----
    Physics& physics();
    Input& input();
    Scenes& scenes();
    Rendering& rendering();
    Audio& audio();
    Animation& animation();
    Random& random() { return random_; }
    void seed(uint32_t s) { random_.seed(s); }
    void addSystem(std::unique_ptr<WorldSystem> s);
    template <class T>
    T* system() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // ---- per-world shared state ----
    // One T per world, made on first use and destroyed with the world after its objects. What
    // a component class would otherwise keep in statics (a manager's lists, the local player
    // record) lives here, so a server world and client worlds in one process never share it.
    template <class T>
    T& shared();
    template <class T>
    T* findShared() const;

    // Application quit: delivers onApplicationQuit and sets the flag the executable reads.
    void quit();
    bool quitRequested() const { return quitRequested_; }
    bool isPlaying() const { return true; }

    // Frame-order hooks for services that are not components.
    std::vector<std::function<void()>> afterFrameHooks;

    // ---- internals used by objects, components and services ----
    Entity* resolve(uint32_t slot, uint32_t gen) const;
    void registerEntity(Entity& e);
    void componentAdded(Component& c);
    void objectActivityChanged(GameObject& o, bool nowActive);
    void componentEnabledChanged(Component& c);
    void destroyAllForLoad();  // every object not kept across loads, now
    // While a loader builds objects, awake and enable wait until the whole set exists.
    void beginLoading() { ++loading_; }
    void endLoading() { --loading_; }
    void awakeLoaded(const std::vector<GameObject*>& objects);
    uint64_t nextSequence() { return ++sequence_; }
    // Changes whenever a component is added (physics caches who listens to contacts).
    uint64_t componentsAdded() const { return sequence_; }
    // The world most recently created or stepped, for code without a handle.
    static World* current();

private:
    struct Slot {
        Entity* entity = nullptr;
        uint32_t gen = 1;
    };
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
    struct PendingDestroy {
        Ref<GameObject> object;
        Ref<Component> component;
        double at;
    };

    void releaseSlot(Entity& e);
    void startPending();
    void physicsStep();
    void runPhase(uint32_t phase);
    void runRoutines();
    void runInvokes();
    void endOfFrame();
    void deleteObject(GameObject* o);
    void deleteComponent(Component* c);
    void callEnable(Component& c);
    void callDisable(Component& c);
    void ensureAwake(GameObject& o);
    RoutineId launch(RoutineEntry e);
    void finishIfDone(RoutineId id);
    bool routineOwnerAlive(const RoutineEntry& e) const;
    void addToPhases(Component& c);

    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<GameObject*> objects_;  // owned; deleted in deleteObject
    std::vector<Component*> startQueue_;
    std::vector<Component*> updateList_, fixedList_, lateList_, guiList_;
    bool phaseListsDirty_ = false;
    std::vector<RoutineEntry> routines_;
    RoutineId nextRoutine_ = 1;
    std::vector<InvokeEntry> invokes_;
    std::vector<PendingDestroy> destroys_;
    std::vector<std::unique_ptr<WorldSystem>> systems_;
    Random random_;
    uint64_t sequence_ = 0;
    bool quitRequested_ = false;
    int loading_ = 0;
    Ref<GameObject> routineHost_;
    std::unique_ptr<Physics> physics_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Scenes> scenes_;
    std::unique_ptr<Rendering> rendering_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<Animation> animation_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> shared_;
};

template <class T>
T& World::shared() {
    auto& slot = shared_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
}
template <class T>
T* World::findShared() const {
    auto it = shared_.find(std::type_index(typeid(T)));
    return it == shared_.end() ? nullptr : static_cast<T*>(it->second.get());
}

template <class T>
T* World::findComponent() const {
    for (GameObject* o : objects_)
        if (o->activeInHierarchy())
            if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
}
template <class T>
std::vector<T*> World::findComponents() const {
    std::vector<T*> out;
    for (GameObject* o : objects_)
        if (o->activeInHierarchy())
            for (auto* t : o->getComponents<T>()) out.push_back(t);
    return out;
}

}  // namespace pf
