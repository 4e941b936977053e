#include "platform/Audio.h"

namespace pf {
Audio::Audio(World& w) : world_(w) {}
Audio::~Audio() = default;
}  // namespace pf
