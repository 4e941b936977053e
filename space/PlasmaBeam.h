#pragma once
// A plasma bolt: fades (alpha 1 - t^2 over its life) and scales by its size curve. On the
// owner, the first collider its trigger touches ends it: a charge there explodes, otherwise
// the body hit is pushed with a share of the bolt's momentum (through its networked body;
// static scenery is not pushed), the unit above the collider takes the damage, and the bolt
// is removed on every peer. A bolt is spent at its first hit: touching several colliders in
// one step, or staying in contact, hurts once.
#include "platform/Component.h"
#include "platform/Curve.h"
#include "platform/Material.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
class Renderer;
}  // namespace pf

namespace space {

class FiredObject;

class PlasmaBeam : public pf::Component {
public:
    float damageOnHit = 10;
    float forceOnCollision = 0.2f;  // share of the bolt's momentum given to the body hit
    pf::Color color{1, 60.f / 255, 30.f / 255, 1};
    pf::AnimationCurve sizeCurve = pf::AnimationCurve::constant(0, 1, 1);  // scale over lifetime

    pf::Ref<FiredObject> mFo;
    pf::Ref<pf::Renderer> mRen;
    pf::MaterialPtr mMat;
    bool mIsMine = true;

    bool spent() const { return mSpent; }

    void start() override;
    void update() override;
    void onTriggerEnter(pf::Collider& other) override;
    static void describe(pf::ClassBuilder<PlasmaBeam>& c);

private:
    bool mSpent = false;
};

}  // namespace space
