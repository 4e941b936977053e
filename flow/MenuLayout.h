#pragma once
// The look shared by the menus, the pause menu, the loading screen and the controls help: a
// 1280 x 720 design canvas scaled to the screen, the colours, and the water-park backdrop.
#include <string>

#include "platform/Gui.h"
#include "platform/Math.h"
#include "platform/Texture.h"

namespace pf {
class World;
}

namespace flow {

// Menus are laid out in pixels of this canvas; it is scaled to fit the screen and centred.
inline constexpr float kCanvasWidth = 1280;
inline constexpr float kCanvasHeight = 720;

struct Canvas {
    float scale = 1, x = 0, y = 0;  // canvas pixel -> screen pixel: x + p * scale
    float screenWidth = kCanvasWidth, screenHeight = kCanvasHeight;
    pf::Rect place(const pf::Rect& r) const { return {x + r.x * scale, y + r.y * scale, r.width * scale, r.height * scale}; }
    pf::Rect screen() const { return {0, 0, screenWidth, screenHeight}; }
    // Text of `pixels` canvas pixels, never smaller than stays readable.
    int text(float pixels) const;
};
Canvas canvas(const pf::World& w);

inline constexpr pf::Color kMenuText{0.97f, 0.96f, 0.92f, 1};
inline constexpr pf::Color kMenuButton{0.16f, 0.42f, 0.62f, 1};
inline constexpr pf::Color kMenuFocus{1.0f, 0.74f, 0.25f, 1};
inline constexpr pf::Color kMenuFocusText{0.12f, 0.08f, 0.04f, 1};
inline constexpr pf::Color kMenuShade{0.02f, 0.05f, 0.1f, 0.6f};

// A picture of the park for menu and loading-screen backgrounds: sky, slide, palms, pool.
// Made once and shared.
pf::TexturePtr menuBackdrop();

// Styled text in screen pixels.
void text(const pf::Rect& r, const std::string& s, int pixels, pf::TextAnchor anchor, const pf::Color& color);
// A filled panel of the given colour (drawn as a tinted white texture).
void panel(const pf::Rect& r, const pf::Color& color);

}  // namespace flow
