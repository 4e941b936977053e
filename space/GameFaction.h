#pragma once
// A team tag for an object and its children: the faction number heal zones, weapons and the
// head-up markers compare. Changing it reaches every peer (and peers that join later).
//
//   if (auto* f = space::Tools::FindInParents<space::GameFaction>(&hit)) sameSide = f->factionID == mine;
//   faction->SetFaction(2);   // "OnSetFaction" to every peer, buffered
#include <cstdint>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
struct MessageSource;
namespace net {
class NetworkView;
}
}  // namespace pf

namespace space {

class GameFaction : public pf::Component {
public:
    int32_t factionID = 0;  // team number

    pf::Ref<pf::net::NetworkView> mView;  // the view on the same object, if any
    bool mOwnedByMe = true;               // whether this peer owns the object (set at start)

    bool ownedByMe() const { return mOwnedByMe; }
    // Nothing when unchanged; otherwise every peer sets the new faction.
    void SetFaction(int32_t faction);

    // Remote (owner or server only): the faction of every GameFaction on this object and its
    // active descendants.
    void OnSetFaction(int faction);

    void start() final;
    // Called once at the end of start.
    virtual void OnStart() {}

    static void describe(pf::ClassBuilder<GameFaction>& c);
};

}  // namespace space
