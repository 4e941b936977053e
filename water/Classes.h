#pragma once
// The water room's component classes (and the engine's beneath them), registered by name for
// scene files and templates, and the GLSL of the water's shader names (water/WaterGlsl.h).
// Calling it again changes nothing. See platform/ClassInfo.h for the pattern.
namespace water {
void registerClasses();
}  // namespace water
