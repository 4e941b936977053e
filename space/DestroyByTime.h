#pragma once
// Removes its object `lifetime` seconds of game time after it starts.
#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace space {

class DestroyByTime : public pf::Component {
public:
    float lifetime = 0;

    void start() override;

    static void describe(pf::ClassBuilder<DestroyByTime>& c);
};

}  // namespace space
