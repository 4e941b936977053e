/*
 * Spawns a template once and then removes the spawn point: at start when there is no connection,
 * on the network start message otherwise.
 */
#include "net/NetworkInstantiate.h"

#include "net/NetworkManager.h"
#include "platform/ClassInfo.h"
#include "platform/Object.h"
#include "platform/World.h"

namespace net {

void NetworkInstantiate::start() {
    bool connected = NetworkManager::isConnected(world());
    if (!prefab.empty() && connected) return;  // waits for "OnNetworkStart"
    // With an empty prefab nothing is made and the object just goes, connected or not.
    if (!prefab.empty()) world().scenes().instantiate(prefab, placement(), transform().rotation());
    mDone = true;
    world().destroy(&gameObject());
}

void NetworkInstantiate::OnNetworkStart() {
    // The object lives on until the end of the frame, so a message arriving after a local spawn
    // would otherwise make a second copy.
    if (mDone) return;
    mDone = true;
    if (!prefab.empty())
        NetworkManager::RemoteInstantiate(world(), prefab, placement(), transform().rotation(), NetworkManager::gameChannel);
    world().destroy(&gameObject());
}

pf::Vec3 NetworkInstantiate::placement() {
    // Turning a unit vector keeps its length at 1, so offsetRandomization alone sets the distance.
    pf::Vec3 d = pf::rotate(world().random().rotationUniform(), pf::Vec3(0, 0, 1));
    return transform().position() + d * offsetRandomization;
}

void NetworkInstantiate::describe(pf::ClassBuilder<NetworkInstantiate>& c) {
    c.field("prefab", &NetworkInstantiate::prefab);
    c.field("offsetRandomization", &NetworkInstantiate::offsetRandomization);
    c.message("OnNetworkStart", &NetworkInstantiate::OnNetworkStart);
}


}  // namespace net
