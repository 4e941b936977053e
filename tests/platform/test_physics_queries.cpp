// Queries (rays, sweeps, overlaps) and the character controller.
#include <gtest/gtest.h>

#include "platform/Physics.h"
#include "support/TestWorld.h"

namespace {

using namespace pf;
// Used to work out how far the controller should walk: speed times this times the number of
// frames.
constexpr float kDt = 0.02f;

class PhysicsQueryTest : public ::testing::Test {
protected:
    wpt::TestWorld w;
    Physics& phys() { return w->physics(); }

    // The object is placed before the collider is added, and the collider is returned so a test
    // can adjust it. A plain box is one unit wide, so its near face lies 0.5 before its centre.
    template <class C = BoxCollider>
    C* place(std::string name, Vec3 at, Quat rot = identity()) {
        GameObject* o = w.object(std::move(name));
        o->transform().setPositionAndRotation(at, rot);
        return o->addComponent<C>();
    }
    MeshPtr quad() {
        // Unit quad in the XY plane, facing -Z (front faces wind clockwise seen from the front).
        auto m = std::make_shared<Mesh>();
        m->name = "Quad";
        m->vertices = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
        m->uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        // The shared edge runs from the lower left to the upper right corner. Triangle 0 is the
        // half above it and triangle 1 the half below, which decides the indices expected in the
        // mesh test.
        m->triangles = {0, 1, 2, 0, 2, 3};
        return m;
    }
};

TEST_F(PhysicsQueryTest, RayHitCarriesPointNormalDistanceAndOwners) {
    auto* box = place("Box", {0, 0, 5});
    // The direction has length 2, yet the distance must come out in world units: 5 - 0.5 = 4.5,
    // not half of that.
    auto hit = phys().raycast({0, 0, 0}, {0, 0, 2}, 100);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-5f);
    EXPECT_TRUE(approx(hit->point, {0, 0, 4.5f}));
    EXPECT_TRUE(approx(hit->normal, {0, 0, -1}));
    EXPECT_EQ(hit->collider.get(), box);
    EXPECT_EQ(hit->gameObject.get(), &box->gameObject());
    EXPECT_EQ(hit->rigidbody.get(), nullptr);
    EXPECT_EQ(hit->transform(), &box->transform());
    // A box has no triangles, so the index stays at -1.
    EXPECT_EQ(hit->triangleIndex, -1);
    EXPECT_FALSE(phys().raycast({0, 0, 0}, {0, 0, 1}, 4.4f)) << "beyond maxDistance";
    EXPECT_FALSE(phys().raycast({0, 0, 0}, {0, 0, -1}));
    EXPECT_FALSE(phys().raycast({0, 0, 0}, {0, 0, 0})) << "no direction";
}

struct ShapeCase {
    const char* name;
    // Runs after the object has been placed at z = 5, and may still rotate or scale it before
    // adding the collider.
    std::function<void(GameObject*)> make;
    float distance;  // from the origin along +Z to an object at z = 5
    Vec3 normal;
};

