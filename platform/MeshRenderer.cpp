/*
 * Tracks which materials and meshes belong to one renderer or filter alone, and computes the world
 * boxes of drawn things. The instance accessors swap a shared asset for a clone in its own slot,
 * while the shared accessors hand out whatever the slot holds. Ownership is noted in weak pointers
 * beside the slots, so the notes keep no asset alive. Renderers join the world's rendering when
 * enabled and leave it when disabled.
 */
#include "platform/MeshRenderer.h"

#include <algorithm>

#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/World.h"

namespace pf {

// ---- bounds helpers ----------------------------------------------------------------------------

Bounds transformBounds(const Bounds& local, const Mat4& m) {
    Vec3 c = transformPoint(m, local.center);
    Vec3 e{0, 0, 0};
    // glm matrices are indexed column first, so m[k][i] is what local axis k adds to world axis i.
    // Absolute values keep the box enclosing under rotation: half sizes (2, 1, 0) turned 90
    // degrees about Z become (1, 2, 0).
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) e[i] += std::fabs(m[k][i]) * local.extents[k];
    return {c, e};
}

bool intersects(const Bounds& a, const Bounds& b) {
    // One separating axis is enough to rule out overlap. Half sizes 1 and 2 with centres 3 apart
    // still count, as the comparison is strict.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a.center[i] - b.center[i]) > a.extents[i] + b.extents[i]) return false;
    return true;
}

// ---- codec -------------------------------------------------------------------------------------

void FieldCodec<MeshPtr>::read(MeshPtr& v, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) throw FieldError("expected a mesh name or null, got " + jsonKind(j));
    World* w = ctx.world() ? ctx.world() : World::current();
    if (!w) throw FieldError("no world to look up mesh \"" + j.get<std::string>() + "\" in");
    MeshPtr m = w->rendering().findMesh(j.get<std::string>());
    if (!m) throw FieldError("no mesh \"" + j.get<std::string>() + "\"");
    // Assigned only after the lookup succeeded, so a failed read leaves the field's old mesh in
    // place.
    v = std::move(m);
}
// Only the name is stored, so reading it back needs a mesh findable under that name.
void FieldCodec<MeshPtr>::write(const MeshPtr& v, Json& out) { out = v ? Json(v->name) : Json(nullptr); }

// ---- Renderer ------------------------------------------------------------------------------------

bool Renderer::ownsMaterial(size_t slot) const {
    // Empty slots must be refused here: an expired entry in owned_ locks to null and would
    // otherwise match a null material.
    if (slot >= sharedMaterials_.size() || !sharedMaterials_[slot]) return false;
    const Material* m = sharedMaterials_[slot].get();
    return std::any_of(owned_.begin(), owned_.end(), [m](const std::weak_ptr<Material>& w) { return w.lock().get() == m; });
}

void Renderer::remember(const MaterialPtr& m) {
    if (!m) return;
    // Dropping expired entries on each call keeps the list from growing as materials are replaced.
    std::erase_if(owned_, [](const std::weak_ptr<Material>& w) { return w.expired(); });
    for (auto& w : owned_)
        if (w.lock() == m) return;
    owned_.push_back(m);
}

MaterialPtr Renderer::ensureOwned(size_t slot) {
    if (slot >= sharedMaterials_.size() || !sharedMaterials_[slot]) return nullptr;
    if (!ownsMaterial(slot)) {
        // The clone replaces this slot only, so two slots sharing one unowned material end up with
        // separate clones.
        sharedMaterials_[slot] = sharedMaterials_[slot]->instantiate();
        remember(sharedMaterials_[slot]);
    }
    return sharedMaterials_[slot];
}

MaterialPtr Renderer::material() { return ensureOwned(0); }

void Renderer::setMaterial(MaterialPtr m) {
    if (sharedMaterials_.empty()) sharedMaterials_.resize(1);
    sharedMaterials_[0] = m;
    remember(m);
}

const MaterialPtr& Renderer::sharedMaterial() const {
    // Gives the returned reference something lasting to point at when there are no slots.
    static const MaterialPtr none;
    return sharedMaterials_.empty() ? none : sharedMaterials_[0];
}

// Does not record ownership, so the next material() clones m, unless this renderer already
// remembers it.
void Renderer::setSharedMaterial(MaterialPtr m) {
    if (sharedMaterials_.empty()) sharedMaterials_.resize(1);
    sharedMaterials_[0] = std::move(m);
}

