#pragma once
// Rigid bodies, colliders, contacts, triggers and queries on top of Bullet.
#include <memory>

namespace pf {
class World;

class Physics {
public:
    explicit Physics(World& w);
    ~Physics();
    // One fixed step of dt seconds.
    void step(double dt);

private:
    [[maybe_unused]] World& world_;
};
}  // namespace pf
