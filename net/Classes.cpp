/*
 * Fills the class registry with the network components, the kit core's first.
 */
#include "net/Classes.h"

#include "net/Condition.h"
#include "net/ConditionalInstantiate.h"
#include "net/DestroyIfNotOwned.h"
#include "net/NetworkDebugger.h"
#include "net/NetworkInstantiate.h"
#include "net/NetworkManager.h"
#include "net/NetworkRigidbody.h"
#include "net/NetworkRigidbodySync.h"
#include "platform/ClassInfo.h"
#include "space/core/Classes.h"

namespace net {

void registerClasses() {
    space::core::registerClasses();
    // Scene files and templates find a class by this string, not by its C++ name, so a changed
    // string breaks the files that still use the old one. A new component needs its own line here.
    pf::registerClass<Condition>("Condition");
    pf::registerClass<ConditionalInstantiate>("ConditionalInstantiate");
    pf::registerClass<DestroyIfNotOwned>("DestroyIfNotOwned");
    pf::registerClass<NetworkDebugger>("NetworkDebugger");
    pf::registerClass<NetworkInstantiate>("NetworkInstantiate");
    pf::registerClass<NetworkManager>("NetworkManager");
    pf::registerClass<NetworkRigidbody>("NetworkRigidbody");
    pf::registerClass<NetworkRigidbodySync>("NetworkRigidbodySync");
}

}  // namespace net
