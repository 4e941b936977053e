#pragma once
// The game's controls: the table itself (the command line's help prints it too) and an overlay
// that shows it on F1 in any level that carries it; a short reminder of the key stays in a
// corner for the first seconds of the level.
#include <span>

#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

struct ControlLine {
    const char* action;
    const char* keys;
};

// In the order a player learns them.
std::span<const ControlLine> controls();

class ControlsHelp : public pf::Component {
public:
    bool shown = false;
    float reminderSeconds = 8;  // how long "F1: controls" stays in the corner

    void update() override;
    void onGUI() override;
    void Toggle();  // the pause menu's "Controls" button

    static void describe(pf::ClassBuilder<ControlsHelp>& c);
};

}  // namespace flow
