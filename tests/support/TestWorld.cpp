#include "support/TestWorld.h"

namespace wpt {

TestWorld::TestWorld(uint32_t seed) {
    pf::log::clear();
    pf::log::setEcho(false);
    world_.seed(seed);
}

TestWorld::~TestWorld() = default;

}  // namespace wpt
