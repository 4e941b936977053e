#pragma once
// The look of the space mode's menus and head-up display: one 64 x 64 atlas painted here and
// one interface material "SGInterface" on it (unlit, transparent, vertex-coloured). Regions,
// in texture pixels (x, y, width, height, y from the top), for sprites and nine-slices:
#include "platform/Math.h"

namespace pf {
class World;
}

namespace ui {

namespace atlas {
inline constexpr pf::Rect kPanel{0, 0, 32, 32};          // framed panel: nine-slice with kPanelInner
inline constexpr pf::Rect kPanelInner{6, 6, 20, 20};
inline constexpr pf::Rect kWhite{34, 2, 12, 12};         // plain white, for tinted bars
inline constexpr pf::Rect kButton{32, 16, 16, 16};       // button face: nine-slice with kButtonInner
inline constexpr pf::Rect kButtonInner{36, 20, 8, 8};
inline constexpr pf::Rect kFrame{48, 0, 16, 16};         // thin light outline: nine-slice with kFrameInner
inline constexpr pf::Rect kFrameInner{50, 2, 12, 12};
inline constexpr pf::Rect kBrackets{0, 32, 32, 32};      // four corner brackets round a clear middle
inline constexpr pf::Rect kAim{32, 32, 32, 32};          // a ring with a centre dot
}  // namespace atlas

inline constexpr const char* kInterfaceMaterial = "SGInterface";
inline constexpr const char* kInterfaceShader = "Unlit/Transparent Colored";

// The atlas, the shader and the material into the world's libraries (again: replaced).
void registerInterfaceContent(pf::World& w);

}  // namespace ui
