#pragma once
// A marker on the interface camera over a world object (a unit or a ship): placed at the
// object's screen point, shown only while the object is in front of the main camera and
// between `range` min and max metres from it, dimmed by `alphaTint` while the object is
// neither the player's target nor damaged (every bar of the marker full), tinting
// `coloredWidgets` red while it is the player's target, and switching components on and off
// as it becomes or stops being that target. The marker goes with its object.
//
//   marker->getComponent<ui::SGTarget>()->target = drone;
//
// Its late step runs in the update manager's after-frame pass at level 3, after the interface
// camera has moved. Without an interface camera it logs an error and removes itself.
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
class Camera;
class Transform;
}  // namespace pf

namespace ui {

class SGProgressBar;
class SGWidget;

class SGTarget : public pf::Component {
public:
    static constexpr int kLevel = 3;

    pf::Ref<pf::Camera> hudCamera;
    pf::Ref<pf::GameObject> target;  // the object followed
    pf::Vec2 range{40, 400};
    float alphaTint = 1;
    bool destroyWithTarget = true;
    std::vector<pf::Ref<SGWidget>> coloredWidgets;
    std::vector<pf::Ref<pf::Component>> disableOnPlayerTarget;
    std::vector<pf::Ref<pf::Component>> enableOnPlayerTarget;

    pf::Ref<pf::Camera> mMainCam;
    pf::Transform* mTrans = nullptr;
    pf::Ref<pf::GameObject> mLastTarget;
    pf::Ref<pf::GameObject> mTargetedRoot;
    float mAlpha = 0;
    bool mIsPlayerTarget = false;
    std::vector<pf::Ref<SGWidget>> mWidgets;
    std::vector<pf::Ref<SGProgressBar>> mBars;

    bool isPlayerTarget() const { return mIsPlayerTarget; }

    void awake() override;
    void start() override;
    void update() override;
    bool lateStep();
    static void describe(pf::ClassBuilder<SGTarget>& c);
};

// The object of the nearest rigid body at or above o, or o itself without one.
pf::GameObject* targetedRoot(pf::GameObject* o);

}  // namespace ui