class PhysicsRayShapeTest : public PhysicsQueryTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(PhysicsRayShapeTest, RayMeetsTheSurface) {
    const ShapeCase& c = GetParam();
    GameObject* o = w.object(c.name);
    o->transform().setPosition({0, 0, 5});
    c.make(o);
    auto hit = phys().raycast({0, 0, 0}, vec::forward, 100);
    ASSERT_TRUE(hit) << c.name;
    EXPECT_NEAR(hit->distance, c.distance, 6e-3f) << c.name;
    EXPECT_TRUE(approx(hit->normal, c.normal, 1e-3f)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsRayShapeTest,
    ::testing::Values(
        ShapeCase{"Sphere", [](GameObject* o) { o->addComponent<SphereCollider>()->radius = 1; }, 4.f, {0, 0, -1}},
        ShapeCase{"RotatedBox",
                  [](GameObject* o) {
                      // The turned face has its normal at (-sin 30, 0, -cos 30). Along the ray
                      // that face is 0.5 / cos 30 = 0.577 from the centre, so the hit comes at
                      // about 4.423.
                      o->transform().setRotation(euler(0, 30, 0));
                      o->addComponent<BoxCollider>();
                  },
                  5.f - 0.5f / std::cos(30 * kDeg2Rad), Vec3(-0.5f, 0, -std::cos(30 * kDeg2Rad))},
        ShapeCase{"CapsuleAlongZ",
                  [](GameObject* o) {
                      auto* c = o->addComponent<CapsuleCollider>();
                      // Direction 2 lays the capsule along Z. A height of 4 includes the caps, so
                      // the near tip is 2 before the centre, at a distance of 3.
                      c->direction = 2;
                      c->height = 4;
                  },
                  3.f, {0, 0, -1}},
        ShapeCase{"CapsuleSideOn",
                  [](GameObject* o) {
                      auto* c = o->addComponent<CapsuleCollider>();
                      // Shifted up, but the ray still meets the straight side and not a cap, so
                      // the normal has no vertical part.
                      c->center = {0, 0.3f, 0};
                  },
                  4.5f, {0, 0, -1}},
        ShapeCase{"ConvexMesh",
                  [](GameObject* o) {
                      auto m = std::make_shared<Mesh>();
                      for (float x : {-0.5f, 0.5f})
                          for (float y : {-0.5f, 0.5f})
                              for (float z : {-0.5f, 0.5f}) m->vertices.push_back({x, y, z});
                      // With x varying slowest, vertices 0 to 3 lie at x = -0.5 and 4 to 7 at x =
                      // 0.5, so these triangles cover just the two side faces. The ray arrives at
                      // z = -0.5, a face that exists only in the convex hull of the points.
                      m->triangles = {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7};
                      auto* mc = o->addComponent<MeshCollider>();
                      mc->convex = true;
                      mc->mesh = m;
                  },
                  4.5f, {0, 0, -1}},
        ShapeCase{"ScaledSphere",
                  [](GameObject* o) {
                      // A sphere stays a sphere and takes the largest scale: 0.5 * 3 = 1.5, giving
                      // 5 - 1.5 = 3.5. Using the Z scale of 2 would give 4.
                      o->transform().setLocalScale({1, 3, 2});
                      o->addComponent<SphereCollider>();
                  },
                  3.5f, {0, 0, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsQueryTest, RayIgnoresColliderItStartsInside) {
    place("Room", {0, 0, 0})->size = {4, 4, 4};
    // Covers z from -1 to 3, so the origin is inside this sphere as well as inside the room, and
    // both have to be passed over.
    place<SphereCollider>("Bubble", {0, 0, 1})->radius = 2;
    auto* wall = place("Wall", {0, 0, 8});
    auto hit = phys().raycast({0, 0, 0}, vec::forward);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), wall);
    EXPECT_NEAR(hit->distance, 7.5f, 1e-5f);
    // From outside, the same colliders are hit.
    hit = phys().raycast({0, 0, -10}, vec::forward);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject->name, "Room");
    // The room's near face is at z = -2, 8 from the start; the bubble begins at -1 and comes
    // second.
    EXPECT_NEAR(hit->distance, 8, 1e-5f);
}

TEST_F(PhysicsQueryTest, TriggersAreSkippedUnlessAsked) {
    place("Trigger", {0, 0, 3})->isTrigger = true;
    place("Solid", {0, 0, 6});
    EXPECT_EQ(phys().raycast({0, 0, 0}, vec::forward)->gameObject->name, "Solid");
    // The argument of a single query wins over the world's setting. The checks below show the same
    // with the setting turned on and the query asking for Ignore.
    EXPECT_EQ(phys().raycast({0, 0, 0}, vec::forward, INFINITY, kAllLayers, QueryTriggers::Collide)->gameObject->name,
              "Trigger");
    phys().queriesHitTriggers = true;
    EXPECT_EQ(phys().raycast({0, 0, 0}, vec::forward)->gameObject->name, "Trigger");
    EXPECT_EQ(phys().raycast({0, 0, 0}, vec::forward, INFINITY, kAllLayers, QueryTriggers::Ignore)->gameObject->name,
              "Solid");
    // Back to the default, so the overlap checks below test their own argument and not the flag.
    phys().queriesHitTriggers = false;
    EXPECT_EQ(phys().overlapSphere({0, 0, 3}, 0.1f).size(), 0u);
    EXPECT_EQ(phys().overlapSphere({0, 0, 3}, 0.1f, kAllLayers, QueryTriggers::Collide).size(), 1u);
}

TEST_F(PhysicsQueryTest, LayerMasksSelectColliders) {
    auto* hidden = place("Hidden", {0, 0, 3});
    hidden->gameObject().setLayer(kIgnoreRaycastLayer);
    auto* water = place("Water", {0, 0, 6});
    water->gameObject().setLayer(4);
    place("Back", {0, 0, 9});
    EXPECT_EQ(phys().raycast({0, 0, 0}, vec::forward)->gameObject->name, "Water") << "default mask skips Ignore Raycast";
    EXPECT_EQ(phys().raycast({0, 0, 0}, vec::forward, INFINITY, kAllLayers)->gameObject->name, "Hidden");
    // Removes the water layer from the default mask, which already leaves out the hidden box, so
    // the ray reaches the third one.
    EXPECT_EQ(phys().raycast({0, 0, 0}, vec::forward, INFINITY, ~LayerMask::bit(4) & kDefaultRaycastLayers)->gameObject->name,
              "Back");
    EXPECT_FALSE(phys().raycast({0, 0, 0}, vec::forward, INFINITY, 0));
}

TEST_F(PhysicsQueryTest, RaycastAllIsSortedAndLinecastStopsAtTheEnd) {
    // Created out of order, so the sorted result cannot come from the order of creation.
    for (float z : {9.f, 3.f, 6.f}) place("Box" + std::to_string(int(z)), {0, 0, z});
    auto hits = phys().raycastAll({0, 0, 0}, vec::forward, 100);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_NEAR(hits[0].distance, 2.5f, 1e-5f);
    EXPECT_NEAR(hits[1].distance, 5.5f, 1e-5f);
    EXPECT_NEAR(hits[2].distance, 8.5f, 1e-5f);
    // The nearest face is at 2.5 and the line ends at 2.4. The longer line below passes two front
    // faces, at 2.5 and 5.5, and reports the nearer.
    EXPECT_FALSE(phys().linecast({0, 0, 0}, {0, 0, 2.4f}));
    auto l = phys().linecast({0, 0, 0}, {0, 0, 7});
    ASSERT_TRUE(l);
    EXPECT_EQ(l->gameObject->name, "Box3");
}

TEST_F(PhysicsQueryTest, MeshHitReportsTriangleAndTextureCoordinate) {
    GameObject* o = w.object("Screen");
    o->transform().setPosition({0, 0, 5});
    o->transform().setLocalScale({2, 2, 1});
    auto* mc = o->addComponent<MeshCollider>();
    mc->mesh = quad();
    // With a scale of 2 this is the point (0.5, -0.25) on the quad. The texture coordinate is
    // ((0.5 + 1) / 2, (-0.25 + 1) / 2) = (0.75, 0.375), and the point lies below the diagonal, in
    // triangle 1.
    auto hit = phys().raycast({1, -0.5f, 0}, vec::forward);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), mc);
    EXPECT_NEAR(hit->distance, 5, 1e-4f);
    EXPECT_EQ(hit->triangleIndex, 1);
    EXPECT_NEAR(hit->textureCoord.x, 0.75f, 1e-4f);
    EXPECT_NEAR(hit->textureCoord.y, 0.375f, 1e-4f);
    EXPECT_TRUE(approx(hit->normal, {0, 0, -1}, 1e-4f));
    // The point (-0.5, 0.5) on the quad: above the diagonal, so triangle 0, with coordinates
    // (0.25, 0.75).
    auto upper = phys().raycast({-1, 1, 0}, vec::forward);
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->triangleIndex, 0);
    EXPECT_NEAR(upper->textureCoord.x, 0.25f, 1e-4f);
    EXPECT_NEAR(upper->textureCoord.y, 0.75f, 1e-4f);
    EXPECT_FALSE(phys().raycast({1, -0.5f, 10}, vec::back)) << "back faces are not hit";

    // Editing the mesh (and bumping its version) rebuilds the collider.
    mc->mesh->vertices = {{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}};
    mc->mesh->changed();
    // Brings the collider up to date without running a frame. The vertices moved to z = 1 and the
    // Z scale is 1, so the new distance is 5 + 1 = 6.
    phys().sync();
    hit = phys().raycast({1, -0.5f, 0}, vec::forward);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 6, 1e-4f);
}

