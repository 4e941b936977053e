#pragma once
// Mirrors another camera's position (scaled), rotation and field of view, for layered
// rendering. Runs at after-frame level 1, after the chase camera has moved.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {
class Camera;
template <class T>
class ClassBuilder;
}  // namespace pf

namespace space {

class CopyCamera : public pf::Component {
public:
    static constexpr int kLevel = 1;

    pf::Ref<pf::Camera> cameraToCopy;  // without one the component removes itself
    bool position = true;
    bool rotation = true;
    bool fieldOfView = true;
    float positionScale = 1;

    pf::Ref<pf::Camera> mCam;
    pf::Transform* mTrans = nullptr;
    pf::Ref<pf::Camera> mTarget;  // the camera whose transform is mirrored

    void start() override;
    bool copy();

    static void describe(pf::ClassBuilder<CopyCamera>& c);
};

}  // namespace space
