#pragma once
// A charge that blows up at the end of its object's life, on impact or when a bolt hits it:
// the bodies within `radius` are pushed away on every peer, the explosion effect is made over
// the network and the object is removed. Only the owner's copy explodes, and only once.
#include "platform/Component.h"
#include "platform/Scenes.h"

namespace pf {
template <class T>
class ClassBuilder;
}

namespace space {

class Explosive : public pf::Component {
public:
    pf::TemplateRef explosionPrefab;  // the effect; none for nothing
    float force = 200;
    float radius = 20;  // m

    bool mIsMine = true;

    bool exploded() const { return mExploded; }
    void Explode();

    void start() override;
    void onCollisionEnter(const pf::Collision& c) override;
    static void describe(pf::ClassBuilder<Explosive>& c);

private:
    bool mExploded = false;
};

}  // namespace space
