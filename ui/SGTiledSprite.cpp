/*
 * Keeps a recorded copy of the size and rectangle, so a change is noticed once per frame and the
 * quads are built from the recorded values. OnFill walks the unit square row by row, emitting one
 * quad per tile.
 */
#include "ui/SGTiledSprite.h"

#include <cmath>

#include "platform/ClassInfo.h"
#include "ui/SGSprite.h"

namespace ui {

void SGTiledSprite::OnStart() {
    mSize = size;
    mRect = textureRect;
}

bool SGTiledSprite::OnUpdate() {
    if (mSize == size && mRect == textureRect) return false;
    OnStart();
    return true;
}

void SGTiledSprite::OnFill(std::vector<pf::Vec3>& verts, std::vector<pf::Vec2>& uvs, std::vector<pf::Color>& cols) {
    const pf::Vec2 tex = textureSize();
    if (tex.x <= 0) return;
    const pf::Rect& r = mRect;
    const pf::Vec2 a{r.xMin() / tex.x, r.yMin() / tex.y};
    const pf::Vec2 b{r.xMax() / tex.x, r.yMax() / tex.y};
    // One tile's share of the sprite: a 32 pixel rectangle on a 100 pixel size gives 0.32, so
    // columns start at 0, 0.32, 0.64 and 0.96.
    const float sx = std::abs(r.width / mSize.x);
    const float sy = std::abs(r.height / mSize.y);
    // A tile must cover a part of the quad, or the rows and columns would never end.
    if (!(sx > 0) || !(sy > 0) || !std::isfinite(sx) || !std::isfinite(sy)) return;

    float y0 = 0, y1 = 0;
    do {
        y1 = y0 + sy;
        if (!(y1 > y0)) return;  // a step lost to rounding at this height
        float bottom = y1, bottomV = b.y;
        if (y1 > 1) {
            bottom = 1;
            bottomV = a.y + (1 - y0) * (b.y - a.y) / (y1 - y0);
        }
        float x0 = 0, x1 = 0;
        do {
            x1 = x0 + sx;
            if (!(x1 > x0)) return;
            float right = x1, rightU = b.x;
            if (x1 > 1) {
                right = 1;
                // The cut tile keeps its texel scale: from 0.96 only 0.04 of 0.32 fits, so an
                // eighth of the rectangle's width is used.
                rightU = a.x + (1 - x0) * (b.x - a.x) / (x1 - x0);
            }
            // Rows run downward, hence the negated y and flipped v.
            appendQuad(verts, uvs, cols, {x0, -y0}, {right, -bottom}, {a.x, 1 - a.y}, {rightU, 1 - bottomV}, color);
            x0 = x1;
        } while (x1 < 1);
        y0 = y1;
    } while (y1 < 1);
}

void SGTiledSprite::describe(pf::ClassBuilder<SGTiledSprite>& c) {
    c.field("size", &SGTiledSprite::size);
    c.field("textureRect", &SGTiledSprite::textureRect);
}

}  // namespace ui
