// Lofted meshes: the sweep of a cross-section along a chain of nodes (shape, turn, banking,
// loops, degenerate chains) and the component that keeps its nodes in the scene and its mesh on
// the renderer and collider beside it.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Collider.h"
#include "platform/MeshRenderer.h"
#include "platform/Physics.h"
#include "platform/SplineMesh.h"
#include "support/TestWorld.h"

namespace {

using pf::GameObject;
using pf::LoftSettings;
using pf::Vec2;
using pf::Vec3;

bool allFinite(const pf::Mesh& m) {
    for (const Vec3& v : m.vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    for (const Vec3& v : m.normals)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    return true;
}

TEST(Loft, AStraightChainGivesAFlatStripThroughEveryNode) {
    LoftSettings s;
    s.shape = {{-1, 0}, {0, 0.2f}, {1, 0}};
    s.segmentsPerSpan = 4;
    s.uvLength = 5;
    const pf::Mesh m = pf::loftMesh({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}}, {}, s);
    const size_t rings = 2 * 4 + 1;
    ASSERT_EQ(m.vertices.size(), rings * 3);
    EXPECT_EQ(m.triangles.size(), (rings - 1) * 2 * 2 * 3);
    EXPECT_EQ(m.uvs.size(), m.vertices.size());
    // Rings 0, 4 and 8 sit on the nodes, the section laid out across them.
    for (size_t node = 0; node < 3; ++node) {
        const size_t ring = node * 4;
        EXPECT_TRUE(pf::approx(m.vertices[ring * 3 + 0], {-1, 0, 10.f * node}));
        EXPECT_TRUE(pf::approx(m.vertices[ring * 3 + 1], {0, 0.2f, 10.f * node}));
        EXPECT_TRUE(pf::approx(m.vertices[ring * 3 + 2], {1, 0, 10.f * node}));
        EXPECT_NEAR(m.uvs[ring * 3 + 1].y, 2.f * node, 1e-4) << "v counts metres over uvLength";
    }
    EXPECT_NEAR(m.uvs[0].x, 0, 1e-6);
    EXPECT_NEAR(m.uvs[2].x, 1, 1e-6);
    EXPECT_NEAR(m.uvs[1].x, 0.5f, 1e-6) << "u by length across the section";
    for (const Vec3& n : m.normals) EXPECT_GT(n.y, 0.9f) << "faces up";
    EXPECT_TRUE(pf::approx(m.bounds.size(), {2, 0.2f, 20}));
}

TEST(Loft, TheLoftAngleTurnsTheSectionAboutThePathAndNodeUpsBankIt) {
    LoftSettings s;
    s.segmentsPerSpan = 2;
    struct Case {
        float loftAngle;
        Vec3 up;       // of both nodes
        Vec3 rightEnd; // where the section's right end lands on the first node
    };
    const float h = std::sqrt(0.5f);
    for (const Case& c : {Case{0, {0, 1, 0}, {1, 0, 0}}, Case{90, {0, 1, 0}, {0, 1, 0}}, Case{-90, {0, 1, 0}, {0, -1, 0}},
                          Case{0, {-h, h, 0}, {h, h, 0}}, Case{180, {0, 1, 0}, {-1, 0, 0}}}) {
        SCOPED_TRACE("angle " + std::to_string(c.loftAngle));
        s.loftAngle = c.loftAngle;
        const pf::Mesh m = pf::loftMesh({{0, 0, 0}, {0, 0, 4}}, {c.up, c.up}, s);
        ASSERT_EQ(m.vertices.size(), 6u);
        EXPECT_TRUE(pf::approx(m.vertices[1], c.rightEnd, 1e-4));
        EXPECT_TRUE(pf::approx(m.vertices[0], -c.rightEnd, 1e-4));
    }
}

TEST(Loft, AClosedLoopJoinsItsEndsAndFollowsCurves) {
    LoftSettings s;
    s.segmentsPerSpan = 8;
    s.closed = true;
    std::vector<Vec3> square = {{0, 0, 0}, {20, 0, 0}, {20, 0, 20}, {0, 0, 20}};
    const pf::Mesh m = pf::loftMesh(square, {}, s);
    const size_t rings = 4 * 8 + 1;
    ASSERT_EQ(m.vertices.size(), rings * 2);
    EXPECT_TRUE(pf::approx(m.vertices[(rings - 1) * 2], m.vertices[0])) << "the seam ring is the first again";
    EXPECT_GT(m.uvs.back().y, 60) << "texture runs on across the seam";
    // The curve passes every corner and bows out between them.
    for (size_t node = 0; node < 4; ++node) {
        const Vec3 mid = (m.vertices[node * 16] + m.vertices[node * 16 + 1]) * 0.5f;
        EXPECT_TRUE(pf::approx(mid, square[node], 1e-4)) << node;
    }
    for (const Vec3& n : m.normals) EXPECT_GT(n.y, 0.99f);
    // Going round anticlockwise seen from above, the right edge is the outer one.
    const Vec3 centre{10, 0, 10};
    const Vec3 left = m.vertices[4 * 2], right = m.vertices[4 * 2 + 1];
    EXPECT_GT(pf::distance(right, centre), pf::distance(left, centre));
}

TEST(Loft, DegenerateChainsGiveEmptyOrFiniteMeshes) {
    LoftSettings s;
    EXPECT_TRUE(pf::loftMesh({}, {}, s).vertices.empty());
    EXPECT_TRUE(pf::loftMesh({{1, 2, 3}}, {}, s).vertices.empty());
    LoftSettings thin;
    thin.shape = {{0, 0}};
    EXPECT_TRUE(pf::loftMesh({{0, 0, 0}, {0, 0, 1}}, {}, thin).vertices.empty());
    // Nodes on one spot, a vertical chain, a zero up axis and a huge sample count stay finite and bounded.
    s.segmentsPerSpan = 1000000;
    const pf::Mesh a = pf::loftMesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 5}}, {}, s);
    EXPECT_TRUE(allFinite(a));
    EXPECT_EQ(a.vertices.size(), size_t(2 * pf::SplineMesh::kMaxSegmentsPerSpan + 1) * 2);
    s.segmentsPerSpan = 0;
    EXPECT_TRUE(allFinite(pf::loftMesh({{0, 0, 0}, {0, 10, 0}}, {{0, 0, 0}, {0, 0, 0}}, s)));
    EXPECT_EQ(pf::loftMesh({{0, 0, 0}, {0, 10, 0}}, {}, s).vertices.size(), 4u) << "at least one sample per span";
}

