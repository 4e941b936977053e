#pragma once
// Keeps its object turned like a camera (the main one unless set), for sprites that face the
// viewer. Runs at after-frame level 4, after every camera has moved.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {
class Camera;
template <class T>
class ClassBuilder;
}  // namespace pf

namespace space {

class FaceCamera : public pf::Component {
public:
    static constexpr int kLevel = 4;

    pf::Ref<pf::Camera> cameraToFace;  // none: the main camera

    pf::Transform* mMyTrans = nullptr;
    pf::Ref<pf::GameObject> mCamTrans;  // the camera's object

    void start() override;
    bool face();

    static void describe(pf::ClassBuilder<FaceCamera>& c);
};

}  // namespace space
