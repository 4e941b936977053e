#include "space/ScrollUV.h"

#include "platform/ClassInfo.h"
#include "platform/MeshRenderer.h"
#include "platform/World.h"

namespace space {

void ScrollUV::start() {
    // The renderer's own instance, so other objects sharing the material do not scroll with it.
    if (pf::Renderer* r = getComponent<pf::Renderer>()) mMat = r->material();
}

void ScrollUV::update() {
    if (!mMat) return;
    mMat->setTextureOffset(mTexture, mMat->getTextureOffset(mTexture) + rpm * world().time.dt());
}

void ScrollUV::describe(pf::ClassBuilder<ScrollUV>& c) { c.field("rpm", &ScrollUV::rpm); }

}  // namespace space
