/*
 * Ownership comes from the nearest view upward, so a child part without a view follows its parent;
 * removal goes through the object's world.
 */
#include "space/Ownership.h"

#include "platform/World.h"
#include "platform/net/NetworkView.h"
#include "space/core/Tools.h"

namespace space {

bool ownedHere(const pf::Component& c) {
    pf::net::NetworkView* view = Tools::FindInParents<pf::net::NetworkView>(&c.transform());
    return !view || view->isMine();
}

void removeEverywhere(pf::GameObject& o) { o.world().destroy(&o); }

}  // namespace space
