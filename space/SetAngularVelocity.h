#pragma once
// Sets the rigid body's spin once at start, in revolutions per minute about each axis, and
// removes itself.
#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace space {

class SetAngularVelocity : public pf::Component {
public:
    pf::Vec3 rotationsPerMinute{0, 0, 1};

    // Radians per second for revolutions per minute.
    static pf::Vec3 radiansPerSecond(const pf::Vec3& rpm);

    void start() override;

    static void describe(pf::ClassBuilder<SetAngularVelocity>& c);
};

}  // namespace space
