#pragma once
// A world for tests: fixed frame time, chosen physics steps, seeded randomness, captured log.
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/World.h"

namespace wpt {

// The game's shared materials and shaders (game/resources/library.json), which templates name.
void loadGameLibrary(pf::World& w);
// The game's templates from the content root, with the hero's clip curves from the build tree.
void loadGameTemplates(pf::World& w);

class TestWorld {
public:
    explicit TestWorld(uint32_t seed = 1234);
    ~TestWorld();

    pf::World& world() { return world_; }
    pf::World* operator->() { return &world_; }

    pf::GameObject* object(std::string name = "GameObject", pf::GameObject* parent = nullptr) {
        return world_.createObject(std::move(name), parent);
    }
    // One frame of dt with exactly `steps` physics steps (default: one per 0.02 s frame).
    void frame(double dt = 0.02, int steps = 1) { world_.frame(dt, steps); }
    void frames(int n, double dt = 0.02, int steps = 1) {
        for (int i = 0; i < n; ++i) frame(dt, steps);
    }

private:
    pf::World world_;
};

}  // namespace wpt
