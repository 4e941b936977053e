#pragma once
// Ownership and removal of networked objects as the kit's effects need them.
#include "platform/Component.h"

namespace space {

// Whether this peer owns the component's object: the answer of the nearest network view on the
// object or its ancestors, and always yes without one (or without a network).
bool ownedHere(const pf::Component& c);

// Removes an object on every peer; without a network, here.
void removeEverywhere(pf::GameObject& o);

}  // namespace space
