#pragma once
// The pointer-event dispatcher: one on each camera that can be pointed at. The one on the
// deepest camera (highest depth) that is enabled handles the pointer: the mouse on the
// desktop, the first touch on a touch screen. It sends messages by name to the object under
// the pointer (found by a physics ray from the topmost camera whose viewport holds the point
// and whose ray hits a collider of its layers):
//
//   "OnHover"  bool    pointer came over (true) / left (false) an object; mouse only
//   "OnPress"  bool    press (true) and release (false), to the object pressed
//   "OnSelect" bool    true at a release over the object pressed; false when it loses it
//   "OnClick"  -       at that release, unless the press moved further than the tolerance
//   "OnDrag"   Vec3    pixels moved this frame while pressed, to the object pressed
//   "OnInput"  string  characters typed this frame, to the selected object
//
// An interface object so needs a collider on a layer its camera's dispatcher includes and a
// component answering the messages it cares about.
#include <cstdint>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
class Camera;
class Input;
class World;
}  // namespace pf

namespace ui {

class SGMouse : public pf::Component {
public:
    // Click tolerance: how far (pixels) a press may move and still click.
    static constexpr float kMouseClickThreshold = 5;
    static constexpr float kTouchClickThreshold = 30;

    // Layers the pointer ray hits; empty at start: the camera's culling mask.
    uint32_t layerMask = 0;

    bool mUseTouchInput = false;
    pf::Ref<pf::Camera> mCam;
    pf::Ref<pf::GameObject> mMouse;  // under the pointer
    pf::Ref<pf::GameObject> mHover;  // last told it is hovered
    pf::Ref<pf::GameObject> mDown;   // where the current press started
    pf::Ref<pf::GameObject> mSel;    // selected: receives typed text
    pf::Vec3 mPos{0, 0, 0};
    pf::Vec3 mDelta{0, 0, 0};
    pf::Vec3 mTotalDelta{0, 0, 0};
    bool mConsiderForClick = false;

    // Every started dispatcher of the world, deepest camera first.
    static std::vector<SGMouse*> mList(pf::World& world);
    // The first enabled dispatcher on an active object, or null.
    static SGMouse* eventHandler(pf::World& world);
    // The event handler's pointer position, or (0, 0, 0).
    static pf::Vec3 position(pf::World& world);
    // The event handler's camera, or null.
    static pf::Camera* mainCamera(pf::World& world);
    bool handlesEvents() const;

    // The object hit by the pointer at a screen position (pixels), or null.
    static pf::GameObject* GetObject(pf::World& world, const pf::Vec3& pos);
    // Whether the pointer is the first touch: a touch screen without a mouse.
    static bool UsesTouch(const pf::Input& input);
    float clickThreshold() const { return mUseTouchInput ? kTouchClickThreshold : kMouseClickThreshold; }

    void start() override;
    void fixedUpdate() override;
    void update() override;
    void onDestroy() override;

    static void describe(pf::ClassBuilder<SGMouse>& c);

private:
    bool mJoined = false;
};

}  // namespace ui
