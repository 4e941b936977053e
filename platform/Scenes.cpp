#include "platform/Scenes.h"

namespace pf {
Scenes::Scenes(World& w) : world_(w) {}
Scenes::~Scenes() = default;
void Scenes::applyPendingLoad() {}
}  // namespace pf
