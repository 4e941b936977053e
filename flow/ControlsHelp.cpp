/*
 * A single table feeds both controls() and the overlay, so the two cannot drift apart. update()
 * flips the shown flag through Toggle(), which is also registered as a message, and onGUI() reads
 * the flag to draw either the corner reminder or the full panel.
 */
#include "flow/ControlsHelp.h"

#include <array>

#include "flow/MenuLayout.h"
#include "platform/Gui.h"
#include "platform/Input.h"
#include "platform/World.h"

namespace flow {

namespace {
// The array's length is deduced from its entries, so each must be written out as a ControlLine.
// Adding one lengthens the span and the panel with no other change.
constexpr std::array kControls = {
    ControlLine{"Move", "W A S D"},
    ControlLine{"Turn, look up and down", "mouse"},
    ControlLine{"Sprint on / off", "Left Shift (while it is held the mouse does not turn)"},
    ControlLine{"Walk slowly on / off", "X"},
    ControlLine{"Sneak on / off", "V"},
    ControlLine{"Jump (a long jump when sprinting)", "Space"},
    ControlLine{"Dodge roll", "double-tap W, A, S or D"},
    ControlLine{"Draw or put away the sword", "C"},
    ControlLine{"Punch, or slash with the sword", "left mouse button or Left Ctrl"},
    ControlLine{"Kick, or a second kind of slash", "right mouse button or Left Alt"},
    ControlLine{"Throw a shuriken", "T"},
    ControlLine{"Climb a ledge or wall in front", "E"},
    ControlLine{"Climb higher, pull up over the top", "hold E while hanging"},
    ControlLine{"Move along a ledge; let go", "A and D; S"},
    ControlLine{"Swim; dive", "W A S D; look down while swimming"},
    ControlLine{"Get up after a fall", "E"},
    ControlLine{"Camera: first person, orbit, behind", "1, 2, 3; mouse wheel zooms"},
    ControlLine{"Pause menu", "Escape"},
    ControlLine{"These controls", "F1"},
};
}  // namespace

// The table lives for the whole program, so the returned span does not expire.
std::span<const ControlLine> controls() { return kControls; }

void ControlsHelp::update() {
    // This asks for the key going down; a test for a held key would flip the overlay every frame.
    if (world().input().getKeyDown(pf::Key::F1)) Toggle();
}

void ControlsHelp::Toggle() { shown = !shown; }

void ControlsHelp::onGUI() {
    const Canvas c = canvas(world());
    // Kept so that the depth can be put back after the panel is drawn. The early return below
    // needs no restoring, as it leaves before the depth changes.
    const int depth = pf::gui::depth();
    if (!shown) {
        // A negative reminderSeconds keeps the reminder up for the whole level, and zero never
        // shows it.
        if (world().time.timeSinceLevelLoad < double(reminderSeconds) || reminderSeconds < 0)
            text(c.place({24, 680, 400, 28}), "F1: controls     Escape: pause", c.text(18), pf::TextAnchor::MiddleLeft,
                 {kMenuText.r, kMenuText.g, kMenuText.b, 0.85f});
        return;
    }
    // In front of everything, the pause menu included.
    pf::gui::setDepth(-10);
    const float rowH = 28, top = 110;
    // The height follows the table: 19 rows of 28 plus 70 above and 50 below make 652, and one
    // more row adds 28.
    const pf::Rect box = c.place({190, top - 70, 900, 70 + rowH * float(kControls.size()) + 50});
    panel(box, {0.03f, 0.07f, 0.14f, 0.88f});
    text(c.place({190, top - 62, 900, 50}), "Controls", c.text(36), pf::TextAnchor::MiddleCenter, kMenuFocus);
    for (size_t i = 0; i < kControls.size(); ++i) {
        const float y = top + rowH * float(i);
        // The columns meet exactly, since 230 + 420 = 650, so a long action has no room beyond its
        // own column.
        text(c.place({230, y, 420, rowH}), kControls[i].action, c.text(19), pf::TextAnchor::MiddleLeft, kMenuText);
        text(c.place({650, y, 420, rowH}), kControls[i].keys, c.text(19), pf::TextAnchor::MiddleLeft, kMenuFocus);
    }
    text(c.place({190, top + rowH * float(kControls.size()) + 8, 900, 30}), "F1 closes this", c.text(17),
         pf::TextAnchor::MiddleCenter, {kMenuText.r, kMenuText.g, kMenuText.b, 0.75f});
    pf::gui::setDepth(depth);
}

void ControlsHelp::describe(pf::ClassBuilder<ControlsHelp>& c) {
    c.field("shown", &ControlsHelp::shown);
    c.field("reminderSeconds", &ControlsHelp::reminderSeconds);
    c.message("Toggle", &ControlsHelp::Toggle);
}

}  // namespace flow
