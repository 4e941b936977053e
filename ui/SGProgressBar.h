#pragma once
// Shows a value of 0..1 on the sprite of its object by cutting it from its right end: the
// sprite's x scale and its texture rectangle's width shrink together, so the bar's texture is
// cut, not squeezed. Not a widget itself. Subclasses set `factor` in OnUpdate and react to a
// new length in OnChange; the sprite gets its full length back when the bar goes.
//
//   class FuelBar : public ui::SGProgressBar {
//       void OnUpdate() override { factor = tank->fill(); }
//   };
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
class Transform;
}  // namespace pf

namespace ui {

class SGSprite;

class SGProgressBar : public pf::Component {
public:
    float factor = 1;  // clamped to 0..1 every frame

    pf::Ref<SGSprite> mSprite;
    pf::Transform* mSpriteTrans = nullptr;
    float mSpriteScale = 1;  // full-length x scale
    float mSpriteSize = 0;   // full-length texture width, pixels
    float mFactor = 1;       // last applied

    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnChange() {}

    void start() override;
    void update() override;
    void onDestroy() override;
    static void describe(pf::ClassBuilder<SGProgressBar>& c);

protected:
    void rescale();
};

// The colour at g along a gradient of colours (first at 0, last at 1); white when empty.
pf::Color gradientColor(const std::vector<pf::Color>& colors, float g);

}  // namespace ui
