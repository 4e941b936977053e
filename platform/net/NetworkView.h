#pragma once
// A network view: the component through which an object takes part in a network game. It
// has an id (the owner in the top bits), the component whose state it streams, how it
// streams (off, reliable, unreliable), a group, and the level prefix it was made under.
// Views in a level are owned by the server and numbered alike on every peer (by their
// object's path); views of an object created over the network are numbered by its creator.
//
//   class Crate : public pf::Component, public pf::net::NetworkCallbacks {
//       void push(pf::Vec3 v) { getComponent<pf::net::NetworkView>()->rpc("OnPush", pf::net::Target::All, v); }
//       void OnPush(pf::Vec3 v, const pf::MessageSource& from);
//       void onSerializeState(pf::net::StateStream& s, const pf::MessageSource& info) override;
//       static void describe(pf::ClassBuilder<Crate>& c) { c.remote("OnPush", &Crate::OnPush); }
//   };
//   // level file: {"type": "NetworkView", "observed": "Crate", "stateSynchronization": "Unreliable"}
#include <array>
#include <string>

#include "platform/ClassInfo.h"
#include "platform/net/Network.h"

template <>
inline constexpr std::array pf::enumNames<pf::net::SyncMode> = {"Off", "Reliable", "Unreliable"};

namespace pf::net {

class NetworkView : public Component {
public:
    // A component class on this object to observe ("" for none, or set in code).
    std::string observed;
    SyncMode stateSynchronization = SyncMode::Reliable;
    int group = 0;

    // The id, given on first use (before any component of a created object wakes).
    ViewId viewId();
    PlayerHandle owner() { return viewId().owner(); }
    // This peer owns the view (always true offline).
    bool isMine();
    Component* observedComponent() const { return observed_.get(); }
    void setObserved(Component* c);
    int levelPrefix() const { return prefix_; }
    // The id of the first view of the networked creation this view came with (none for
    // views of a level).
    ViewId creationId() const { return creation_; }
    // Before the view has an id only; false afterwards.
    bool setViewId(ViewId id);

    template <class... A>
    bool rpc(std::string_view name, Target target, A&&... args) {
        std::array<Value, sizeof...(A)> v{makeValue(std::forward<A>(args))...};
        return network().call(*this, name, target, v);
    }
    template <class... A>
    bool rpcTo(PlayerHandle player, std::string_view name, A&&... args) {
        std::array<Value, sizeof...(A)> v{makeValue(std::forward<A>(args))...};
        return network().call(*this, name, Target::Player, v, player);
    }

    Network& network() const { return Network::of(world()); }

    void awake() override;
    void onDestroy() override;
    static void describe(ClassBuilder<NetworkView>& c);

private:
    friend class Network;
    ViewId id_;
    ViewId creation_;
    int prefix_ = 0;
    Ref<Component> observed_;
    bool observedSet_ = false;
    uint32_t sendSequence_ = 0;
    uint32_t receivedSequence_ = 0;
    bool received_ = false;
    bool claiming_ = false;
};

}  // namespace pf::net
