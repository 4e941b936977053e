/*
 * Finds or creates the world's hidden routine host and starts routines on it.
 */
#include "space/core/CoroutineManager.h"

#include "platform/ClassInfo.h"
#include "space/core/HiddenHost.h"

namespace space {

namespace {
constexpr const char* kHostName = "_CoroutineManager";
}

CoroutineManager* CoroutineManager::mInstance(pf::World& world) {
    // A host that has seen quit is skipped even while its object still exists, so Add() can't
    // start a routine on it.
    return detail::findHiddenHost<CoroutineManager>(world, kHostName,
                                                    [](const CoroutineManager& m) { return !m.mForgotten; });
}

pf::RoutineId CoroutineManager::Add(pf::World& world, pf::Routine en) {
    CoroutineManager* host = mInstance(world);
    if (!host) host = &detail::makeHiddenHost<CoroutineManager>(world, kHostName);
    // The routine is moved in, so the host's side owns it from here.
    return host->startRoutine(std::move(en));
}

void CoroutineManager::onApplicationQuit() { mForgotten = true; }

}  // namespace space
