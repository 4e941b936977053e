#include "platform/Input.h"

namespace pf {
Input::Input(World& w) : world_(w) {}
Input::~Input() = default;
void Input::beginFrame(double) {}
void Input::endFrame() {}
}  // namespace pf
