/*
 * Draws a full-screen loading picture with a title, an optional tip and a bar whose length comes
 * from progress(). That value is worked out afresh from the scene state and the level clock on
 * each GUI pass, so nothing is stored between frames. The length of the wait belongs to the
 * autolevel or level component on the same object; without either, the bar stays empty until a
 * load begins.
 */
#include "flow/LoadingScreen.h"

#include <algorithm>
#include <cmath>

#include "flow/MenuLayout.h"
#include "flow/autolevel.h"
#include "flow/level.h"
#include "platform/Gui.h"
#include "platform/Scenes.h"
#include "platform/World.h"

namespace flow {

// With a wait of 4 s, 1 s after the level loaded gives 0.25. If both components are present,
// autolevel's wait is used.
float LoadingScreen::progress() const {
    float wait = 0;
    if (auto* a = getComponent<autolevel>()) wait = a->startWait;
    else if (auto* l = getComponent<level>()) wait = l->startWait;
    // Tested before the wait, so a running load shows a full bar even when the wait is zero.
    if (world().scenes().isLoadingLevel()) return 1;
    if (!(wait > 0)) return 0;
    return std::clamp(float(world().time.timeSinceLevelLoad / double(wait)), 0.f, 1.f);
}

void LoadingScreen::onGUI() {
    const Canvas c = canvas(world());
    const int depth = pf::gui::depth();
    pf::gui::setDepth(10);
    pf::gui::drawTexture(c.screen(), menuBackdrop(), pf::ScaleMode::ScaleAndCrop, false);
    panel(c.screen(), {0.02f, 0.05f, 0.12f, 0.45f});
    pf::gui::setDepth(depth);

    text(c.place({0, 220, kCanvasWidth, 40}), "Loading", c.text(28), pf::TextAnchor::MiddleCenter, kMenuFocus);
    text(c.place({0, 270, kCanvasWidth, 90}), title, c.text(72), pf::TextAnchor::MiddleCenter, kMenuText);

    const pf::Rect bar = c.place({340, 400, 600, 26});
    const float edge = std::max(1.f, 2 * c.scale);
    const float p = progress();
    panel(bar, {0.95f, 0.95f, 0.9f, 0.9f});
    panel({bar.x + edge, bar.y + edge, bar.width - 2 * edge, bar.height - 2 * edge}, {0.05f, 0.12f, 0.2f, 0.95f});
    // At canvas scale 1 the inner width is 596 pixels, so p = 0.25 fills 149.
    panel({bar.x + edge, bar.y + edge, (bar.width - 2 * edge) * p, bar.height - 2 * edge}, kMenuFocus);
    const std::string percent = std::to_string(int(std::floor(p * 100))) + " %";
    text(c.place({0, 436, kCanvasWidth, 30}), percent, c.text(20), pf::TextAnchor::MiddleCenter, kMenuText);
    if (!tip.empty())
        text(c.place({0, 600, kCanvasWidth, 30}), tip, c.text(20), pf::TextAnchor::MiddleCenter,
             {kMenuText.r, kMenuText.g, kMenuText.b, 0.85f});
}

void LoadingScreen::describe(pf::ClassBuilder<LoadingScreen>& c) {
    c.field("title", &LoadingScreen::title);
    c.field("tip", &LoadingScreen::tip);
}

}  // namespace flow
