/*
 * Places this object at the target's x and z each frame, then derives its scale and alpha from the
 * ratio of starting height to current height.
 */
#include "flow/shadow.h"

#include <algorithm>

#include "platform/MeshRenderer.h"
#include "platform/World.h"

namespace flow {

void shadow::start() {
    // With no target yet, initHeight keeps the value it already has.
    if (shadowPosition) initHeight = shadowPosition->transform().position().y;
}

void shadow::update() {
    if (!missing_.check(*this, "shadowPosition", bool(shadowPosition))) return;
    const pf::Vec3 target = shadowPosition->transform().position();
    transform().setPosition({target.x, shadowHeight, target.z});
    currentHeight = target.y;
    // A target that started at 2 and is now at 4 gives 0.5; the lower bound prevents division by
    // zero.
    const float r = initHeight / std::max(currentHeight, kLowestHeight);
    // With shadowSize 1, ratio 1 gives 1.2 and ratio 0.5 gives 1.1.
    const float size = std::max(0.f, shadowSize + 0.2f * r);
    transform().setLocalScale(pf::Vec3(1, 1, 1) * size);
    auto* renderer = getComponent<pf::Renderer>();
    if (!missing_.check(*this, "material", renderer && renderer->sharedMaterial())) return;
    pf::MaterialPtr m = renderer->material();
    pf::Color c = m->color();
    // With opacity 0.6, ratio 1 gives 0.7; near the ground the ratio grows large and the clamp
    // holds alpha at 1.
    c.a = pf::clamp01(0.1f * r + shadowOpacity);
    m->setColor(c);
}

void shadow::describe(pf::ClassBuilder<shadow>& c) {
    c.field("shadowHeight", &shadow::shadowHeight);
    c.field("shadowOpacity", &shadow::shadowOpacity);
    c.field("shadowSize", &shadow::shadowSize);
    c.field("shadowPosition", &shadow::shadowPosition);
    c.field("initHeight", &shadow::initHeight);
    c.field("currentHeight", &shadow::currentHeight);
}

}  // namespace flow
