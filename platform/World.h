#pragma once
// The world: every scene object, the frame loop and the engine services.
//
// Frame order (World::frame):
//   1. input, then the systems' beginFrame (network receive), then the "worker results" phase
//      (results the background worker posted), then components that wait for start;
//   2. physics steps (components' fixedUpdate, simulation, contact callbacks);
//   3. frame updates; 4. routines and scheduled calls; 5. animation; 6. after-frame updates;
//   7. rendering and GUI; 8. network pass and frame hooks; 9. deferred destroys, scene loads.
// Every phase, lifecycle calls included (awake, enable, start, contacts, disable, destroy, quit),
// runs components by their class's execution rank, then in creation order.
//
// A world belongs to the thread that made it; in debug builds using it from another thread
// stops the program with a message.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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
class Worker;
class World;

namespace detail {
class WorldState;
WorldState& state(World& w);
}  // namespace detail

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
    // Several at once: every component of them is disabled, then destroyed, in execution order.
    void destroyImmediate(const std::vector<GameObject*>& objects);

    // Active object by exact name, anywhere.
    GameObject* find(std::string_view name) const;
    // "/A/B" or "A/B": by path from a root.
    GameObject* findByPath(std::string_view path) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    std::vector<GameObject*> roots() const;
    // Every object, in creation order.
    const std::vector<GameObject*>& objects() const;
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
    // One frame of dt seconds (unscaled); physics steps follow the fixed clock, at most
    // time.maximumDeltaTime of game time per frame.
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
    // The background worker (platform/Worker.h); its thread starts with the first job.
    Worker& worker();
    Random& random();
    void seed(uint32_t s) { random().seed(s); }
    void addSystem(std::unique_ptr<WorldSystem> s);
    const std::vector<std::unique_ptr<WorldSystem>>& systems() const;
    template <class T>
    T* system() const {
        for (auto& s : systems())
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

    // Application quit: delivers onApplicationQuit, stops the worker and sets the flag the
    // executable reads.
    void quit();
    bool quitRequested() const;
    bool isPlaying() const { return true; }

    // Frame-order hooks for services that are not components.
    std::vector<std::function<void()>> afterFrameHooks;

    // ---- building several objects before any of them wakes ----
    // Between beginLoading and endLoading, new components neither wake nor enable; awakeLoaded
    // then wakes the set (awake, then enable, each in execution order). Loaders use this.
    void beginLoading();
    void endLoading();
    void awakeLoaded(const std::vector<GameObject*>& objects);

    // Whether the caller runs on the thread that made this world.
    bool onMainThread() const;
    // Changes whenever a component is added (physics caches who listens to contacts).
    uint64_t componentsAdded() const;
    // Whether a component with collision callbacks was ever added here (physics skips building
    // collision events in a world that never had one).
    bool hadCollisionListeners() const;
    // The world most recently created or stepped, for code without a handle.
    static World* current();

private:
    friend detail::WorldState& detail::state(World& w);
    friend Entity* resolveSlot(const World* w, uint32_t slot, uint32_t gen);
    std::shared_ptr<void>& sharedSlot(const void* key);
    void* findSharedSlot(const void* key) const;
    std::unique_ptr<detail::WorldState> s_;
};

namespace detail {
// The key of World::shared<T>(): one address per type. Type names would not do: two sources
// may each keep a type of the same name in an anonymous namespace, and some compilers' type
// names do not tell those apart.
template <class T>
inline constexpr char sharedKey = 0;
}  // namespace detail

template <class T>
T& World::shared() {
    auto& slot = sharedSlot(&detail::sharedKey<T>);
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
}
template <class T>
T* World::findShared() const {
    return static_cast<T*>(findSharedSlot(&detail::sharedKey<T>));
}

template <class T>
T* World::findComponent() const {
    for (GameObject* o : objects())
        if (o->activeInHierarchy())
            if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
}
template <class T>
std::vector<T*> World::findComponents() const {
    std::vector<T*> out;
    for (GameObject* o : objects())
        if (o->activeInHierarchy())
            for (auto* t : o->getComponents<T>()) out.push_back(t);
    return out;
}

}  // namespace pf
