#pragma once
// The space kit core's component classes (update manager, coroutine host, event listeners, and
// the engine's beneath them), registered by name for scene files and templates.
// Calling it again changes nothing. See platform/ClassInfo.h for the pattern.
namespace space::core {
void registerClasses();
}  // namespace space::core
