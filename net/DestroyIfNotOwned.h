#pragma once
// Keeps an object only on the peer that owns it: at start the owner drops just this
// component, every other peer the whole object.
#include "platform/Component.h"

namespace net {

class DestroyIfNotOwned : public pf::Component {
public:
    void start() override;
};

}  // namespace net
