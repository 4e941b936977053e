#pragma once
// One batch of screen widgets: every widget of one material, render layer and group, drawn as
// one mesh by one renderer on an object of its own ("_UIScreen [<material>]: <layer> <group>",
// at the origin, kept across level loads). The mesh holds world-space quads in depth order and
// is rebuilt, after every frame update, only in frames where one of its widgets changed.
// Batches are made on demand by GetScreen and remove themselves in the frame after their last
// widget leaves.
#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace pf {
template <class T>
class ClassBuilder;
class Material;
struct Mesh;
class MeshFilter;
class MeshRenderer;
class World;
}  // namespace pf

namespace ui {

class SGWidget;

class SGScreen : public pf::Component {
public:
    std::shared_ptr<pf::Material> mMat;
    std::shared_ptr<pf::Mesh> mMesh;  // made on the first good rebuild
    pf::Ref<pf::MeshFilter> mFilter;
    pf::Ref<pf::MeshRenderer> mRen;
    int mGroup = 0;
    bool mRebuild = false;
    std::vector<pf::Ref<SGWidget>> mWidgets;
    // Scratch lists of every rebuild, emptied (storage kept) after each.
    std::vector<pf::Vec3> mVerts;
    std::vector<pf::Vec2> mUvs;
    std::vector<pf::Color> mCols;

    // The batch of that key in the world (material by identity, the batch object's layer,
    // group); a new one when there is none and createIfMissing is set, else null.
    static SGScreen* GetScreen(pf::World& world, const std::shared_ptr<pf::Material>& mat, int layer, int group,
                               bool createIfMissing);
    // Every live batch of the world, in order of creation.
    static std::vector<SGScreen*> mScreens(pf::World& world);

    void AddWidget(SGWidget* widget);
    void RemoveWidget(SGWidget* widget);

    void awake() override;
    void lateUpdate() override;
    void onDestroy() override;

    static void describe(pf::ClassBuilder<SGScreen>& c);

    // Name of the batch object and of its mesh for a key.
    static std::string objectName(const pf::Material* mat, int layer, int group);
    static std::string meshName(const pf::Material* mat);

private:
    void rebuild();
    void join();
    void leaveRegistry();
    // Set once the batch has asked for its own removal; lookups pass it by.
    bool mRetiring = false;
    std::vector<SGWidget*> mSorted;  // reused by every rebuild
};

}  // namespace ui
