#pragma once
// Every room the game runs with, and the game's own component classes: what the executable,
// its tests and its benchmarks call before loading a level.
// Calling it again changes nothing. See platform/ClassInfo.h for the pattern.
namespace game {
void registerClasses();
}  // namespace game
