#pragma once
// The engine's own component classes, registered by name for scene files and templates. Every
// World calls it when it is made, so any program's worlds know them.
// Calling it again changes nothing. See platform/ClassInfo.h for the pattern.
namespace pf {
void registerClasses();
}  // namespace pf
