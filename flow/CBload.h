#pragma once
// Shows an interstitial as soon as its scene starts.
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class CBload : public pf::Component {
public:
    void start() override;
    static void describe(pf::ClassBuilder<CBload>&) {}
};

}  // namespace flow
