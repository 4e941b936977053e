#pragma once
// Keeps an object glued to a corner or edge of a camera's viewport whatever the screen size,
// and can stretch a widget from the top-left corner over the whole viewport.
#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
class Camera;
class Transform;
}  // namespace pf

namespace ui {

class SGAnchor : public pf::Component {
public:
    enum class Side { BottomLeft = 0, Left = 1, TopLeft = 2, Top = 3, TopRight = 4, Right = 5, BottomRight = 6, Bottom = 7 };

    // None: the first camera on this object or, going up, on its ancestors (taken at start).
    pf::Ref<pf::Camera> hudCamera;
    Side side = Side::BottomLeft;
    // x, y: pixels from the side; z: distance in front of the camera.
    pf::Vec3 offset{0, 0, 0};
    // With TopLeft: scale the object to twice its local position, so that under a parent at
    // the viewport's centre it covers the viewport.
    bool stretchToFill = false;
    pf::Transform* mTrans = nullptr;

    // The screen point (pixels, bottom-left origin; z = distance) the object is held at, for a
    // viewport rectangle and screen size.
    static pf::Vec3 ScreenPoint(Side side, const pf::Vec3& offset, const pf::Rect& viewport, float width, float height);

    void start() override;
    void update() override;

    static void describe(pf::ClassBuilder<SGAnchor>& c);
};

}  // namespace ui
