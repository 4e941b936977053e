#include "ui/InterfaceContent.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/Material.h"
#include "platform/Rendering.h"
#include "platform/Texture.h"
#include "platform/World.h"

namespace ui {

namespace {

constexpr int kSize = 64;

// Paints the atlas; (x, y) from the top left.
std::shared_ptr<pf::Texture2D> paintAtlas() {
    auto t = std::make_shared<pf::Texture2D>(kSize, kSize, pf::TextureFormat::RGBA32, false);
    t->wrapMode = pf::TextureWrapMode::Clamp;
    t->filterMode = pf::FilterMode::Bilinear;
    t->fill({0, 0, 0, 0});
    auto set = [&](int x, int y, const pf::Color& c) { t->setPixel(x, kSize - 1 - y, c); };
    const pf::Color edge{0.55f, 0.85f, 1, 1}, inner{0.2f, 0.45f, 0.7f, 1}, fill{0.03f, 0.07f, 0.15f, 0.88f};
    const pf::Color white{1, 1, 1, 1};
    // The panel: a bright edge, a darker line inside it, a deep translucent middle.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int d = std::min({x, y, 31 - x, 31 - y});
            set(x, y, d < 2 ? edge : d < 4 ? inner : fill);
        }
    for (int y = 0; y < 16; ++y)
        for (int x = 32; x < 48; ++x) set(x, y, white);
    // The button: a bright edge round a lighter, bluer middle than the panel's, lit from above.
    for (int y = 16; y < 32; ++y)
        for (int x = 32; x < 48; ++x) {
            const int d = std::min({x - 32, y - 16, 47 - x, 31 - y});
            const float lift = 0.06f * float(31 - y) / 15;
            set(x, y, d < 2 ? edge : pf::Color{0.08f + lift, 0.2f + lift, 0.38f + lift, 0.95f});
        }
    // The thin outline: one light pixel line round a faint dark middle.
    for (int y = 0; y < 16; ++y)
        for (int x = 48; x < 64; ++x) {
            const int d = std::min({x - 48, y, 63 - x, 15 - y});
            set(x, y, d < 1 ? pf::Color{0.85f, 0.9f, 1, 0.9f} : d < 2 ? pf::Color{0, 0, 0, 0.5f} : pf::Color{0, 0, 0, 0.35f});
        }
    // Corner brackets: L shapes two pixels thick, eight long.
    for (int y = 32; y < 64; ++y)
        for (int x = 0; x < 32; ++x) {
            const int lx = std::min(x, 31 - x), ly = std::min(y - 32, 63 - y);
            if ((lx < 2 && ly < 9) || (ly < 2 && lx < 9)) set(x, y, white);
        }
    // The aim mark: a ring of radius 12 and a dot, softened at their edges.
    for (int y = 32; y < 64; ++y)
        for (int x = 32; x < 64; ++x) {
            const float dx = float(x) - 47.5f, dy = float(y) - 47.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float ring = std::clamp(1.5f - std::fabs(r - 12), 0.f, 1.f);
            const float dot = std::clamp(2.5f - r, 0.f, 1.f);
            const float a = std::max(ring, dot);
            if (a > 0) set(x, y, {1, 1, 1, a});
        }
    t->apply(false);
    return t;
}

}  // namespace

void registerInterfaceContent(pf::World& w) {
    pf::Rendering& r = w.rendering();
    if (!r.hasShader(kInterfaceShader))
        r.registerShader(kInterfaceShader,
                         {pf::ShaderProperty::makeColor("_Color", {1, 1, 1, 1}), pf::ShaderProperty::makeTexture("_MainTex")},
                         pf::renderQueue::Transparent);
    auto atlasTexture = paintAtlas();
    r.addTexture("SGAtlas", atlasTexture);
    pf::MaterialPtr m = r.createMaterial(kInterfaceMaterial, kInterfaceShader);
    m->setMainTexture(atlasTexture);
}

}  // namespace ui