const std::vector<MaterialPtr>& Renderer::materials() {
    for (size_t i = 0; i < sharedMaterials_.size(); ++i) ensureOwned(i);
    // This is the live slot list, not a copy, so later setters change what the caller sees.
    return sharedMaterials_;
}

void Renderer::setMaterials(std::vector<MaterialPtr> ms) {
    sharedMaterials_ = std::move(ms);
    for (auto& m : sharedMaterials_) remember(m);
}

void Renderer::setSharedMaterials(std::vector<MaterialPtr> ms) { sharedMaterials_ = std::move(ms); }

Bounds Renderer::bounds() const { return {transform().position(), Vec3(0)}; }

void Renderer::onEnable() { world().rendering().add(*this); }

void Renderer::onDisable() {
    world().rendering().remove(*this);
    // Stops a disabled renderer from still reporting the visibility of its last drawn frame.
    visible_ = false;
}

void Renderer::describe(ClassBuilder<Renderer>& c) {
    // Binds the slots directly, bypassing remember(), so a material loaded here counts as shared
    // until it is cloned.
    c.field("materials", &Renderer::sharedMaterials_);
    c.field("sortingLayerName", &Renderer::sortingLayerName);
    c.field("sortingLayerID", &Renderer::sortingLayerID);
    c.field("sortingOrder", &Renderer::sortingOrder);
    c.field("castShadows", &Renderer::castShadows);
    c.field("receiveShadows", &Renderer::receiveShadows);
    c.field("lightmapIndex", &Renderer::lightmapIndex);
    c.field("useLightProbes", &Renderer::useLightProbes);
}

// ---- MeshFilter ----------------------------------------------------------------------------------

MeshPtr MeshFilter::mesh() {
    if (!sharedMesh_) return nullptr;
    // With nothing owned, lock() gives null, which differs from the non-null shared mesh and so
    // leads to the copy.
    if (owned_.lock() != sharedMesh_) {
        auto copy = std::make_shared<Mesh>(*sharedMesh_);
        copy->name = sharedMesh_->name + " Instance";
        // The copy starts with the source's version number; the bump sets the two apart.
        copy->changed();
        sharedMesh_ = copy;
        owned_ = copy;
    }
    return sharedMesh_;
}

void MeshFilter::setMesh(MeshPtr m) {
    sharedMesh_ = m;
    owned_ = m;
}

void MeshFilter::setSharedMesh(MeshPtr m) {
    sharedMesh_ = std::move(m);
    // Forgetting the owned mesh makes the next mesh() copy, even if m is the instance held before.
    owned_.reset();
}

void MeshFilter::describe(ClassBuilder<MeshFilter>& c) { c.field("mesh", &MeshFilter::sharedMesh_); }

// ---- MeshRenderer ----------------------------------------------------------------------------------

MeshPtr MeshRenderer::mesh() const {
    auto* f = getComponent<MeshFilter>();
    return f ? f->sharedMesh() : nullptr;
}

Bounds MeshRenderer::bounds() const {
    // Goes through the shared mesh, so asking for bounds never causes a copy. The stored box is
    // used, so vertex edits show only after recalculateBounds().
    MeshPtr m = mesh();
    if (!m) return Renderer::bounds();
    return transformBounds(m->bounds, transform().localToWorldMatrix());
}

void MeshRenderer::describe(ClassBuilder<MeshRenderer>&) {}

// ---- SkinnedMeshRenderer ---------------------------------------------------------------------------

Bounds SkinnedMeshRenderer::bounds() const {
    Bounds local = localBounds;
    // Zero half sizes mean no local box was set; the mesh's box then replaces the centre as well.
    if (local.extents == Vec3(0) && sharedMesh) local = sharedMesh->bounds;
    return transformBounds(local, transform().localToWorldMatrix());
}

void SkinnedMeshRenderer::describe(ClassBuilder<SkinnedMeshRenderer>& c) {
    c.field("sharedMesh", &SkinnedMeshRenderer::sharedMesh);
    c.field("bones", &SkinnedMeshRenderer::bones);
    c.field("updateWhenOffscreen", &SkinnedMeshRenderer::updateWhenOffscreen);
    c.field("quality", &SkinnedMeshRenderer::quality);
}

}  // namespace pf
