#pragma once
// The multiplayer room's component classes (network manager, networked bodies, spawn points and
// ownership helpers, and the kit core's beneath them), registered by name for scene files and
// templates. Calling it again changes nothing. See platform/ClassInfo.h for the pattern.
namespace net {
void registerClasses();
}  // namespace net
