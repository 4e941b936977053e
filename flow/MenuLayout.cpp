/*
 * Maps the 1280 x 720 design canvas onto the real screen and supplies the drawing helpers the
 * menus share. Callers take a fresh Canvas on each GUI pass, convert their rectangles with place()
 * and hand the resulting screen pixels to text() and panel(). The backdrop and the white texture
 * behind panel() are painted on first use and then kept for the life of the program.
 */
#include "flow/MenuLayout.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/Input.h"
#include "platform/World.h"

namespace flow {

// The smaller of the two ratios wins, so the whole canvas fits and the rest becomes equal margins.
// A 1920 x 1200 screen gives scale min(1.5, 1.67) = 1.5, x = 0 and y = (1200 - 1080) / 2 = 60.
Canvas canvas(const pf::World& w) {
    const pf::Input& in = const_cast<pf::World&>(w).input();
    Canvas c;
    // At least one pixel, so a window of zero size still yields a positive scale.
    c.screenWidth = float(std::max(1, in.screenWidth()));
    c.screenHeight = float(std::max(1, in.screenHeight()));
    c.scale = std::min(c.screenWidth / kCanvasWidth, c.screenHeight / kCanvasHeight);
    c.x = (c.screenWidth - kCanvasWidth * c.scale) * 0.5f;
    c.y = (c.screenHeight - kCanvasHeight * c.scale) * 0.5f;
    return c;
}

// The floor of 13 applies after scaling: 20 canvas pixels at scale 0.5 would be 10 and become 13.
int Canvas::text(float pixels) const { return int(std::lround(std::max(13.f, pixels * scale))); }

namespace {

pf::Color mix(const pf::Color& a, const pf::Color& b, float t) { return pf::lerp(a, b, t); }

// Painted in texture pixels, y up from the bottom row as the texture stores it.
std::shared_ptr<pf::Texture2D> paintBackdrop() {
    constexpr int W = 320, H = 180;
    auto t = std::make_shared<pf::Texture2D>(W, H, pf::TextureFormat::RGBA32, false);
    t->name = "MenuBackdrop";
    t->wrapMode = pf::TextureWrapMode::Clamp;
    const pf::Color skyTop{0.22f, 0.42f, 0.75f, 1}, skyLow{0.98f, 0.78f, 0.55f, 1};
    const pf::Color sun{1.0f, 0.93f, 0.7f, 1}, wall{0.62f, 0.52f, 0.46f, 1}, deck{0.86f, 0.82f, 0.74f, 1};
    const pf::Color waterDeep{0.05f, 0.38f, 0.55f, 1}, waterLight{0.35f, 0.78f, 0.86f, 1};
    const pf::Color slide{0.16f, 0.45f, 0.9f, 1}, palm{0.1f, 0.3f, 0.18f, 1}, trunk{0.35f, 0.24f, 0.14f, 1};
    const float horizon = 70, deckTop = 58;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            pf::Color c;
            const float fy = float(y), fx = float(x);
            if (fy > horizon) {
                c = mix(skyLow, skyTop, (fy - horizon) / float(H - horizon));
                // Inside 15 pixels is the sun's disc; from there the glow fades from 0.35 to
                // nothing at 40, for example 0.175 at 27.5.
                const float d = std::hypot(fx - 232, fy - 112);
                if (d < 15) c = sun;
                else if (d < 40) c = mix(c, sun, 0.35f * (1 - (d - 15) / 25));
            } else if (fy > deckTop) {
                // The park wall with a row of cabins.
                c = mix(wall, skyLow, 0.25f);
                if (int(fx) % 40 < 24 && fy > deckTop + 3) c = mix(wall, pf::Color{0.5f, 0.32f, 0.25f, 1}, 0.5f);
            } else if (fy > 46) {
                c = deck;
            } else {
                // The pool: darker towards the viewer, bands of light on the waves.
                const float wave = std::sin(fx * 0.09f + fy * 0.5f) * std::sin(fx * 0.031f - fy * 0.23f);
                // At the far edge, fy = 46, the factor is 0 and gives the light colour; at the
                // bottom row it is 1 and gives the deep one.
                c = mix(waterLight, waterDeep, 1 - fy / 46);
                if (wave > 0.55f) c = mix(c, pf::Color{0.85f, 0.97f, 1, 1}, 0.45f);
            }
            t->setPixel(x, y, c);
        }
    // A slide winding down from a tower on the right, and two palms on the left.
    for (int y = 50; y < 130; ++y) {
        const float fy = float(y);
        // The centre line moves left going down while the sine bends it: about x = 272 at the top
        // and 236 at y = 50. setPixel gets no bounds check here, so new numbers must keep the
        // shapes inside 320 x 180.
        const float cx = 280 - (130 - fy) * 0.45f + 10 * std::sin(fy * 0.08f);
        for (int x = int(cx) - 4; x <= int(cx) + 4; ++x) t->setPixel(x, y, slide);
    }
    for (int y = 46; y < 132; ++y)
        for (int x = 288; x < 300; ++x) t->setPixel(x, y, mix(wall, slide, 0.2f));
    // The trunk shifts sideways by `lean` over its height, so the first palm runs from x = 38 to
    // 46. Its six fronds fan out from that top.
    auto palmAt = [&](float baseX, float topY, float lean) {
        for (int y = 46; y < int(topY); ++y) {
            const float fx = baseX + lean * (float(y) - 46) / (topY - 46);
            for (int x = int(fx) - 1; x <= int(fx) + 1; ++x) t->setPixel(x, y, trunk);
        }
        const float tx = baseX + lean;
        for (int k = 0; k < 6; ++k) {
            const float a = 0.35f + float(k) * 0.5f;
            for (float r = 0; r < 22; r += 0.5f) {
                // The r * r term makes the fronds droop, by 8 pixels at r = 20. Steps of half a
                // pixel keep the stroke free of gaps.
                const float px = tx + std::cos(a) * r, py = topY + std::sin(a) * r * 0.45f - r * r * 0.02f;
                for (int dy = -1; dy <= 1; ++dy) t->setPixel(int(px), int(py) + dy, palm);
            }
        }
    };
    palmAt(38, 126, 8);
    palmAt(70, 112, -6);
    t->apply(false);
    return t;
}

std::shared_ptr<pf::Texture2D> whiteTexture() {
    static std::shared_ptr<pf::Texture2D> t = [] {
        auto w = std::make_shared<pf::Texture2D>(2, 2, pf::TextureFormat::RGBA32, false);
        w->name = "MenuWhite";
        w->fill({1, 1, 1, 1});
        w->apply(false);
        return w;
    }();
    return t;
}

}  // namespace

pf::TexturePtr menuBackdrop() {
    // The first call pays for painting 320 x 180 pixels; later calls return the same texture, so
    // changing it would change it for each user.
    static std::shared_ptr<pf::Texture2D> t = paintBackdrop();
    return t;
}

void text(const pf::Rect& r, const std::string& s, int pixels, pf::TextAnchor anchor, const pf::Color& color) {
    pf::GuiStyle style;
    style.name = "menu";
    style.fontSize = pixels;
    style.alignment = anchor;
    const pf::Color before = pf::gui::contentColor();
    pf::gui::setContentColor(color);
    pf::gui::label(r, s, &style);
    pf::gui::setContentColor(before);
}

void panel(const pf::Rect& r, const pf::Color& color) {
    // The tint is shared GUI state, so it is restored for whatever draws next.
    const pf::Color before = pf::gui::color();
    pf::gui::setColor(color);
    pf::gui::drawTexture(r, whiteTexture());
    pf::gui::setColor(before);
}

}  // namespace flow
