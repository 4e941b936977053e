#pragma once
// The space kit's component classes (and those of space/core and the engine beneath them),
// registered by name for scene files and templates.
// Calling it again changes nothing. See platform/ClassInfo.h for the pattern.
namespace space {
void registerClasses();
}  // namespace space
