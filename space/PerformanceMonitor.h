#pragma once
// Holds the engine at a chosen quality level: whenever the level differs it is set back, and the
// shaders' global maximum level of detail follows (level x 100 + 100).
#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace space {

class PerformanceMonitor : public pf::Component {
public:
    int qualityLevel = 5;  // the engine's highest

    void update() override;

    static void describe(pf::ClassBuilder<PerformanceMonitor>& c);
};

}  // namespace space
