/*
 * Keeps the world's objects and services: it builds the services, gives entities the slots through
 * which handles find them, and takes everything down in a fixed order. Removing an object leaves a
 * null hole in the list; objects() closes the holes, while the searches walk the raw list and skip
 * them. destroy only queues a request with a due time, whereas destroyImmediate deletes during the
 * call. Creating and destroying objects is tied to the thread that constructed the world.
 */
#include "platform/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/ClassInfo.h"
#include "platform/Classes.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Scenes.h"
#include "platform/Worker.h"
#include "platform/detail/WorldState.h"

namespace pf {

namespace {
// Set by each new world and by setCurrentWorld. When the current world is destroyed this becomes
// null; an earlier world is not put back.
World* gCurrent = nullptr;
}  // namespace

namespace detail {

WorldState& state(World& w) { return *w.s_; }
void setCurrentWorld(World* w) { gCurrent = w; }

// Ends the process instead of reporting an error, so code after the check can rely on being on the
// main thread.
void requireMainThread(const World& w, const char* what) {
    if (w.onMainThread()) return;
    std::fprintf(stderr, "fatal: %s called off the world's main thread\n", what);
    std::abort();
}

WorldState::WorldState(World& w) : world(w), mainThread(std::this_thread::get_id()) {
    slots.reserve(1024);
    slots.push_back({});  // slot 0 is never used
}

WorldState::~WorldState() = default;

void WorldState::shutdown() {
    // The worker first: its jobs may read components.
    if (worker) worker->stop();
    // Done while the objects still exist, so that whatever a routine releases on destruction can
    // still reach them.
    for (auto& e : routines)
        if (e.handle) e.handle.destroy();
    routines.clear();
    // Copied into a separate vector first, because deleting changes the list being walked.
    std::vector<GameObject*> roots;
    for (GameObject* o : world.objects())
        if (!o->transform().parent()) roots.push_back(o);
    deleteObjects(roots);
    // Objects made by teardown callbacks.
    while (!world.objects().empty()) {
        // objects() has just closed the holes, so back() is not null. The loop ends only when
        // nothing is left, so a teardown callback that makes a new object each time would keep it
        // going.
        GameObject* root = world.objects().back();
        while (root->transform().parent()) root = &root->transform().parent()->gameObject();
        deleteObjects({root});
    }
    // The services outlive the objects because teardown callbacks may use them. The worker was
    // stopped at the top, but it too stays reachable until this point.
    systems.clear();
    shared.clear();
    worker.reset();
    scenes.reset();
    animation.reset();
    audio.reset();
    rendering.reset();
    input.reset();
    physics.reset();
}

// Reuses the most recently freed slot before growing the table. The entity gets its slot number
// and the slot's current gen, the pair that resolveSlot looks up.
void WorldState::registerEntity(Entity& e) {
    uint32_t idx;
    if (!freeSlots.empty()) {
        idx = freeSlots.back();
        freeSlots.pop_back();
    } else {
        idx = uint32_t(slots.size());
        slots.push_back({});
    }
    slots[idx].entity = &e;
    // Sized to the capacity of slots, so it grows in the same steps and not once per entity.
    if (phasePositions.size() < slots.size()) phasePositions.resize(slots.capacity());
    // A reused slot may still hold the positions of its previous entity.
    phasePositions[idx].fill(PhaseList::kNotListed);
    e.world_ = &world;
    e.slot_ = idx;
    e.gen_ = slots[idx].gen;
}

void WorldState::releaseSlot(Entity& e) {
    Slot& s = slots[e.slot_];
    s.entity = nullptr;
    // Sets the next entity in this slot apart from the old one: if this one was registered with
    // gen 3, the next gets 4, and a handle made for the old one no longer matches.
    ++s.gen;
    freeSlots.push_back(e.slot_);
}

void WorldState::addObject(GameObject* o) {
    o->worldIndex_ = uint32_t(objects.size());
    objects.push_back(o);
}

// Leaves a hole instead of erasing, so the stored indexes of other objects stay right and a walk
// by position is not shifted. The comparison makes a second removal of the same object do nothing.
void WorldState::removeObject(GameObject* o) {
    uint32_t i = o->worldIndex_;
    if (i < objects.size() && objects[i] == o) {
        objects[i] = nullptr;
        ++objectHoles;
    }
}

// Keeps the order and renumbers: in a list of A, null, C, the index of C goes from 2 to 1. It must
// not run during a walk over the raw list, whose positions it shifts.
void WorldState::compactObjects() const {
    if (objectHoles == 0) return;
    std::erase(objects, nullptr);
    objectHoles = 0;
    for (size_t i = 0; i < objects.size(); ++i) objects[i]->worldIndex_ = uint32_t(i);
}

}  // namespace detail

Entity* resolveSlot(const World* w, uint32_t slot, uint32_t gen) { return w->s_->resolve(slot, gen); }

uint64_t World::componentsAdded() const { return s_->sequence; }
bool World::hadCollisionListeners() const { return s_->collisionListeners; }

World* World::current() { return gCurrent; }

World::World() : s_(std::make_unique<detail::WorldState>(*this)) {
    // Every world knows the engine's own classes; rooms register theirs explicitly.
    registerClasses();
    // Set before the services are built, so World::current() already gives this world inside their
    // constructors.
    gCurrent = this;
    s_->physics = std::make_unique<Physics>(*this);
    s_->input = std::make_unique<Input>(*this);
    s_->rendering = std::make_unique<Rendering>(*this);
    s_->audio = std::make_unique<Audio>(*this);
    s_->animation = std::make_unique<Animation>(*this);
    s_->scenes = std::make_unique<Scenes>(*this);
    s_->worker = std::make_unique<Worker>(*this);
}

World::~World() {
    // Runs before gCurrent is cleared, so teardown callbacks can still find the world through
    // current().
    s_->shutdown();
    if (gCurrent == this) gCurrent = nullptr;
}

bool World::onMainThread() const { return std::this_thread::get_id() == s_->mainThread; }

Physics& World::physics() { return *s_->physics; }
Input& World::input() { return *s_->input; }
Scenes& World::scenes() { return *s_->scenes; }
Rendering& World::rendering() { return *s_->rendering; }
Audio& World::audio() { return *s_->audio; }
Animation& World::animation() { return *s_->animation; }
Worker& World::worker() { return *s_->worker; }
Random& World::random() { return s_->random; }
void World::addSystem(std::unique_ptr<WorldSystem> s) { s_->systems.push_back(std::move(s)); }
const std::vector<std::unique_ptr<WorldSystem>>& World::systems() const { return s_->systems; }
bool World::quitRequested() const { return s_->quitRequested; }

// Creates an empty entry on first use, while findSharedSlot looks without adding one.
std::shared_ptr<void>& World::sharedSlot(const void* key) { return s_->shared[key]; }
void* World::findSharedSlot(const void* key) const {
    auto it = s_->shared.find(key);
    return it == s_->shared.end() ? nullptr : it->second.get();
}

// Gives the live list, not a copy. Creating objects, or calling this again after a removal, can
// invalidate iterators into it, so a loop that does either needs its own copy.
const std::vector<GameObject*>& World::objects() const {
    s_->compactObjects();
    return s_->objects;
}

// A counter, so loads can nest; each call needs its matching endLoading.
void World::beginLoading() { ++s_->loading; }
void World::endLoading() { --s_->loading; }
void World::awakeLoaded(const std::vector<GameObject*>& objects) { s_->wake(objects); }

// ---- objects --------------------------------------------------------------------------

GameObject* World::createObject(std::string name, GameObject* parent) {
    PF_REQUIRE_MAIN_THREAD(*this, "World::createObject");
    auto* o = new GameObject(std::move(name));
    s_->registerEntity(*o);
    s_->addObject(o);
    if (parent) o->transform().setParent(&parent->transform(), false);
    return o;
}

void World::destroy(GameObject* o, float delay) {
    PF_REQUIRE_MAIN_THREAD(*this, "World::destroy");
    if (!o) return;
    // The object stays alive for now. The due time is in world time: a delay of 0.5 at time 2
    // gives 2.5, and a negative delay counts as 0.
    s_->destroys.push_back({o, nullptr, time.time + std::max(0.f, delay)});
}
void World::destroy(Component* c, float delay) {
    PF_REQUIRE_MAIN_THREAD(*this, "World::destroy");
    if (!c) return;
    s_->destroys.push_back({nullptr, c, time.time + std::max(0.f, delay)});
}

void World::destroyImmediate(GameObject* o) {
    PF_REQUIRE_MAIN_THREAD(*this, "World::destroyImmediate");
    if (o) s_->deleteObjects({o});
}

void World::destroyImmediate(const std::vector<GameObject*>& objects) {
    PF_REQUIRE_MAIN_THREAD(*this, "World::destroyImmediate");
    s_->deleteObjects(objects);
}

GameObject* World::find(std::string_view name) const {
    for (GameObject* o : s_->objects)
        if (o && o->activeInHierarchy() && o->name == name && !o->destroyRequested()) return o;
    return nullptr;
}

// For "/Room/Door/Knob" the leading slash is dropped, "Room" is matched against the roots and
// "Door/Knob" is looked up below the match. If that fails, the search goes on to the next root
// called "Room". Unlike find, it accepts inactive roots.
GameObject* World::findByPath(std::string_view path) const {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (GameObject* o : s_->objects) {
        if (!o || o->transform().parent() || o->name != head || o->destroyRequested()) continue;
        if (slash == std::string_view::npos) return o;
        if (Transform* t = o->transform().find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

GameObject* World::findWithTag(std::string_view tag) const {
    for (GameObject* o : s_->objects)
        if (o && o->activeInHierarchy() && o->tag == tag && !o->destroyRequested()) return o;
    return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (GameObject* o : s_->objects)
        if (o && o->activeInHierarchy() && o->tag == tag && !o->destroyRequested()) out.push_back(o);
    return out;
}

std::vector<GameObject*> World::roots() const {
    std::vector<GameObject*> out;
    for (GameObject* o : s_->objects)
        if (o && !o->transform().parent()) out.push_back(o);
    return out;
}

// Handles are collected before anything is sent, because a receiver may create, destroy or
// deactivate objects. Objects made meanwhile do not get the message, and each target is checked
// again just before its turn.
void World::broadcastAll(std::string_view message, const Value& arg) {
    std::vector<Ref<GameObject>> refs;
    refs.reserve(s_->objects.size());
    for (GameObject* o : s_->objects)
        if (o && o->activeInHierarchy()) refs.emplace_back(o);
    for (auto& r : refs)
        if (GameObject* o = r.get(); o && o->activeInHierarchy()) o->sendMessage(message, arg);
}

void World::setTimeScale(float s) {
    // Negative, infinite and NaN values are refused and the old scale stays, while a finite value
    // above 100 is lowered: 250 becomes 100.
    if (!std::isfinite(s) || s < 0) {
        log::error("Time.timeScale is out of range. Needs to be between 0 and 100.");
        return;
    }
    time.timeScale = std::min(s, 100.f);
}

void World::quit() {
    if (s_->quitRequested) return;
    // Set before the callbacks, so a quit() from inside one returns at once.
    s_->quitRequested = true;
    std::vector<Component*> all;
    for (GameObject* o : objects())
        for (auto& c : o->components()) all.push_back(c.get());
    // Sorted while the plain pointers are still valid. The callbacks then go through handles,
    // since one of them may destroy a component later in the list.
    std::sort(all.begin(), all.end(), detail::runsBefore);
    std::vector<Ref<Component>> refs(all.begin(), all.end());
    for (auto& r : refs)
        if (Component* c = r.get()) c->onApplicationQuit();
    // Comes after the callbacks, so they can still use the worker; results not yet delivered are
    // dropped.
    s_->worker->stop();
}

}  // namespace pf