// ---- the component --------------------------------------------------------------------------

class SplineMeshTest : public ::testing::Test {
protected:
    // A road object at `at` whose children are nodes at the given world positions.
    pf::SplineMesh* road(std::vector<Vec3> points, Vec3 at = {0, 0, 0}) {
        GameObject* r = w.object("Road");
        r->transform().setPosition(at);
        r->addComponent<pf::MeshFilter>();
        r->addComponent<pf::MeshRenderer>();
        r->addComponent<pf::MeshCollider>();
        for (size_t i = 0; i < points.size(); ++i) {
            GameObject* n = w.object("Node" + std::to_string(i), r);
            n->transform().setPosition(points[i]);
        }
        auto* s = r->addComponent<pf::SplineMesh>();
        s->shape = {{-3, 0}, {3, 0}};
        return s;
    }
    wpt::TestWorld w;
};

TEST_F(SplineMeshTest, ChildrenAreTheChainWithRightNeighboursAndAStart) {
    pf::SplineMesh* s = road({{0, 0, 0}, {0, 0, 10}, {5, 0, 20}});
    const auto list = s->nodeList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(s->startNode(), list[0]);
    EXPECT_EQ(s->rightNeighbour(list[0]), list[1]);
    EXPECT_EQ(s->rightNeighbour(list[1]), list[2]);
    EXPECT_EQ(s->rightNeighbour(list[2]), nullptr) << "an open chain ends";
    EXPECT_EQ(s->rightNeighbour(&s->gameObject()), nullptr) << "not a node";
    EXPECT_EQ(s->indexOf(list[2]), 2);
    s->closed = true;
    EXPECT_EQ(s->rightNeighbour(list[2]), list[0]) << "a loop goes round";

    // An explicit list wins over the children, and lost nodes drop out of it.
    GameObject* a = w.object("A");
    GameObject* b = w.object("B");
    s->nodes = {b, a, list[1]};
    EXPECT_EQ(s->startNode(), b);
    EXPECT_EQ(s->rightNeighbour(a), list[1]);
    w->destroy(a);
    w.frame();
    EXPECT_EQ(s->nodeList().size(), 2u);
    EXPECT_EQ(s->rightNeighbour(b), list[1]);
}

TEST_F(SplineMeshTest, BuildsAtStartInItsOwnSpaceAndCarsCanDriveOnIt) {
    pf::SplineMesh* s = road({{10, 1, 0}, {10, 1, 20}, {10, 1, 40}}, {10, 1, 0});
    w.frame();
    ASSERT_TRUE(s->mesh());
    EXPECT_EQ(s->rebuildCount(), 1u);
    EXPECT_EQ(s->getComponent<pf::MeshFilter>()->sharedMesh(), s->mesh());
    EXPECT_EQ(s->getComponent<pf::MeshCollider>()->mesh, s->mesh());
    EXPECT_TRUE(pf::approx(s->mesh()->vertices[0], {-3, 0, 0})) << "local to the road object";
    // A ray from above lands on the road's top face, with the texture coordinate there.
    auto hit = w->physics().raycast({12, 10, 10}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 1, 1e-4);
    EXPECT_NEAR(hit->normal.y, 1, 1e-4);
    EXPECT_NEAR(hit->textureCoord.x, 5.f / 6, 1e-3);
    EXPECT_NEAR(hit->textureCoord.y, 10, 1e-3);
    EXPECT_FALSE(w->physics().raycast({20, 10, 10}, {0, -1, 0}, 20)) << "nothing beside the road";
}

TEST_F(SplineMeshTest, RebuildFollowsMovedNodesAndTheLoftAngle) {
    pf::SplineMesh* s = road({{0, 0, 0}, {0, 0, 10}});
    w.frame();
    const pf::MeshPtr mesh = s->mesh();
    const uint32_t version = mesh->version;
    s->nodeList()[1]->transform().setPosition({0, 5, 10});
    w.frame();
    EXPECT_EQ(mesh->vertices.back().y, 0) << "nothing changes until asked";
    s->loftAngle = 90;
    s->rebuild();
    EXPECT_EQ(s->mesh(), mesh) << "the same mesh object, rebuilt";
    EXPECT_GT(mesh->version, version);
    EXPECT_EQ(s->rebuildCount(), 2u);
    EXPECT_NEAR(mesh->vertices.back().y, 5 + 3 * std::cos(std::atan2(5.f, 10.f)), 0.05f) << "turned upright";
    EXPECT_NEAR(mesh->vertices.back().x, 0, 0.05f);
    // The collider follows the rebuilt mesh.
    s->loftAngle = 0;
    s->rebuild();
    w.frame();
    auto hit = w->physics().raycast({1, 20, 9}, {0, -1, 0}, 30);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 4.5f, 1e-3);
}

}  // namespace