TEST_F(PhysicsQueryTest, BrokenMeshesAreLoggedAndIgnored) {
    auto m = quad();
    // The quad has four vertices, so 3 is the last valid index.
    m->triangles = {0, 1, 7};
    GameObject* o = w.object("Bad");
    auto* mc = o->addComponent<MeshCollider>();
    mc->mesh = m;
    // No frame has run yet, so the query itself has to notice the bad mesh, log it and go on
    // without the collider.
    EXPECT_FALSE(phys().raycast({0, 0, -5}, vec::forward));
    EXPECT_TRUE(log::contains("triangle index 7"));
    m->triangles = {0, 1};
    // The same mesh object is broken in another way. The new version makes the collider look at it
    // again, which produces the second message.
    m->changed();
    w.frame();
    EXPECT_FALSE(phys().raycast({0, 0, -5}, vec::forward));
    EXPECT_TRUE(log::contains("need a positive multiple of 3"));
    w.frame();
}

TEST_F(PhysicsQueryTest, SweepsReportTravelAndSkipWhatTheyStartIn) {
    place("Near", {0, 0, 5});
    place("Far", {0, 0, 12});
    auto s = phys().sphereCast({0, 0, 0}, 0.5f, vec::forward, 100);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->gameObject->name, "Near");
    // The distance is how far the centre travels: 4.5 to the face less the radius of 0.5. The
    // contact point itself lies on the face, at 4.5.
    EXPECT_NEAR(s->distance, 4.f, 5e-3f);
    EXPECT_NEAR(s->point.z, 4.5f, 5e-3f);
    EXPECT_TRUE(approx(s->normal, {0, 0, -1}, 1e-2f));
    EXPECT_FALSE(phys().sphereCast({0, 0, 0}, 0.5f, vec::forward, 3.9f));

    // From 4.2 the sphere reaches 4.7, already past the near box's face at 4.5, so that box is
    // left out and the sweep goes on.
    auto inside = phys().sphereCast({0, 0, 4.2f}, 0.5f, vec::forward, 100);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->gameObject->name, "Far") << "overlapping at the start is not a hit";

    auto c = phys().capsuleCast({0, -1, 0}, {0, 1, 0}, 0.5f, vec::forward, 100);
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->distance, 4.f, 5e-3f);
    // A capsule lying along the path reaches the box with its front cap.
    auto lying = phys().capsuleCast({0, 0, -1}, {0, 0, 1}, 0.5f, vec::forward, 100);
    ASSERT_TRUE(lying);
    EXPECT_NEAR(lying->distance, 3.f, 5e-3f);
    EXPECT_EQ(phys().sphereCastAll({0, 0, 0}, 0.5f, vec::forward, 100).size(), 2u);
}

