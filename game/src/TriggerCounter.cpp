#include "game/src/TriggerCounter.h"

namespace game {
PF_COMPONENT(TriggerCounter)
}  // namespace game
