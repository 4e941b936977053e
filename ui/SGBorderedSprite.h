#pragma once
// A nine-slice sprite: the texture's outer rectangle cut by its inner rectangle into nine
// quads whose borders keep their pixel width when the sprite is resized. `size` is the sprite's
// size in the same pixels as the rectangles; the object's scale still sizes the unit quad.
#include "ui/SGWidget.h"

namespace ui {

class SGBorderedSprite : public SGWidget {
public:
    pf::Vec2 size{100, 100};
    pf::Rect outerRect{0, 0, 0, 0};
    pf::Rect innerRect{0, 0, 0, 0};
    pf::Vec2 mSize{100, 100};
    pf::Rect mSavedOuter{0, 0, 0, 0};
    pf::Rect mSavedInner{0, 0, 0, 0};

    void OnStart() override;
    bool OnUpdate() override;
    void OnMatchScale(const pf::Vec3& scale) override;
    void OnCopyFrom(SGWidget& other) override;
    // Always nine quads (36 vertices), column by column, top row first; a zero border gives a
    // flat quad.
    void OnFill(std::vector<pf::Vec3>& verts, std::vector<pf::Vec2>& uvs, std::vector<pf::Color>& cols) override;

    static void describe(pf::ClassBuilder<SGBorderedSprite>& c);
};

}  // namespace ui
