#pragma once
// Removes a finished effect: once none of the particle emitters and systems under its object
// (found at start) emits or has live particles, the object is removed on every peer. Kept only
// on the peer that owns the object.
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {
class ParticleEmitter;
class ParticleSystem;
}  // namespace pf

namespace space {

class DestroyWhenEmittersFinish : public pf::Component {
public:
    struct Watched {
        pf::Ref<pf::ParticleEmitter> emitter;
        bool burst = false;  // a one-shot emitter has had its particles
    };
    std::vector<Watched> mEmitters;
    std::vector<pf::Ref<pf::ParticleSystem>> mSystems;

    void start() override;
    void update() override;

private:
    bool finished();
};

}  // namespace space
