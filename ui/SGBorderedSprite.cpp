/*
 * Builds the mesh of a nine-slice sprite and tells whether its shape has changed. OnUpdate
 * compares the public size and rectangles with the copies taken last time, and on a difference
 * refreshes them through OnStart and returns true. OnFill works from those copies, so an edited
 * field reaches the mesh after the next OnStart or OnUpdate.
 */
#include "ui/SGBorderedSprite.h"

#include "platform/ClassInfo.h"
#include "ui/SGSprite.h"

namespace ui {

void SGBorderedSprite::OnStart() {
    mSize = size;
    mSavedOuter = outerRect;
    mSavedInner = innerRect;
}

bool SGBorderedSprite::OnUpdate() {
    if (mSize == size && mSavedOuter == outerRect && mSavedInner == innerRect) return false;
    OnStart();
    return true;
}

void SGBorderedSprite::OnMatchScale(const pf::Vec3& scale) { size = {scale.x, scale.y}; }

void SGBorderedSprite::OnCopyFrom(SGWidget& other) {
    SGWidget::OnCopyFrom(other);
    if (auto* b = dynamic_cast<SGBorderedSprite*>(&other)) {
        outerRect = b->outerRect;
        innerRect = b->innerRect;
    }
}

void SGBorderedSprite::OnFill(std::vector<pf::Vec3>& verts, std::vector<pf::Vec2>& uvs,
                              std::vector<pf::Color>& cols) {
    const pf::Rect& o = mSavedOuter;
    const pf::Rect& i = mSavedInner;
    const pf::Vec2& s = mSize;
    // Cut lines as fractions of the unit quad, with y running down to -1. Dividing by the size
    // keeps a border's pixel width: 10 pixels are 0.1 of a size of 100 but 0.05 of 200.
    const pf::Vec2 p[4] = {
        {0, 0},
        {(i.xMin() - o.xMin()) / s.x, -(i.yMin() - o.yMin()) / s.y},
        {1 - (o.xMax() - i.xMax()) / s.x, -(1 - (o.yMax() - i.yMax()) / s.y)},
        {1, -1},
    };
    pf::Vec2 t[4] = {};
    const pf::Vec2 tex = textureSize();
    // Without a texture the uvs stay zero and the nine quads are still added.
    if (tex.x > 0) {
        t[0] = pixelToUv(o.xMin(), o.yMin(), tex);
        t[1] = pixelToUv(i.xMin(), i.yMin(), tex);
        t[2] = pixelToUv(i.xMax(), i.yMax(), tex);
        t[3] = pixelToUv(o.xMax(), o.yMax(), tex);
    }
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            appendQuad(verts, uvs, cols, {p[c].x, p[r].y}, {p[c + 1].x, p[r + 1].y}, {t[c].x, t[r].y},
                       {t[c + 1].x, t[r + 1].y}, color);
}

void SGBorderedSprite::describe(pf::ClassBuilder<SGBorderedSprite>& c) {
    c.field("size", &SGBorderedSprite::size);
    c.field("outerRect", &SGBorderedSprite::outerRect);
    c.field("innerRect", &SGBorderedSprite::innerRect);
}

}  // namespace ui
