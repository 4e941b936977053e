/*
 * Runs the bar: update() lets the subclass set factor, clamps it and calls rescale() only when it
 * differs from the last applied value. start() has to come first, since it records the full-length
 * sizes from which every new length is computed.
 */
#include "ui/SGProgressBar.h"

#include <algorithm>
#include <cmath>

#include "platform/ClassInfo.h"
#include "platform/Object.h"
#include "ui/SGSprite.h"

namespace ui {

pf::Color gradientColor(const std::vector<pf::Color>& colors, float g) {
    const size_t n = colors.size();
    if (n == 0) return {1, 1, 1, 1};
    if (n == 1 || !(g > 0)) return colors.front();  // NaN reads as empty
    if (g >= 1) return colors.back();
    // With three colours, g 0.75 gives f 1.5: halfway between the second and third.
    const float f = g * float(n - 1);
    const size_t i = size_t(std::floor(f));
    return pf::lerp(colors[i], colors[i + 1], f - float(i));
}

void SGProgressBar::start() {
    mSprite = getComponent<SGSprite>();
    if (SGSprite* s = mSprite.get()) {
        mSpriteTrans = &s->transform();
        mSpriteScale = mSpriteTrans->localScale().x;
        mSpriteSize = s->textureRect.width;
    }
    OnStart();
}

void SGProgressBar::update() {
    OnUpdate();
    // NaN from a broken source shows as empty rather than poisoning the sprite.
    factor = std::isnan(factor) ? 0.f : std::clamp(factor, 0.f, 1.f);
    // mFactor begins at 1, so a bar that starts full gets no OnChange() until it first moves.
    if (factor != mFactor) {
        mFactor = factor;
        rescale();
    }
}

void SGProgressBar::rescale() {
    SGSprite* s = mSprite.get();
    if (!s || !mSpriteTrans) return;
    pf::Vec3 scale = mSpriteTrans->localScale();
    scale.x = mSpriteScale * mFactor;
    mSpriteTrans->setLocalScale(scale);
    s->textureRect.width = mSpriteSize * mFactor;
    OnChange();
}

void SGProgressBar::onDestroy() {
    // Factor 1 makes rescale() restore the recorded sizes; OnChange() runs here too if the sprite
    // still exists.
    factor = mFactor = 1;
    rescale();
}

void SGProgressBar::describe(pf::ClassBuilder<SGProgressBar>& c) { c.field("factor", &SGProgressBar::factor); }

}  // namespace ui