TEST_F(PhysicsQueryTest, SweepAgainstMeshFindsTheTriangle) {
    GameObject* o = w.object("Floor");
    o->transform().setRotation(euler(90, 0, 0));  // the quad faces up
    o->transform().setLocalScale({5, 5, 5});
    // Only front faces count. The rotation turns the quad's -Z side to +Y, so sweeps and rays
    // coming down from above can hit it.
    o->addComponent<MeshCollider>()->mesh = quad();
    auto hit = phys().sphereCast({0, 3, 0}, 0.5f, vec::down, 10);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 2.5f, 5e-3f);
    EXPECT_TRUE(approx(hit->normal, vec::up, 1e-2f));
    auto ray = phys().raycast({2, 3, 1}, vec::down);
    ASSERT_TRUE(ray);
    EXPECT_NEAR(ray->distance, 3, 1e-4f);
    EXPECT_TRUE(approx(ray->normal, vec::up, 1e-4f));
}

TEST_F(PhysicsQueryTest, OverlapsFindTouchingColliders) {
    place("Box", {0, 0, 5});
    place<SphereCollider>("Ball", {3, 0, 5});
    // The sphere reaches 4.4 and the box begins at 4.5. A radius of 0.7 reaches 4.6 and touches
    // it.
    EXPECT_FALSE(phys().checkSphere({0, 0, 3.9f}, 0.5f));
    EXPECT_TRUE(phys().checkSphere({0, 0, 3.9f}, 0.7f));
    // Covers x from 0.4 to 2.6, just over the box's side at 0.5 and the ball's at 2.5. The smaller
    // sphere below starts at 1.4 and misses the box.
    auto both = phys().overlapSphere({1.5f, 0, 5}, 1.1f);
    EXPECT_EQ(both.size(), 2u);
    auto one = phys().overlapSphere({2, 0, 5}, 0.6f);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]->gameObject().name, "Ball");
    // The lowest point is 0.6 - 0.2 = 0.4, under the box's top at 0.5. With the end at y = 1 it is
    // 0.8 and stays clear.
    EXPECT_TRUE(phys().checkCapsule({0, 3, 5}, {0, 0.6f, 5}, 0.2f));
    EXPECT_FALSE(phys().checkCapsule({0, 3, 5}, {0, 1, 5}, 0.2f));
    EXPECT_TRUE(phys().overlapSphere({0, 0, 5}, 0.6f, LayerMask::bit(3)).empty());
}

