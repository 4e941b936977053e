#pragma once
// A texture rectangle repeated across the sprite: tiles start at the rectangle's top-left
// texture corner and only the last row and column are cut, on their far side. `size` is the
// sprite's size in texture pixels. Without a texture, or with a tile of no width or height,
// nothing is filled.
#include "ui/SGWidget.h"

namespace ui {

class SGTiledSprite : public SGWidget {
public:
    pf::Vec2 size{100, 100};
    pf::Rect textureRect{0, 0, 0, 0};
    pf::Vec2 mSize{100, 100};
    pf::Rect mRect{0, 0, 0, 0};

    void OnStart() override;
    bool OnUpdate() override;
    void OnFill(std::vector<pf::Vec3>& verts, std::vector<pf::Vec2>& uvs, std::vector<pf::Color>& cols) override;

    static void describe(pf::ClassBuilder<SGTiledSprite>& c);
};

}  // namespace ui
