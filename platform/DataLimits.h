#pragma once
// Bounds on what data files may ask of the engine. Files that go beyond them are refused with an
// error naming the file and the place, so that a small hostile file can neither exhaust the
// stack nor make unbounded work.
#include <cstddef>

namespace pf {

// Lists and objects nested inside one another in any JSON file the engine reads (levels,
// templates, the level registry, settings, autopilot scripts). The game's deepest file is 16.
inline constexpr size_t kMaxJsonDepth = 128;
// Objects nested inside one another when a file is built, template instances included.
inline constexpr size_t kMaxObjectDepth = 64;
// Templates placed inside templates.
inline constexpr size_t kMaxTemplateDepth = 32;
// Objects one level, scene, template instance or copy may make.
inline constexpr size_t kMaxObjectsPerBuild = 50000;
// Largest magnitude of a number a data file may give a float field, vector, rotation or scale:
// far beyond any distance, speed or size in a level, and small enough that products of a few
// such values stay finite in float arithmetic (poses, physics shapes).
inline constexpr double kMaxDataMagnitude = 1e9;

}  // namespace pf
