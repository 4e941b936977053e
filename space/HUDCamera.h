#pragma once
// The head-up camera: shakes with the chase camera (after-frame level 2). The first one made in
// a world is the camera the head-up indicators draw through.
#include "platform/Component.h"

namespace pf {
class Camera;
class World;
}  // namespace pf

namespace space {

class HUDCamera : public pf::Component {
public:
    static constexpr int kLevel = 2;

    // The camera of the world's first live head-up camera, or none.
    static pf::Camera* cam(pf::World& world);

    pf::Transform* mTrans = nullptr;

    void awake() override;
    void start() override;
    bool shake();
};

}  // namespace space
