/*
 * Gathers the emitters and particle systems below its object at start, then polls them each frame
 * until all are finished and requests removal over the network. An object with neither counts as
 * finished at the first update.
 */
#include "space/DestroyWhenEmittersFinish.h"

#include "net/NetworkManager.h"
#include "platform/Particles.h"
#include "platform/World.h"

namespace space {

void DestroyWhenEmittersFinish::start() {
    if (!net::NetworkManager::IsMine(this)) {
        // Other peers drop just this component, leaving the effect itself to be removed by its
        // owner.
        world().destroy(this);
        return;
    }
    for (pf::ParticleEmitter* e : gameObject().getComponentsInChildren<pf::ParticleEmitter>(true))
        mEmitters.push_back({e, false});
    for (pf::ParticleSystem* s : gameObject().getComponentsInChildren<pf::ParticleSystem>(true)) mSystems.emplace_back(s);
}

bool DestroyWhenEmittersFinish::finished() {
    for (Watched& w : mEmitters) {
        pf::ParticleEmitter* e = w.emitter.get();
        if (!e) continue;
        if (e->particleCount() > 0) {
            // Remembered because a one-shot emitter with no particles looks the same before its
            // burst as after it.
            w.burst = true;
            return false;
        }
        // Emitting goes on for a continuous emitter; a one-shot one is done after its burst.
        if (e->emit && e->isActiveAndEnabled() && !(e->oneShot && w.burst)) return false;
    }
    for (auto& s : mSystems)
        if (pf::ParticleSystem* p = s.get(); p && p->isAlive()) return false;
    return true;
}

void DestroyWhenEmittersFinish::update() {
    if (finished()) {
        net::NetworkManager::RemoteDestroy(&gameObject());
        setEnabled(false);  // asked once
    }
}

}  // namespace space
