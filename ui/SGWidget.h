#pragma once
// Base of every drawable screen widget. A widget knows its material, colour, depth and group;
// widgets sharing material, render layer and group are batched into one mesh by an SGScreen,
// which asks each widget for its quads (OnFill) in the widget's local space and moves them to
// world space through the widget's transform.
//
//   class Bar : public ui::SGWidget {
//       bool OnUpdate() override;    // true when the geometry inputs changed (record them)
//       void OnFill(std::vector<pf::Vec3>& verts, std::vector<pf::Vec2>& uvs,
//                   std::vector<pf::Color>& cols) override;  // 4 of each per quad
//   };
//
// A widget without material is not drawn; it retries registering every frame until it has one.
// Changing material, layer, group or colour moves it to (or re-registers it in) the batch of
// its key; moving it or changing its depth only rebuilds its batch.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
class Material;
class Transform;
}  // namespace pf

namespace ui {

class SGScreen;

class SGWidget : public pf::Component {
public:
    // ---- configuration ----
    // One-shot requests, taken on the next frame and cleared.
    pf::Ref<SGWidget> copyFrom;
    bool sizeMatchesScale = false;
    std::shared_ptr<pf::Material> material;
    pf::Color color{1, 1, 1, 1};
    int depth = 0;  // inside the batch: lower first, higher on top
    int group = 0;

    // ---- registration state (last values seen by the batch) ----
    pf::Transform* mTrans = nullptr;  // own transform
    std::shared_ptr<pf::Material> mMat;
    pf::Color mColor{1, 1, 1, 1};
    pf::Ref<SGScreen> mScreen;
    pf::Vec3 mPos{0, 0, 0};
    pf::Quat mRot{1, 0, 0, 0};
    pf::Vec3 mScale{1, 1, 1};
    int mLayer = 0;
    int mGroup = 0;
    int mDepth = 0;

    // ---- what concrete widgets implement ----
    // Once at each registration, before the widget joins its batch.
    virtual void OnStart() {}
    // Once per frame from the batch: true when the widget's own geometry inputs changed since
    // the last call (the widget records the new values).
    virtual bool OnUpdate() { return false; }
    virtual void OnMatchScale(const pf::Vec3& scale) {}
    // Copies the other widget's colour.
    virtual void OnCopyFrom(SGWidget& other);
    // Appends the widget's quads in its local space: 4 vertices, 4 texture coordinates and 4
    // colours per quad, in the same order in the three lists.
    virtual void OnFill(std::vector<pf::Vec3>& verts, std::vector<pf::Vec2>& uvs, std::vector<pf::Color>& cols) {}

    // Called by the batch once per frame: true when the batch must be rebuilt. May move the
    // widget to another batch (a changed material, layer, group or colour).
    bool ScreenUpdate();
    // Orders by mDepth: 1 when left's is greater, -1 when smaller, 0 when equal.
    static int CompareFunc(const SGWidget& left, const SGWidget& right);

    // The material's main texture size in pixels, or (0, 0) without one; what the sprites map
    // texture rectangles through.
    pf::Vec2 textureSize() const;

    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

    static void describe(pf::ClassBuilder<SGWidget>& c);

private:
    void registerWidget();
    void unregister();
    void recordPose();
    // Transform version at the last pose check: while it is unchanged the pose is too.
    uint64_t mPoseVersion = 0;
};

}  // namespace ui
