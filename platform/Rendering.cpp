#include "platform/Rendering.h"

namespace pf {
Rendering::Rendering(World& w) : world_(w) {}
Rendering::~Rendering() = default;
void Rendering::endFrame() {}
}  // namespace pf
