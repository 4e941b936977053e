/*
 * Gives a view its id on first need, ties it to the world's network and takes it off again on
 * destruction. The id comes either from the network, through viewId, or from a caller, through
 * setViewId, which refuses once there is one.
 */
#include "platform/net/NetworkView.h"

#include "platform/Log.h"

namespace pf::net {

ViewId NetworkView::viewId() {
    // claiming_ keeps a call back into viewId during the claim from starting a second one; it gets
    // id_ as it stands.
    if (!id_ && !claiming_) {
        claiming_ = true;
        network().claimViewId(*this);
        claiming_ = false;
    }
    return id_;
}

bool NetworkView::isMine() {
    const Network& n = network();
    return !n.isConnected() || owner() == n.localPlayer();
}

void NetworkView::setObserved(Component* c) {
    observed_ = c;
    observedSet_ = true;
}

bool NetworkView::setViewId(ViewId id) {
    if (id_) return false;
    id_ = id;
    prefix_ = network().levelPrefix();
    network().claimViewId(*this);
    return true;
}

void NetworkView::awake() {
    if (group < 0 || group >= kMaxGroups) {
        log::warning("Network view on " + gameObject().name + ": group " + std::to_string(group) + " is not in 0.." +
                     std::to_string(kMaxGroups - 1) + "; using 0");
        group = 0;
    }
    // A component set in code wins over the name, even a null one.
    if (!observedSet_ && !observed.empty()) {
        observed_ = gameObject().getComponent(observed);
        if (!observed_)
            log::warning("Network view on " + gameObject().name + ": no component " + observed + " to observe");
    }
    viewId();
}

void NetworkView::onDestroy() {
    if (Network* n = Network::find(world())) n->unregisterView(*this);
}

void NetworkView::describe(ClassBuilder<NetworkView>& c) {
    c.field("observed", &NetworkView::observed);
    c.field("stateSynchronization", &NetworkView::stateSynchronization);
    c.field("group", &NetworkView::group);
}

}  // namespace pf::net
