#pragma once
// The backdrop of a space scene (stars, planets): moves with the main camera, lagging by only a
// small fraction of its travel, so that it seems infinitely far however far the ship flies.
// Placed last among the kit's after-frame callbacks (level 10). One per world: a second one
// logs a warning and removes itself.
//
//   space::DistantObjects::AssumeCameraPosition(world, probePos);  // seen from elsewhere
//   ...render...
//   space::DistantObjects::RestoreCameraPosition(world);
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
template <class T>
class ClassBuilder;
class World;
}  // namespace pf

namespace space {

class DistantObjects : public pf::Component {
public:
    static constexpr int kLevel = 10;

    // The world's one backdrop, or null.
    static DistantObjects* instance(pf::World& world);
    // Places the backdrop as seen from a camera at pos.
    static void AssumeCameraPosition(pf::World& world, const pf::Vec3& pos);
    // The same for the main camera where it is now.
    static void RestoreCameraPosition(pf::World& world);

    float scale = 0.001f;  // fraction of the camera's travel by which the backdrop lags

    pf::Transform* mTrans = nullptr;
    pf::Ref<pf::GameObject> mCamTrans;  // the main camera's object
    pf::Vec3 mCameraOrigin{0, 0, 0};
    pf::Vec3 mInitialOffset{0, 0, 0};

    void awake() override;
    void onDestroy() override;
    bool restore();

    static void describe(pf::ClassBuilder<DistantObjects>& c);

private:
    void place(const pf::Vec3& cameraPos);
    // The main camera's object, looked up again while there is none.
    pf::GameObject* camera();
    bool mHasOrigin = false;  // the camera's start position is known
};

}  // namespace space
