#pragma once
// Distant stars: small bright specks scattered on a far shell round the arena, from a seed,
// so every run and every peer sees the same sky.
#include <cstdint>
#include <string>

#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
}

namespace space::arena {

class Starfield : public pf::Component {
public:
    int count = 300;
    float radius = 700;  // m
    float minSize = 0.8f, maxSize = 2.5f;
    uint32_t seed = 7;
    std::string material = "Star";

    void start() override;
    static void describe(pf::ClassBuilder<Starfield>& c);
};

}  // namespace space::arena
