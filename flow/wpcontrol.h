#pragma once
// Keeps the weapon chosen in the showcase (ButtonInterface::wpIndex) in the creature's hand.
#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class ButtonInterface;
class wpgroup;

class wpcontrol : public pf::Component {
public:
    pf::Ref<ButtonInterface> buttonInterface;
    pf::Ref<wpgroup> weaponGroup;
    pf::Ref<pf::GameObject> weaponHand;
    pf::Ref<pf::GameObject> currentweapon;

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<wpcontrol>& c);

private:
    // A copy of weapon `index` in the hand, replacing the one held.
    void hold(int index);
    int heldIndex_ = -1;
    MissingRefs missing_;
};

}  // namespace flow
