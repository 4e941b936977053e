#pragma once
// Meshes lofted along an ordered chain of nodes: a cross-section (a polyline across the path,
// x to the right and y up) swept along a smooth curve through the nodes, banked by the nodes'
// own up axes and turned about the path by the loft angle. Roads, ship trails and rails.
//
//   loftMesh(points, ups, settings)  the pure part: node poses in, mesh out
//   SplineMesh                       the component: its nodes are scene objects (by default its
//                                    children, in order); it lofts in its own local space and
//                                    hands the mesh to the MeshFilter and MeshCollider beside it.
//                                    The mesh is built at start and again on rebuild().
#include <cstdint>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Mesh.h"

namespace pf {

struct LoftSettings {
    std::vector<Vec2> shape{{-1, 0}, {1, 0}};  // across the path, left to right, metres
    float loftAngle = 0;                        // degrees the section turns about the path
    int segmentsPerSpan = 8;                    // curve samples from one node to the next
    bool closed = false;                        // the last node leads back to the first
    float uvLength = 1;                         // metres of path per texture repeat
};

// The curve through `points` (Catmull-Rom, through every point) sampled segmentsPerSpan times per
// span, with the cross-section at each sample. `ups` gives each node's up axis (empty: +Y for
// all). Triangles face the side the section's +y points to. Fewer than two points, or a section
// of fewer than two points, give an empty mesh. Counts are capped so a huge request stays bounded.
Mesh loftMesh(const std::vector<Vec3>& points, const std::vector<Vec3>& ups, const LoftSettings& settings);

class SplineMesh : public Component {
public:
    static constexpr int kMaxSegmentsPerSpan = 64;

    std::vector<Ref<GameObject>> nodes;  // the chain in order; empty: this object's children
    std::vector<Vec2> shape{{-1, 0}, {1, 0}};
    float loftAngle = 0;
    int segmentsPerSpan = 8;
    bool closed = false;
    float uvLength = 1;

    void start() override;

    // Lofts the mesh again from the nodes as they stand now.
    void rebuild();
    // The lofted mesh (empty before the first build). The same object across rebuilds.
    const MeshPtr& mesh() const { return mesh_; }
    uint64_t rebuildCount() const { return rebuilds_; }

    // ---- the chain, for whatever walks it (a bot along a road) ----
    std::vector<GameObject*> nodeList() const;
    GameObject* startNode() const;
    // The next node along the chain: none after the last node of an open chain, the first node
    // after the last of a closed one; none for an object that is not a node of this chain.
    GameObject* rightNeighbour(const GameObject* node) const;
    // Position in the chain, or -1.
    int indexOf(const GameObject* node) const;

    static void describe(ClassBuilder<SplineMesh>& c);

private:
    MeshPtr mesh_;
    uint64_t rebuilds_ = 0;
};

}  // namespace pf
