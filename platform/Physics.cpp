#include "platform/Physics.h"

namespace pf {
Physics::Physics(World& w) : world_(w) {}
Physics::~Physics() = default;
void Physics::step(double) {}
}  // namespace pf
