#pragma once
// Puts the particle renderer of its object on a named sorting layer at start.
#include <string>

#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
}  // namespace pf

namespace space {

class SetParticleSortingLayer : public pf::Component {
public:
    std::string sortingLayerName;

    void start() override;

    static void describe(pf::ClassBuilder<SetParticleSortingLayer>& c);
};

}  // namespace space
