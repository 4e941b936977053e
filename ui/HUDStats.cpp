/*
 * Copies one string, kept per world, into up to two text meshes. Writers change it through text(),
 * and fixedUpdate picks the change up on the next physics step.
 */
#include "ui/HUDStats.h"

#include "platform/ClassInfo.h"
#include "platform/TextMesh.h"
#include "platform/World.h"

namespace ui {

namespace {
// This private type is the key to the world's shared slot.
struct SharedText {
    std::string text;
};
}  // namespace

std::string& HUDStats::text(pf::World& w) { return w.shared<SharedText>().text; }

void HUDStats::fixedUpdate() {
    const std::string& t = text(world());
    for (const auto& r : {foreground, background})
        if (pf::TextMesh* m = r.get()) {
            m->richText = false;
            if (m->text != t) m->text = t;
        }
}

void HUDStats::describe(pf::ClassBuilder<HUDStats>& c) {
    c.field("foreground", &HUDStats::foreground);
    c.field("background", &HUDStats::background);
}

}  // namespace ui