TEST_F(PhysicsQueryTest, QueriesSeeTransformsMovedSinceTheLastStep) {
    auto* box = place("Box", {0, 0, 5});
    w.frame();
    // No frame follows, so the queries themselves have to pick up the new position: gone from the
    // old place and found at the new one.
    box->transform().setPosition({10, 0, 5});
    EXPECT_FALSE(phys().raycast({0, 0, 0}, vec::forward));
    EXPECT_TRUE(phys().raycast({10, 0, 0}, vec::forward));
    // A falling body is found where its last step left it.
    GameObject* o = w.object("Faller");
    o->transform().setPosition({-10, 0, 5});
    o->addComponent<SphereCollider>();
    o->addComponent<Rigidbody>();
    w.frames(30);
    float y = o->transform().position().y;
    auto hit = phys().raycast({-10, y + 5, 5}, vec::down);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, y + 0.5f, 1e-4f);
}

TEST_F(PhysicsQueryTest, ColliderRaycastAndBounds) {
    auto* a = place("A", {0, 0, 5});
    place("B", {0, 0, 3});
    // Asks this one collider, so B does not count although it stands nearer on the same line.
    auto hit = a->raycast({{0, 0, 0}, vec::forward}, 100);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-5f);
    // The point is clamped to the bounds on each axis: y from 3 down to 0.5 and z from 0 up to
    // 4.5.
    EXPECT_TRUE(approx(a->closestPointOnBounds({0, 3, 0}), {0, 0.5f, 4.5f}));
    a->setEnabled(false);
    EXPECT_FALSE(a->raycast({{0, 0, 0}, vec::forward}, 100));
    // Once disabled the collider has empty bounds as well as missing rays.
    EXPECT_TRUE(approx(a->bounds().extents, Vec3(0)));
}

// ---- character controller -------------------------------------------------------------

class PhysicsControllerTest : public PhysicsQueryTest {
protected:
    CharacterController* cc = nullptr;
    void SetUp() override {
        auto* floor = place("Floor", {0, -0.5f, 0});
        floor->size = {40, 1, 40};
        GameObject* o = w.object("Walker");
        // The floor's top is at y = 0 and the controller stands with its centre at 1 plus the
        // skin, so it starts slightly in the air and tests have to ground it themselves.
        o->transform().setPosition({0, 1.2f, 0});
        cc = o->addComponent<CharacterController>();
    }
    float y() { return cc->transform().position().y; }
};

TEST_F(PhysicsControllerTest, SimpleMoveFallsAndGroundsOnTheFloor) {
    cc->transform().setPosition({0, 3, 0});
    bool grounded = false;
    // Each simpleMove follows a frame, and gravity builds up over the calls. The loop ends on the
    // first call that reports ground.
    for (int i = 0; i < 100 && !grounded; ++i) {
        w.frame();
        grounded = cc->simpleMove({0, 0, 0});
    }
    ASSERT_TRUE(grounded);
    EXPECT_NEAR(y(), 1 + cc->skinWidth, 0.02f);
    for (int i = 0; i < 50; ++i) {
        w.frame();
        EXPECT_TRUE(cc->simpleMove({2, 0, 0})) << "frame " << i;
    }
    // 2 * 0.02 * 50 = 2 units: the speed is per second and the time step is applied inside
    // simpleMove.
    EXPECT_NEAR(cc->transform().position().x, 2 * kDt * 50, 0.02f);
    EXPECT_NEAR(y(), 1 + cc->skinWidth, 0.02f);
    EXPECT_NEAR(cc->velocity().x, 2, 1e-3f);
}

