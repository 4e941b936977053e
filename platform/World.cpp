#include "platform/World.h"

#include <algorithm>
#include <cmath>

#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Scenes.h"

namespace pf {

namespace {
World* gCurrent = nullptr;
constexpr double kTimeEps = 1e-9;
// Delays arrive as floats (0.1f is 0.1 + 1.5e-9): deadlines allow for that, far below a frame.
constexpr double kDeadlineEps = 1e-6;
}  // namespace

Entity* resolveSlot(const World* w, uint32_t slot, uint32_t gen) { return w->resolve(slot, gen); }

World* World::current() { return gCurrent; }

World::World() {
    gCurrent = this;
    slots_.reserve(1024);
    slots_.push_back({});  // slot 0 is never used
    physics_ = std::make_unique<Physics>(*this);
    input_ = std::make_unique<Input>(*this);
    rendering_ = std::make_unique<Rendering>(*this);
    audio_ = std::make_unique<Audio>(*this);
    animation_ = std::make_unique<Animation>(*this);
    scenes_ = std::make_unique<Scenes>(*this);
}

World::~World() {
    // Tear objects down while the services they unregister from still exist.
    for (auto& e : routines_)
        if (e.handle) e.handle.destroy();
    routines_.clear();
    while (!objects_.empty()) {
        GameObject* root = objects_.back();
        while (root->transform().parent_) root = root->transform().parent_;
        deleteObject(root);
    }
    systems_.clear();
    shared_.clear();
    scenes_.reset();
    animation_.reset();
    audio_.reset();
    rendering_.reset();
    input_.reset();
    physics_.reset();
    if (gCurrent == this) gCurrent = nullptr;
}

Physics& World::physics() { return *physics_; }
Input& World::input() { return *input_; }
Scenes& World::scenes() { return *scenes_; }
Rendering& World::rendering() { return *rendering_; }
Audio& World::audio() { return *audio_; }
Animation& World::animation() { return *animation_; }
void World::addSystem(std::unique_ptr<WorldSystem> s) { systems_.push_back(std::move(s)); }

// ---- slots ----------------------------------------------------------------------------

Entity* World::resolve(uint32_t slot, uint32_t gen) const {
    if (slot == 0 || slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[slot];
    return s.gen == gen ? s.entity : nullptr;
}

void World::registerEntity(Entity& e) {
    uint32_t idx;
    if (!freeSlots_.empty()) {
        idx = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        idx = uint32_t(slots_.size());
        slots_.push_back({});
    }
    slots_[idx].entity = &e;
    e.world_ = this;
    e.slot_ = idx;
    e.gen_ = slots_[idx].gen;
}

void World::releaseSlot(Entity& e) {
    Slot& s = slots_[e.slot_];
    s.entity = nullptr;
    ++s.gen;
    freeSlots_.push_back(e.slot_);
}

// ---- objects --------------------------------------------------------------------------

GameObject* World::createObject(std::string name, GameObject* parent) {
    auto* o = new GameObject(std::move(name));
    registerEntity(*o);
    objects_.push_back(o);
    if (parent) o->transform().setParent(&parent->transform(), false);
    return o;
}

void World::destroy(GameObject* o, float delay) {
    if (!o) return;
    destroys_.push_back({o, nullptr, time.time + std::max(0.f, delay)});
}
void World::destroy(Component* c, float delay) {
    if (!c) return;
    destroys_.push_back({nullptr, c, time.time + std::max(0.f, delay)});
}

void World::destroyImmediate(GameObject* o) {
    if (o) deleteObject(o);
}

void World::callEnable(Component& c) {
    if (c.enabledCalled_) return;
    c.enabledCalled_ = true;
    c.onEnable();
    if (!c.started_ && !c.queuedForStart_) {
        c.queuedForStart_ = true;
        startQueue_.push_back(&c);
    }
}

void World::callDisable(Component& c) {
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    c.onDisable();
}

void World::ensureAwake(GameObject& o) {
    // Awake on every component first, then onEnable, as a scene comes to life.
    std::vector<Ref<Component>> comps;
    for (auto& c : o.components_) comps.emplace_back(c.get());
    for (auto& r : comps)
        if (Component* c = r.get(); c && !c->awoken_ && o.activeInHierarchy_) {
            c->awoken_ = true;
            c->awake();
        }
    for (auto& r : comps)
        if (Component* c = r.get(); c && c->awoken_ && c->enabled_ && o.activeInHierarchy_ && !c->destroyRequested())
            callEnable(*c);
}

void World::componentAdded(Component& c) {
    c.sequence_ = nextSequence();
    if (loading_ > 0) return;
    GameObject& o = c.gameObject();
    if (!o.activeInHierarchy_) return;
    c.awoken_ = true;
    c.awake();
    if (c.enabled_ && o.activeInHierarchy_ && resolve(c.slot_, c.gen_)) callEnable(c);
}

void World::awakeLoaded(const std::vector<GameObject*>& objects) {
    std::vector<Ref<GameObject>> refs(objects.begin(), objects.end());
    for (auto& r : refs)
        if (GameObject* o = r.get(); o && o->activeInHierarchy_) ensureAwake(*o);
}

void World::objectActivityChanged(GameObject& o, bool nowActive) {
    if (loading_ > 0) return;
    if (nowActive) {
        ensureAwake(o);
    } else {
        for (auto& c : o.components_) {
            stopRoutines(c.get());
            callDisable(*c);
        }
    }
}

void World::componentEnabledChanged(Component& c) {
    if (loading_ > 0 || !c.gameObject().activeInHierarchy_) return;
    if (c.enabled_) {
        if (!c.awoken_) {
            c.awoken_ = true;
            c.awake();
        }
        callEnable(c);
    } else {
        callDisable(c);
    }
}

GameObject* World::find(std::string_view name) const {
    for (GameObject* o : objects_)
        if (o->activeInHierarchy_ && o->name == name && !o->destroyRequested()) return o;
    return nullptr;
}

GameObject* World::findByPath(std::string_view path) const {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (GameObject* o : objects_) {
        if (o->transform().parent_ || o->name != head || o->destroyRequested()) continue;
        if (slash == std::string_view::npos) return o;
        if (Transform* t = o->transform().find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

GameObject* World::findWithTag(std::string_view tag) const {
    for (GameObject* o : objects_)
        if (o->activeInHierarchy_ && o->tag == tag && !o->destroyRequested()) return o;
    return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (GameObject* o : objects_)
        if (o->activeInHierarchy_ && o->tag == tag && !o->destroyRequested()) out.push_back(o);
    return out;
}

std::vector<GameObject*> World::roots() const {
    std::vector<GameObject*> out;
    for (GameObject* o : objects_)
        if (!o->transform().parent_) out.push_back(o);
    return out;
}

void World::broadcastAll(std::string_view message, const Value& arg) {
    std::vector<Ref<GameObject>> refs;
    refs.reserve(objects_.size());
    for (GameObject* o : objects_)
        if (o->activeInHierarchy_) refs.emplace_back(o);
    for (auto& r : refs)
        if (GameObject* o = r.get(); o && o->activeInHierarchy_) o->sendMessage(message, arg);
}

void World::setTimeScale(float s) {
    if (!std::isfinite(s) || s < 0) {
        log::error("Time.timeScale is out of range. Needs to be between 0 and 100.");
        return;
    }
    time.timeScale = std::min(s, 100.f);
}

void World::quit() {
    if (quitRequested_) return;
    quitRequested_ = true;
    std::vector<Ref<Component>> all;
    for (GameObject* o : objects_)
        for (auto& c : o->components_) all.emplace_back(c.get());
    for (auto& r : all)
        if (Component* c = r.get()) c->onApplicationQuit();
}

// ---- deletion -------------------------------------------------------------------------

void World::deleteComponent(Component* c) {
    GameObject& o = c->gameObject();
    c->destroyRequested_ = true;
    stopRoutines(c);
    cancelInvoke(c, {});
    callDisable(*c);
    if (c->awoken_) c->onDestroy();
    for (auto* list : {&updateList_, &fixedList_, &lateList_, &guiList_})
        for (auto& p : *list)
            if (p == c) {
                p = nullptr;
                phaseListsDirty_ = true;
            }
    std::erase(startQueue_, c);
    releaseSlot(*c);
    auto it = std::find_if(o.components_.begin(), o.components_.end(), [c](auto& u) { return u.get() == c; });
    if (it != o.components_.end()) o.components_.erase(it);
}

void World::deleteObject(GameObject* root) {
    std::vector<GameObject*> all;
    root->transform().descendants(all);
    for (GameObject* o : all) o->destroyRequested_ = true;
    // Components see their own teardown while the hierarchy is still whole.
    for (GameObject* o : all)
        while (!o->components_.empty()) deleteComponent(o->components_.back().get());
    root->transform().setParent(nullptr, true);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        GameObject* o = *it;
        releaseSlot(*o);
        auto pos = std::find(objects_.begin(), objects_.end(), o);
        if (pos != objects_.end()) objects_.erase(pos);
        delete o;
    }
}

void World::destroyAllForLoad() {
    std::vector<GameObject*> doomed;
    for (GameObject* o : objects_)
        if (!o->transform().parent_ && !o->keep_) doomed.push_back(o);
    for (GameObject* o : doomed) deleteObject(o);
}

// ---- frame ----------------------------------------------------------------------------

void World::addToPhases(Component& c) {
    uint32_t p = c.classInfo().phases;
    auto insert = [&](std::vector<Component*>& list) {
        if (phaseListsDirty_) std::erase(list, nullptr);
        auto before = [](const Component* a, const Component* b) {
            int ra = a->classInfo().executionRank, rb = b->classInfo().executionRank;
            return ra != rb ? ra < rb : a->sequence_ < b->sequence_;
        };
        list.insert(std::upper_bound(list.begin(), list.end(), &c, before), &c);
    };
    if (p & PhaseUpdate) insert(updateList_);
    if (p & PhaseFixedUpdate) insert(fixedList_);
    if (p & PhaseLateUpdate) insert(lateList_);
    if (p & PhaseGUI) insert(guiList_);
    phaseListsDirty_ = false;
}

void World::startPending() {
    if (startQueue_.empty()) return;
    // Components queued while these start wait for the next frame.
    std::vector<Component*> batch;
    batch.swap(startQueue_);
    std::vector<Ref<Component>> refs(batch.begin(), batch.end());
    for (auto& r : refs) {
        Component* c = r.get();
        if (!c) continue;
        c->queuedForStart_ = false;
        if (c->started_) continue;
        if (!c->isActiveAndEnabled()) continue;  // queued again when enabled
        c->started_ = true;
        c->start();
        if (r.get()) addToPhases(*c);
    }
}

void World::runPhase(uint32_t phase) {
    std::vector<Component*>* list = phase == PhaseUpdate        ? &updateList_
                                    : phase == PhaseFixedUpdate ? &fixedList_
                                    : phase == PhaseLateUpdate  ? &lateList_
                                                                : &guiList_;
    for (size_t i = 0; i < list->size(); ++i) {
        Component* c = (*list)[i];
        if (!c || !c->enabled_ || !c->object_->activeInHierarchy_) continue;
        switch (phase) {
            case PhaseUpdate: c->update(); break;
            case PhaseFixedUpdate: c->fixedUpdate(); break;
            case PhaseLateUpdate: c->lateUpdate(); break;
            default: c->onGUI(); break;
        }
    }
}

void World::physicsStep() {
    double savedTime = time.time, savedDelta = time.deltaTime;
    time.fixedTime += time.fixedDeltaTime;
    time.time = time.fixedTime;
    time.deltaTime = time.fixedDeltaTime;
    time.inFixedStep = true;
    runPhase(PhaseFixedUpdate);
    physics_->step(time.fixedDeltaTime);
    time.inFixedStep = false;
    time.time = savedTime;
    time.deltaTime = savedDelta;
}

void World::frame(double dt) { frame(dt, -1); }

void World::frame(double dt, int physicsSteps) {
    gCurrent = this;
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    ++time.frameCount;
    time.unscaledDeltaTime = dt;
    time.unscaledTime += dt;
    double scaled = std::min(dt, time.maximumDeltaTime) * time.timeScale;
    time.deltaTime = scaled;
    time.time += scaled;
    time.timeSinceLevelLoad = time.time - time.levelLoadTime;

    // 1. input and network
    input_->beginFrame(dt);
    for (auto& s : systems_) s->beginFrame();
    startPending();

    // 2. physics steps
    if (physicsSteps < 0) {
        int n = 0;
        while (time.fixedTime + time.fixedDeltaTime <= time.time + kTimeEps && time.fixedDeltaTime > 0) {
            physicsStep();
            ++n;
        }
    } else {
        for (int i = 0; i < physicsSteps; ++i) physicsStep();
        time.fixedTime = time.time;
    }

    // 3. frame updates
    runPhase(PhaseUpdate);
    // 4. routines and scheduled calls
    runRoutines();
    runInvokes();
    // 5. animation
    animation_->advance(time.deltaTime);
    // 6. after-frame updates
    runPhase(PhaseLateUpdate);
    // 7. rendering and GUI
    for (auto& s : systems_) s->afterLateUpdate();
    runPhase(PhaseGUI);
    rendering_->endFrame();
    // 8. network state pass
    for (auto& s : systems_) s->networkPass();
    for (auto& h : afterFrameHooks) h();
    // 9. end of frame
    endOfFrame();
    input_->endFrame();
}

void World::run(double seconds, double dt) {
    double end = time.time + seconds;
    int guard = 0;
    while (time.time + kTimeEps < end && guard++ < 10000000) {
        frame(dt);
        if (time.timeScale == 0) break;
    }
}

void World::endOfFrame() {
    if (!destroys_.empty()) {
        std::vector<PendingDestroy> due, later;
        for (auto& d : destroys_) (d.at <= time.time + kDeadlineEps ? due : later).push_back(d);
        destroys_.swap(later);
        for (auto& d : due) {
            if (GameObject* o = d.object.get()) deleteObject(o);
            if (Component* c = d.component.get()) deleteComponent(c);
        }
    }
    for (auto& s : systems_) s->endFrame();
    scenes_->applyPendingLoad();
    if (phaseListsDirty_) {
        for (auto* list : {&updateList_, &fixedList_, &lateList_, &guiList_}) std::erase(*list, nullptr);
        phaseListsDirty_ = false;
    }
}

// ---- routines -------------------------------------------------------------------------

RoutineId World::startRoutine(Routine r, Component* owner) {
    if (!r.valid()) return 0;
    RoutineEntry e{nextRoutine_++, r.release(), owner, owner ? Ref<GameObject>(&owner->gameObject()) : nullptr, true};
    return launch(std::move(e));
}

RoutineId World::startRoutine(Routine r, GameObject* host) {
    if (!r.valid()) return 0;
    RoutineEntry e{nextRoutine_++, r.release(), nullptr, host, false};
    return launch(std::move(e));
}

RoutineId World::launch(RoutineEntry e) {
    e.handle.promise().world = this;
    RoutineId id = e.id;
    Routine::Handle h = e.handle;
    routines_.push_back(std::move(e));
    // Runs at once up to its first wait.
    h.resume();
    finishIfDone(id);
    return id;
}

void World::finishIfDone(RoutineId id) {
    for (size_t i = 0; i < routines_.size(); ++i)
        if (routines_[i].id == id && routines_[i].handle && routines_[i].handle.done()) {
            routines_[i].handle.destroy();
            routines_.erase(routines_.begin() + long(i));
            return;
        }
}

void World::stopRoutine(RoutineId id) {
    for (auto& e : routines_)
        if (e.id == id && e.handle) {
            e.stopped = true;
        }
}

void World::stopRoutines(const Component* owner) {
    if (!owner) return;
    for (auto& e : routines_)
        if (e.hasOwner && e.owner.get() == owner) e.stopped = true;
}

bool World::routineRunning(RoutineId id) const {
    for (auto& e : routines_)
        if (e.id == id && !e.stopped) return true;
    return false;
}

GameObject& World::routineHost() {
    if (GameObject* h = routineHost_.get()) return *h;
    GameObject* h = createObject("_RoutineHost");
    h->dontDestroyOnLoad();
    routineHost_ = h;
    return *h;
}

bool World::routineOwnerAlive(const RoutineEntry& e) const {
    if (e.stopped) return false;
    if (e.hasOwner) {
        Component* c = e.owner.get();
        return c && !c->destroyRequested() && c->gameObject().activeInHierarchy();
    }
    GameObject* h = e.host.get();
    return h && !h->destroyRequested();
}

namespace {
bool ready(const Routine::promise_type& p, const Time& t) {
    switch (p.wait) {
        case WaitKind::None: return true;
        case WaitKind::NextFrame: return t.frameCount > p.frame;
        case WaitKind::GameTime: return t.frameCount > p.frame && t.time + kDeadlineEps >= p.until;
        case WaitKind::UnscaledTime: return t.frameCount > p.frame && t.unscaledTime + kDeadlineEps >= p.until;
        case WaitKind::Predicate: return t.frameCount > p.frame && (!p.predicate || p.predicate());
        case WaitKind::Routine: return false;
    }
    return true;
}

// Drives one routine (and the child it waits on) by one frame.
void drive(Routine::Handle h, const Time& t) {
    auto& p = h.promise();
    if (p.wait == WaitKind::Routine) {
        if (p.child && !p.child.done()) drive(p.child, t);
        if (!p.child || p.child.done()) {
            p.wait = WaitKind::None;
            p.child = {};
            h.resume();
        }
        return;
    }
    if (ready(p, t)) {
        p.wait = WaitKind::None;
        p.predicate = nullptr;
        h.resume();
    }
}
}  // namespace

void World::runRoutines() {
    size_t n = routines_.size();
    std::vector<RoutineId> ids;
    ids.reserve(n);
    for (size_t i = 0; i < n; ++i) ids.push_back(routines_[i].id);
    for (RoutineId id : ids) {
        auto it = std::find_if(routines_.begin(), routines_.end(), [id](auto& e) { return e.id == id; });
        if (it == routines_.end()) continue;
        if (!routineOwnerAlive(*it)) {
            it->stopped = true;
            continue;
        }
        Routine::Handle h = it->handle;
        if (!h.done()) drive(h, time);
    }
    // Reclaim finished and stopped routines outside the loop: a resumed routine may
    // have started others.
    for (size_t i = 0; i < routines_.size();) {
        auto& e = routines_[i];
        if (e.stopped || !routineOwnerAlive(e) || e.handle.done()) {
            e.handle.destroy();
            routines_.erase(routines_.begin() + long(i));
        } else {
            ++i;
        }
    }
}

// ---- scheduled calls ------------------------------------------------------------------

void World::invoke(Component* c, std::string_view method, double delay, double period) {
    if (!c) return;
    if (!c->classInfo().findMessage(method)) {
        log::warning("Trying to Invoke method: " + c->classInfo().name + "." + std::string(method) +
                     " couldn't be called.");
        return;
    }
    invokes_.push_back({c, std::string(method), time.time + std::max(0.0, delay), period, time.frameCount, true});
}

void World::cancelInvoke(const Component* c, std::string_view method) {
    for (auto& e : invokes_)
        if (e.target.get() == c && (method.empty() || e.method == method)) e.alive = false;
}

bool World::isInvoking(const Component* c, std::string_view method) const {
    for (auto& e : invokes_)
        if (e.alive && e.target.get() == c && (method.empty() || e.method == method)) return true;
    return false;
}

void World::runInvokes() {
    size_t n = invokes_.size();
    for (size_t i = 0; i < n; ++i) {
        if (!invokes_[i].alive) continue;
        Component* c = invokes_[i].target.get();
        if (!c || c->destroyRequested()) {
            invokes_[i].alive = false;
            continue;
        }
        if (invokes_[i].next > time.time + kDeadlineEps) continue;
        if (invokes_[i].period > 0)
            invokes_[i].next += invokes_[i].period;
        else
            invokes_[i].alive = false;
        std::string method = invokes_[i].method;  // the call may grow the list
        if (auto* m = c->classInfo().findMessage(method)) m->call(*c, {});
    }
    std::erase_if(invokes_, [](auto& e) { return !e.alive; });
}

}  // namespace pf
