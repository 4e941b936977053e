#pragma once
// Renderers: the base every drawn thing shares (materials, sorting, visibility), the mesh holder
// and the mesh renderer.
#include <memory>
#include <string>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/Mesh.h"

namespace pf {

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };
template <>
inline constexpr std::array enumNames<ShadowCastingMode> = {"Off", "On", "TwoSided", "ShadowsOnly"};

// Fields referencing meshes by name in the current world's mesh library (Rendering::findMesh).
template <>
struct FieldCodec<MeshPtr> {
    static constexpr const char* name = "Mesh";
    static void read(MeshPtr& v, const Json& j, ReadContext&);
    static void write(const MeshPtr& v, Json& out);
};

class Renderer : public Component {
public:
    // material(): the first material as this renderer's own instance. The shared material is
    // cloned on the first call (named "<name> (Instance)") and that clone is kept and returned
    // from then on; sharedMaterial() then returns the clone too. Null without a material.
    MaterialPtr material();
    // Assigns a material the renderer treats as its own (no clone on the next material()).
    void setMaterial(MaterialPtr m);
    const MaterialPtr& sharedMaterial() const;
    void setSharedMaterial(MaterialPtr m);

    // Every slot as instances (cloning those still shared) / as they are.
    const std::vector<MaterialPtr>& materials();
    void setMaterials(std::vector<MaterialPtr> ms);
    const std::vector<MaterialPtr>& sharedMaterials() const { return sharedMaterials_; }
    void setSharedMaterials(std::vector<MaterialPtr> ms);
    // Whether the slot holds a clone this renderer made (or was given through setMaterial).
    bool ownsMaterial(size_t slot = 0) const;

    // Drawn last frame by some camera (set by Rendering at the end of each frame).
    bool isVisible() const { return visible_; }
    // World-space box for culling and sorting.
    virtual Bounds bounds() const;

    std::string sortingLayerName = "Default";
    int sortingLayerID = 0;
    int sortingOrder = 0;
    ShadowCastingMode castShadows = ShadowCastingMode::On;
    bool receiveShadows = true;
    int lightmapIndex = -1;
    bool useLightProbes = false;

    void onEnable() override;
    void onDisable() override;

    static void describe(ClassBuilder<Renderer>& c);

protected:
    friend class Rendering;
    std::vector<MaterialPtr> sharedMaterials_;

private:
    MaterialPtr ensureOwned(size_t slot);
    void remember(const MaterialPtr& m);
    std::vector<std::weak_ptr<Material>> owned_;
    bool visible_ = false;
};

// Holds the mesh a mesh renderer draws on the same object.
class MeshFilter : public Component {
public:
    // Like material(): the shared mesh is copied on the first call unless it was assigned
    // through setMesh; the copy is then the shared mesh too.
    MeshPtr mesh();
    void setMesh(MeshPtr m);
    const MeshPtr& sharedMesh() const { return sharedMesh_; }
    void setSharedMesh(MeshPtr m);

    static void describe(ClassBuilder<MeshFilter>& c);

private:
    MeshPtr sharedMesh_;
    std::weak_ptr<Mesh> owned_;
};

class MeshRenderer : public Renderer {
public:
    // The mesh of the MeshFilter on the same object (none without one).
    MeshPtr mesh() const;
    // The mesh's bounds through the object's transform, as an axis-aligned world box.
    Bounds bounds() const override;
    static void describe(ClassBuilder<MeshRenderer>& c);
};

class SkinnedMeshRenderer : public Renderer {
public:
    MeshPtr sharedMesh;
    std::vector<Ref<GameObject>> bones;
    Bounds localBounds;
    bool updateWhenOffscreen = false;
    int quality = 0;  // bones per vertex, 0 = from quality settings

    Bounds bounds() const override;
    static void describe(ClassBuilder<SkinnedMeshRenderer>& c);
};

// Axis-aligned world box of a local box under a matrix.
Bounds transformBounds(const Bounds& local, const Mat4& m);
// Whether two boxes overlap (touching counts).
bool intersects(const Bounds& a, const Bounds& b);

}  // namespace pf
