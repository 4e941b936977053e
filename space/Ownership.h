#pragma once
// Whether this peer owns an object: the answer of the nearest network view on the object or its
// ancestors, and always yes without one (or without a network).
#include "platform/Component.h"

namespace space {

bool ownedHere(const pf::Component& c);

}  // namespace space
