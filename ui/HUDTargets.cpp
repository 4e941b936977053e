/*
 * Keeps one marker per living unit by searching the world at intervals. Each look drops dead
 * records from mMarked, then copies, wires and records a marker for units not yet listed there.
 */
#include "ui/HUDTargets.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Scenes.h"
#include "platform/World.h"
#include "space/GameUnit.h"
#include "space/Player.h"
#include "ui/HealthBar.h"

namespace ui {

void HUDTargets::update() {
    pf::World& w = world();
    if (w.time.time < mNextLook) return;
    // A negative interval counts as zero, which means a look on every update.
    mNextLook = w.time.time + std::max(interval, 0.f);
    pf::GameObject* proto = marker.get();
    if (!proto) return;
    // Forget units (and markers) that are gone.
    std::erase_if(mMarked, [](const Marked& m) { return !m.unit || !m.marker; });
    const space::GameUnit* mine = space::Player::of(w).unit.get();
    pf::GameObject* under = parent ? parent.get() : &gameObject();
    for (space::GameUnit* u : w.findComponents<space::GameUnit>()) {
        if (u == mine || !u->alive()) continue;
        pf::GameObject* o = &u->gameObject();
        if (std::any_of(mMarked.begin(), mMarked.end(), [o](const Marked& m) { return m.unit.get() == o; })) continue;
        pf::GameObject* copy = w.scenes().instantiate(proto, proto->transform().position(), proto->transform().rotation(), under);
            // Gives up this look; units still unmarked are tried again at the next one.
            if (!copy) return;
        copy->name = "Marker " + o->name;
        wireMarker(*copy, *o, range);
        // Activated last, once its target and bars are set.
        copy->setActive(true);
        mMarked.push_back({o, copy});
    }
}

void HUDTargets::describe(pf::ClassBuilder<HUDTargets>& c) {
    c.field("marker", &HUDTargets::marker);
    c.field("parent", &HUDTargets::parent);
    c.field("range", &HUDTargets::range);
    c.field("interval", &HUDTargets::interval);
}

}  // namespace ui
