#include "platform/Animation.h"

namespace pf {
Animation::Animation(World& w) : world_(w) {}
Animation::~Animation() = default;
void Animation::advance(double) {}
}  // namespace pf
