/*
 * Draws a texture rectangle as one quad. OnUpdate() compares the public fields with saved copies
 * and returns true on a difference; OnFill() reads the saved copies, so an edit to textureRect or
 * centered shows only after OnUpdate() has taken it over. The colour is read directly.
 */
#include "ui/SGSprite.h"

#include "platform/ClassInfo.h"

namespace ui {

void appendQuad(std::vector<pf::Vec3>& verts, std::vector<pf::Vec2>& uvs, std::vector<pf::Color>& cols,
                const pf::Vec2& tl, const pf::Vec2& br, const pf::Vec2& uvTl, const pf::Vec2& uvBr,
                const pf::Color& color) {
    // Positions and texture coordinates are paired by index, so both lists must keep the same
    // corner order.
    verts.push_back({br.x, tl.y, 0});
    verts.push_back({br.x, br.y, 0});
    verts.push_back({tl.x, br.y, 0});
    verts.push_back({tl.x, tl.y, 0});
    uvs.push_back({uvBr.x, uvTl.y});
    uvs.push_back({uvBr.x, uvBr.y});
    uvs.push_back({uvTl.x, uvBr.y});
    uvs.push_back({uvTl.x, uvTl.y});
    cols.insert(cols.end(), 4, color);
}

void SGSprite::OnStart() {
    mSaved = textureRect;
    mCentered = centered;
}

bool SGSprite::OnUpdate() {
    if (mSaved == textureRect && mCentered == centered) return false;
    mSaved = textureRect;
    mCentered = centered;
    return true;
}

void SGSprite::OnMatchScale(const pf::Vec3& scale) {
    // A scale of (64, 32, 1) selects 64 x 32 texture pixels; the rectangle's corner stays put.
    textureRect.width = scale.x;
    textureRect.height = scale.y;
}

void SGSprite::OnCopyFrom(SGWidget& other) {
    // The look of another sprite, not its colour.
    if (auto* s = dynamic_cast<SGSprite*>(&other)) {
        textureRect = s->textureRect;
        centered = s->centered;
    }
}

void SGSprite::OnFill(std::vector<pf::Vec3>& verts, std::vector<pf::Vec2>& uvs, std::vector<pf::Color>& cols) {
    pf::Vec2 uvTl{0, 0}, uvBr{0, 0};
    const pf::Vec2 tex = textureSize();
    // Without a texture size pixelToUv() would divide by zero, so the coordinates stay 0.
    if (tex.x > 0) {
        uvTl = pixelToUv(mSaved.xMin(), mSaved.yMin(), tex);
        uvBr = pixelToUv(mSaved.xMax(), mSaved.yMax(), tex);
    }
    // Centred, the quad spans (-0.5, 0.5) to (0.5, -0.5); otherwise (0, 0) to (1, -1).
    const pf::Vec2 tl = mCentered ? pf::Vec2(-0.5f, 0.5f) : pf::Vec2(0, 0);
    appendQuad(verts, uvs, cols, tl, tl + pf::Vec2(1, -1), uvTl, uvBr, color);
}

void SGSprite::describe(pf::ClassBuilder<SGSprite>& c) {
    c.field("centered", &SGSprite::centered);
    c.field("textureRect", &SGSprite::textureRect);
}

}  // namespace ui
