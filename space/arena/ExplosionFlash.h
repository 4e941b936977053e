#pragma once
// An explosion's look: a ball of light that swells and fades, with a point light that dies
// with it. The owner removes it (on every peer) when it has burnt out.
#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
class Light;
}  // namespace pf

namespace space::arena {

class ExplosionFlash : public pf::Component {
public:
    float duration = 1.2f;  // seconds
    float startSize = 1;    // m across
    float endSize = 12;

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<ExplosionFlash>& c);

private:
    float mBorn = 0;
    float mLight = 0;
    pf::MaterialPtr mMat;
    pf::Color mColor;
    pf::Ref<pf::Light> mLamp;
    bool mGone = false;
};

}  // namespace space::arena
