/*
 * Removes an object from the peers that do not own it; offline, the object stays.
 */
#include "net/DestroyIfNotOwned.h"

#include "net/NetworkManager.h"
#include "platform/ClassInfo.h"
#include "platform/World.h"

namespace net {

void DestroyIfNotOwned::start() {
    if (NetworkManager::IsMine(this)) world().destroy(this);
    else world().destroy(&gameObject());
}


}  // namespace net
