#pragma once
// The menus' and level scripts' component classes (and the engine's beneath them), registered by
// name for scene files and templates.
// Calling it again changes nothing. See platform/ClassInfo.h for the pattern.
namespace flow {
void registerClasses();
}  // namespace flow
