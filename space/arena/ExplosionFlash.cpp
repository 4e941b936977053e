/*
 * Animates an explosion from its age: update() turns the time since start() into a 0 to 1 fraction
 * that drives size, colour and light together, then has the owning peer destroy the object over
 * the network.
 */
#include "space/arena/ExplosionFlash.h"

#include "platform/ClassInfo.h"
#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "platform/World.h"
#include "space/Networking.h"

namespace space::arena {

void ExplosionFlash::start() {
    mBorn = float(world().time.time);
    if (auto* r = getComponentInChildren<pf::Renderer>()) {
        mMat = r->material();
        if (mMat) mColor = mMat->color();
    }
    mLamp = getComponentInChildren<pf::Light>();
    if (pf::Light* l = mLamp.get()) mLight = l->intensity;
    // Applied at once, so the flash takes its starting size and colour before the next update.
    update();
}

void ExplosionFlash::update() {
    // A duration of zero or less counts as already finished, which also avoids the division.
    const float t = duration > 0 ? pf::clamp01((float(world().time.time) - mBorn) / duration) : 1.f;
    // Fast out, slow to fade: the ball swells most in its first moments.
    const float grow = 1 - (1 - t) * (1 - t);
    transform().setLocalScale(pf::vec::one * pf::lerpUnclamped(startSize, endSize, grow));
    if (mMat) {
        pf::Color c = pf::lerp(mColor, pf::Color(mColor.r, mColor.g * 0.3f, mColor.b * 0.1f, 0), t);
        mMat->setColor(c);
    }
    if (pf::Light* l = mLamp.get()) l->intensity = mLight * (1 - t);
    // mGone keeps the network destroy from being sent again if another update comes first.
    if (t >= 1 && !mGone && networking::isMine(this)) {
        mGone = true;
        networking::destroy(&gameObject());
    }
}

void ExplosionFlash::describe(pf::ClassBuilder<ExplosionFlash>& c) {
    c.field("duration", &ExplosionFlash::duration);
    c.field("startSize", &ExplosionFlash::startSize);
    c.field("endSize", &ExplosionFlash::endSize);
}

}  // namespace space::arena
