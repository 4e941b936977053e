/*
 * Loads build index 0 or 1 on a number key, unless this world's keysEnabled flag is off; 0 wins
 * over 9.
 */
#include "flow/ReloadLvl.h"

#include "platform/Input.h"
#include "platform/Scenes.h"
#include "platform/World.h"

namespace flow {

void ReloadLvl::update() {
    if (!keysEnabled(world())) return;
    pf::Input& in = world().input();
    if (in.getKeyDown(pf::Key::Alpha0))
        world().scenes().loadLevel(0);
    else if (in.getKeyDown(pf::Key::Alpha9))
        world().scenes().loadLevel(1);
}

}  // namespace flow
