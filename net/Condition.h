#pragma once
// Shows the children of an object only when a condition holds: that the local peer owns it
// (or not), or that the nearest unit at or above it is the local player's unit (or not). The
// children are hidden on creation; the decision is taken at start for ownership and in the
// first frame in which the local player has a unit otherwise, and the component then goes.
#include <array>
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
class GameObject;
}  // namespace pf

namespace net {

class Condition : public pf::Component {
public:
    enum class Check { IsOwned = 0, IsNotOwned = 1, IsPlayer = 2, IsNotPlayer = 3 };

    Check condition = Check::IsPlayer;
    // The object and its active descendants, taken on creation (objects stand for their
    // transforms: a weak handle needs an object).
    std::vector<pf::Ref<pf::GameObject>> mTransforms;

    void awake() override;
    void start() override;
    void update() override;

    static void describe(pf::ClassBuilder<Condition>& c);

private:
    void showAll();
    void checkPlayer();
    void finish();
    bool mDecided = false;  // the component goes at the end of the frame
};

}  // namespace net
