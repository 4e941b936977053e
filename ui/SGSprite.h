#pragma once
// A rectangle of the material's main texture as one quad. Local quad space: x right, y up;
// the quad hangs right and down from the object's origin over the unit square (x 0..1,
// y 0..-1), or is centred on it. The object's scale sizes it: under an interface camera that
// maps one unit to one pixel, a scale of (64, 32, 1) is a 64 x 32 pixel sprite.
//
// Texture rectangles are (x, y, width, height) in texture pixels, y from the texture's top.
// Vertices of every quad run right-top, right-bottom, left-bottom, left-top.
#include <vector>

#include "ui/SGWidget.h"

namespace ui {

// Texture coordinates of a pixel point of a texture of `size` pixels (y counted from the top).
inline pf::Vec2 pixelToUv(float px, float py, const pf::Vec2& size) { return {px / size.x, 1 - py / size.y}; }

// Appends one quad with its four texture coordinates and the colour: corners in the order
// right-top, right-bottom, left-bottom, left-top.
void appendQuad(std::vector<pf::Vec3>& verts, std::vector<pf::Vec2>& uvs, std::vector<pf::Color>& cols,
                const pf::Vec2& topLeft, const pf::Vec2& bottomRight, const pf::Vec2& uvTopLeft,
                const pf::Vec2& uvBottomRight, const pf::Color& color);

class SGSprite : public SGWidget {
public:
    bool centered = false;
    pf::Rect textureRect{0, 0, 0, 0};
    pf::Rect mSaved{0, 0, 0, 0};
    bool mCentered = false;

    void OnStart() override;
    bool OnUpdate() override;
    void OnMatchScale(const pf::Vec3& scale) override;
    void OnCopyFrom(SGWidget& other) override;
    void OnFill(std::vector<pf::Vec3>& verts, std::vector<pf::Vec2>& uvs, std::vector<pf::Color>& cols) override;

    static void describe(pf::ClassBuilder<SGSprite>& c);
};

}  // namespace ui
