#pragma once
// Removes its object at start on machines set below a quality level (costly dressing that only
// good hardware shows).
#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace space {

class QualityRequirement : public pf::Component {
public:
    int minimumQuality = 3;

    void start() override;

    static void describe(pf::ClassBuilder<QualityRequirement>& c);
};

}  // namespace space
