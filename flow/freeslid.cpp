/*
 * Acts on entry and only on objects carrying the slide tag; the object is destroyed after
 * spawnHere succeeds, otherwise it stays.
 */
#include "flow/freeslid.h"

#include "platform/Collider.h"
#include "platform/World.h"

namespace flow {

void freeslid::onTriggerEnter(pf::Collider& other) {
    if (!other.gameObject().compareTag(kSlideTag)) return;
    if (!spawnHere(*this, missing_, explosion, "explosion")) return;
    world().destroy(&other.gameObject());
}

void freeslid::describe(pf::ClassBuilder<freeslid>& c) {
    c.field("explosion", &freeslid::explosion);
}

}  // namespace flow
