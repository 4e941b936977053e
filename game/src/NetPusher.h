#pragma once
// A player's control of its own body in the networked arena: the movement axes walk it, and
// the push key (space) pushes the shared ball through its networked body, so every peer
// applies the same push. Copies of other players' bodies do nothing.
#include <string>

#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
}

namespace game {

class NetPusher : public pf::Component {
public:
    float speed = 4;          // m/s
    float pushForce = 600;    // N, for one physics step
    float arenaHalfSize = 11; // the body stays inside the walls
    std::string prop = "Ball";
    int pushes = 0;

    void update() override;
    static void describe(pf::ClassBuilder<NetPusher>& c);
};

}  // namespace game
