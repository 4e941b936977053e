#pragma once
// A line from the press point to the pointer while the primary mouse button drags: the sprite
// on the same object is stretched, turned and faded in once the drag is longer than 50
// interface units (fully, at alpha 0.15, from 100), and fades out after the release. It reads
// the mouse directly and lives in an orthographic view `orthoSize` units half-high.
#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
class Transform;
}  // namespace pf

namespace ui {

class SGSprite;

class SGMouseDragIndicator : public pf::Component {
public:
    float orthoSize = 400;
    pf::Transform* mTrans = nullptr;
    pf::Ref<SGSprite> mSprite;
    pf::Vec3 mMouseClick{0, 0, 0};  // press position, pixels
    pf::Vec3 mStart{0, 0, 0};       // press position in interface units
    pf::Vec3 mDelta{0, 0, 0};       // movement since the press, pixels

    void start() override;
    void update() override;
    static void describe(pf::ClassBuilder<SGMouseDragIndicator>& c);
};

}  // namespace ui
