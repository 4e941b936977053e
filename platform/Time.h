#pragma once
#include <cstdint>

namespace pf {

// The clock as components see it. Kept in double; a time scale of 0 freezes game time
// and physics while unscaled time keeps running.
struct Time {
    double time = 0;               // game time (scaled)
    double deltaTime = 0;          // frame time (scaled); inside a physics step, the step
    double unscaledTime = 0;
    double unscaledDeltaTime = 0;
    double fixedDeltaTime = 0.02;  // physics step
    double fixedTime = 0;          // game time of the last physics step
    double maximumDeltaTime = 0.3333333;  // most game time the physics catches up per frame
    double timeSinceLevelLoad = 0;
    double levelLoadTime = 0;
    uint64_t frameCount = 0;
    float timeScale = 1;
    bool inFixedStep = false;

    float dt() const { return float(deltaTime); }
};

}  // namespace pf
