#pragma once
// An interface camera whose orthographic size follows the viewport's height in pixels, so
// that one world unit is one pixel at scale 1.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {
class Camera;
template <class T>
class ClassBuilder;
}  // namespace pf

namespace space {

class SGOrthoCamera : public pf::Component {
public:
    float scale = 1;
    pf::Ref<pf::Camera> mCam;

    void start() override;
    void update() override;

    static void describe(pf::ClassBuilder<SGOrthoCamera>& c);
};

}  // namespace space
