/*
 * Computes the blend factor: 0.02 s at speed 10 gives 0.2.
 */
#include "ui/SGStateBase.h"

#include <algorithm>

#include "platform/World.h"

namespace ui {

float SGStateBase::approach() const { return std::clamp(world().time.dt() * animationSpeed, 0.f, 1.f); }

}  // namespace ui
