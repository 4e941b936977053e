#pragma once
// The aiming mark: after every frame update it sits on the interface camera where the
// player's ship points, 100 metres straight ahead, faded by the ship's navigation (a ship
// whose navigation is knocked out shows no mark) and hidden while that point is behind the
// main camera or there is no player ship. The interface camera is `hudCamera`, else the
// registered one, else the nearest camera at or above the mark.
#include "platform/Component.h"

namespace pf {
template <class T>
class ClassBuilder;
class Camera;
class Transform;
}  // namespace pf

namespace ui {

class SGWidget;

class SGPlayerAim : public pf::Component {
public:
    static constexpr float kAimDistance = 100;

    pf::Ref<pf::Camera> hudCamera;
    float verticalOffset = 0;  // added to the viewport y

    pf::Ref<pf::Camera> mMain;
    pf::Transform* mTrans = nullptr;
    pf::Ref<SGWidget> mWidget;
    float mDist = 0;   // the mark's depth in the interface camera
    float mAlpha = 1;  // the widget's alpha at start

    void start() override;
    void lateUpdate() override;
    static void describe(pf::ClassBuilder<SGPlayerAim>& c);
};

}  // namespace ui
