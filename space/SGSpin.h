#pragma once
// Turns its object steadily: rotationsPerSecond revolutions a second about each local axis.
#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace space {

class SGSpin : public pf::Component {
public:
    pf::Vec3 rotationsPerSecond{0, 0, 0.1f};
    pf::Transform* mTrans = nullptr;

    void start() override;
    void update() override;

    static void describe(pf::ClassBuilder<SGSpin>& c);
};

}  // namespace space
