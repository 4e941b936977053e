#include "game/src/Classes.h"

#include "flow/Classes.h"
#include "game/src/TriggerCounter.h"
#include "hero/Classes.h"
#include "platform/ClassInfo.h"
#include "vehicles/Classes.h"
#include "water/Classes.h"

namespace game {

void registerClasses() {
    hero::registerClasses();
    water::registerClasses();
    flow::registerClasses();
    vehicles::registerClasses();
    pf::registerClass<TriggerCounter>("TriggerCounter");
}

}  // namespace game
