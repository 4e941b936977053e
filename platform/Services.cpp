// Placeholder bodies until each service has its own unit.
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Scenes.h"

namespace pf {
// Only stores the world and calls nothing on it, so the service can be created while the World is
// still being constructed.
Physics::Physics(World& w) : world_(w) {}
Physics::~Physics() = default;
// The argument is unnamed because the body does not use it; a call changes no state.
void Physics::step(double) {}
Input::Input(World& w) : world_(w) {}
Input::~Input() = default;
void Input::beginFrame(double) {}
void Input::endFrame() {}
Rendering::Rendering(World& w) : world_(w) {}
Rendering::~Rendering() = default;
void Rendering::endFrame() {}
Audio::Audio(World& w) : world_(w) {}
Audio::~Audio() = default;
Animation::Animation(World& w) : world_(w) {}
Animation::~Animation() = default;
void Animation::advance(double) {}
Scenes::Scenes(World& w) : world_(w) {}
Scenes::~Scenes() = default;
void Scenes::applyPendingLoad() {}
}  // namespace pf
