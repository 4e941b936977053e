// The frame loop: phases in frame order, the fixed physics clock and the end of the frame.
#include <algorithm>
#include <cmath>

#include "platform/Animation.h"
#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Scenes.h"
#include "platform/Worker.h"
#include "platform/World.h"
#include "platform/detail/WorldState.h"

namespace pf {

namespace {
constexpr double kTimeEps = 1e-9;
using detail::kDeadlineEps;
}  // namespace

namespace detail {

namespace {
// One loop per phase, so the call to make is known outside the loop.
template <void (Component::*Call)()>
void callEach(const PhaseList& list) {
    list.forEach([](Component* c) {
        if (c->enabled() && c->gameObject().activeInHierarchy()) (c->*Call)();
    });
}
}  // namespace

void WorldState::runPhase(PhaseList& list, uint32_t phase) {
    switch (phase) {
        case PhaseUpdate: callEach<&Component::update>(list); break;
        case PhaseFixedUpdate: callEach<&Component::fixedUpdate>(list); break;
        case PhaseLateUpdate: callEach<&Component::lateUpdate>(list); break;
        default: callEach<&Component::onGUI>(list); break;
    }
}

void WorldState::physicsStep() {
    Time& time = world.time;
    double savedTime = time.time, savedDelta = time.deltaTime;
    time.fixedTime += time.fixedDeltaTime;
    time.time = time.fixedTime;
    time.deltaTime = time.fixedDeltaTime;
    time.inFixedStep = true;
    runPhase(fixedList, PhaseFixedUpdate);
    physics->step(time.fixedDeltaTime);
    time.inFixedStep = false;
    time.time = savedTime;
    time.deltaTime = savedDelta;
}

void WorldState::endOfFrame() {
    if (!destroys.empty()) {
        std::vector<PendingDestroy> due, later;
        for (auto& d : destroys) (d.at <= world.time.time + kDeadlineEps ? due : later).push_back(d);
        destroys.swap(later);
        std::vector<GameObject*> objectsDue;
        std::vector<Ref<Component>> componentsDue;
        for (auto& d : due) {
            if (GameObject* o = d.object.get()) objectsDue.push_back(o);
            if (d.component) componentsDue.push_back(d.component);
        }
        deleteObjects(objectsDue);
        for (auto& r : componentsDue)
            if (Component* c = r.get()) deleteComponent(c);
    }
    for (auto& s : systems) s->endFrame();
    scenes->applyPendingLoad();
    compactPhases();
}

}  // namespace detail

void World::frame(double dt) { frame(dt, -1); }

void World::frame(double dt, int physicsSteps) {
    PF_REQUIRE_MAIN_THREAD(*this, "World::frame");
    detail::WorldState& s = *s_;
    detail::setCurrentWorld(this);
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    ++time.frameCount;
    time.unscaledDeltaTime = dt;
    time.unscaledTime += dt;
    // A long frame counts as maximumDeltaTime, and the cap holds after the time scale too, so a
    // scale above 1 cannot make the physics catch up more than that.
    double scaled = std::min(std::min(dt, time.maximumDeltaTime) * time.timeScale, time.maximumDeltaTime);
    time.deltaTime = scaled;
    time.time += scaled;
    time.timeSinceLevelLoad = time.time - time.levelLoadTime;

    // 1. input, network, worker results
    s.input->beginFrame(dt);
    for (auto& sys : s.systems) sys->beginFrame();
    s.worker->deliverResults();
    s.startPending();

    // 2. physics steps
    if (physicsSteps < 0) {
        while (time.fixedTime + time.fixedDeltaTime <= time.time + kTimeEps && time.fixedDeltaTime > 0)
            s.physicsStep();
    } else {
        for (int i = 0; i < physicsSteps; ++i) s.physicsStep();
        time.fixedTime = time.time;
    }

    // 3. frame updates
    s.runPhase(s.updateList, PhaseUpdate);
    // 4. routines and scheduled calls
    s.runRoutines();
    s.runInvokes();
    // 5. animation
    s.animation->advance(time.deltaTime);
    // 6. after-frame updates
    s.runPhase(s.lateList, PhaseLateUpdate);
    // 7. rendering and GUI
    for (auto& sys : s.systems) sys->afterLateUpdate();
    s.runPhase(s.guiList, PhaseGUI);
    s.rendering->endFrame();
    // 8. network state pass
    for (auto& sys : s.systems) sys->networkPass();
    for (auto& h : afterFrameHooks) h();
    // 9. end of frame
    s.endOfFrame();
    s.input->endFrame();
}

void World::run(double seconds, double dt) {
    double end = time.time + seconds;
    int guard = 0;
    while (time.time + kTimeEps < end && guard++ < 10000000) {
        frame(dt);
        if (time.timeScale == 0) break;
    }
}

}  // namespace pf