TEST_F(PhysicsControllerTest, SlidesAlongAWall) {
    place("Wall", {2, 2, 0})->size = {1, 4, 40};  // face at x = 1.5
    uint32_t flags = 0;
    for (int i = 0; i < 50; ++i) {
        w.frame();
        // Each move returns the flags of that call alone, so they are gathered over the walk. The
        // small downward part keeps the controller in touch with the floor.
        flags |= cc->move({0.1f, -0.05f, 0.1f});
    }
    Vec3 p = cc->transform().position();
    // Kept off the wall: at least the skin along the motion, so a little less across it.
    EXPECT_GT(p.x, 1.5f - 0.5f - cc->skinWidth - 0.01f);
    EXPECT_LT(p.x, 1.5f - 0.5f - 0.03f);
    // 50 moves of 0.1 along z make 5, so nothing may be lost along the wall while x stops at about
    // 1.5 less the radius of 0.5.
    EXPECT_NEAR(p.z, 5.f, 0.1f) << "the push into the wall turns into motion along it";
    EXPECT_TRUE(flags & collisionFlags::Sides);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(y(), 1 + cc->skinWidth, 0.02f);
}

TEST_F(PhysicsControllerTest, ClimbsStepsUpToStepOffsetAndHitsCeilings) {
    w.frame();
    cc->move({0, -0.3f, 0});
    ASSERT_TRUE(cc->isGrounded());
    place("Step", {3.5f, 0.1f, 0})->size = {4, 0.2f, 4};    // 0.2 high: climbed
    place("Ledge", {2, 0.35f, 4})->size = {1, 0.7f, 4};     // 0.7 high: blocks
    // Up to 3 units forward, and the step begins at x = 1.5. Getting past 2 means standing on it,
    // 0.2 higher than the floor.
    for (int i = 0; i < 30; ++i) cc->move({0.1f, -0.05f, 0});
    EXPECT_GT(cc->transform().position().x, 2.f);
    EXPECT_NEAR(y(), 1.2f + cc->skinWidth, 0.03f);

    // Another lane at z = 4, where the ledge's face is also at x = 1.5. With a radius of 0.5 the
    // centre has to stay short of 1.0.
    cc->transform().setPosition({0, 1.1f, 4});
    w.frame();
    cc->move({0, -0.1f, 0});
    for (int i = 0; i < 30; ++i) cc->move({0.1f, -0.05f, 0});
    EXPECT_LT(cc->transform().position().x, 1.5f - 0.5f);

    place("Ceiling", {0, 3, -6})->size = {4, 1, 4};  // underside at 2.5
    cc->transform().setPosition({0, 1.1f, -6});
    w.frame();
    // Asks for 3.1 but the head meets the underside at 2.5, so the centre stops at 2.5 - 1 less
    // the skin.
    uint32_t f = cc->move({0, 2, 0});
    EXPECT_TRUE(f & collisionFlags::Above);
    EXPECT_NEAR(y(), 2.5f - 1 - cc->skinWidth, 0.02f);
}

TEST_F(PhysicsControllerTest, ControllerIsSolidForRaysAndABodyForTriggers) {
    auto hit = phys().raycast({0, 1.2f, -5}, vec::forward);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), cc);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-4f);
    struct Counter : Component {
        int enters = 0;
        void onTriggerEnter(Collider&) override { ++enters; }
    };
    auto* zone = place("Zone", {0, 1.2f, 3});
    zone->isTrigger = true;
    auto* counter = zone->gameObject().addComponent<Counter>();
    w.frame();
    EXPECT_EQ(counter->enters, 0);
    // The zone begins at z = 2.5 and the walker's front was at 0.5. The move takes it to the
    // zone's centre, but the enter is counted only after the next frame has run.
    cc->move({0, 0, 3});
    w.frame();
    EXPECT_EQ(counter->enters, 1);
    EXPECT_NEAR(cc->transform().position().z, 3, 1e-4f) << "triggers do not block";
}

}  // namespace
