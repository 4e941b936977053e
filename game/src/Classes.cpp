/*
 * Fills the class registry that levels depend on: first the rooms' component classes, through each
 * room's own registerClasses, then the three components defined by the game itself, each
 * registered under the name given here as a string.
 */
#include "game/src/Classes.h"

#include "flow/Classes.h"
#include "game/src/NetConsole.h"
#include "game/src/NetPusher.h"
#include "game/src/TriggerCounter.h"
#include "hero/Classes.h"
#include "net/Classes.h"
#include "platform/ClassInfo.h"
#include "space/Classes.h"
#include "ui/Classes.h"
#include "vehicles/Classes.h"
#include "water/Classes.h"

namespace game {

void registerClasses() {
    hero::registerClasses();
    water::registerClasses();
    flow::registerClasses();
    vehicles::registerClasses();
    net::registerClasses();
    space::registerClasses();
    ui::registerClasses();
    pf::registerClass<TriggerCounter>("TriggerCounter");
    pf::registerClass<NetConsole>("NetConsole");
    pf::registerClass<NetPusher>("NetPusher");
}

}  // namespace game
