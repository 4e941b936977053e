/*
 * Spreads a team number through an object's hierarchy, by a buffered remote call when connected
 * and by a plain local call otherwise. start caches the view that SetFaction sends through and the
 * ownership flag, then calls OnStart, so a subclass hook can already use both.
 */
#include "space/GameFaction.h"

#include "platform/ClassInfo.h"
#include "platform/net/NetworkView.h"
#include "space/Networking.h"

namespace space {

void GameFaction::start() {
    mView = getComponent<pf::net::NetworkView>();
    mOwnedByMe = networking::isMine(this);
    OnStart();
}

void GameFaction::SetFaction(int32_t faction) {
    if (faction == factionID) return;
    pf::net::NetworkView* view = mView.get();
    if (networking::isConnected(world()) && view && !networking::hasBeenDestroyed(view))
        view->rpc("OnSetFaction", pf::net::Target::AllBuffered, int(faction));
    else
        OnSetFaction(faction);
    // OnSetFaction skips inactive objects, so this line gives the component its number even while
    // its own object is inactive.
    factionID = faction;
}

void GameFaction::OnSetFaction(int faction) {
    std::vector<pf::GameObject*> all;
    transform().descendants(all);
    for (pf::GameObject* o : all) {
        if (!o->activeInHierarchy()) continue;
        for (auto* f : o->getComponents<GameFaction>()) f->factionID = faction;
    }
}

void GameFaction::describe(pf::ClassBuilder<GameFaction>& c) {
    c.field("factionID", &GameFaction::factionID);
    c.field("mOwnedByMe", &GameFaction::mOwnedByMe, pf::UsageState);
    c.remote("OnSetFaction", &GameFaction::OnSetFaction, pf::CallerRule::OwnerOrServer);
}

}  // namespace space
