// Joints between rigid bodies: what holds a ragdoll together.
#include <gtest/gtest.h>

#include "platform/Collider.h"
#include "platform/Joint.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"
#include "support/TestWorld.h"

namespace {

using pf::Vec3;

// Makes a box with sides of 0.2 and a rigid body. It is dynamic unless asked otherwise; a
// kinematic one holds its place and can serve as a fixed support.
pf::GameObject* block(wpt::TestWorld& w, const char* name, Vec3 pos, bool kinematic = false) {
    pf::GameObject* o = w.object(name);
    o->transform().setPosition(pos);
    o->addComponent<pf::BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
    auto* rb = o->addComponent<pf::Rigidbody>();
    rb->isKinematic = kinematic;
    return o;
}

TEST(HeroJoint, ACharacterJointHangsABodyFromItsAnchor) {
    wpt::TestWorld w;
    pf::GameObject* top = block(w, "Top", {0, 5, 0}, true);
    pf::GameObject* bob = block(w, "Bob", {1, 5, 0});
    auto* j = bob->addComponent<pf::CharacterJoint>();
    j->connectedBody = top->getComponent<pf::Rigidbody>();
    // The anchor is in the bob's own space: from x = 1 an offset of -1 lands on (0, 5, 0), which
    // gives a tether of length 1.
    j->anchor = {-1, 0, 0};  // at the top block's centre
    j->axis = {1, 0, 0};
    j->swing1Limit = 80;
    j->swing2Limit = 80;
    w.frames(150);
    const Vec3 p = bob->transform().position();
    EXPECT_NEAR(pf::distance(p, {0, 5, 0}), 1.f, 0.05f) << "the bob stays on its tether";
    // Hanging straight down on a tether of 1 would put the bob at y = 4, so 3.9 leaves a little
    // slack while a body in free fall would be far below it.
    EXPECT_GT(p.y, 3.9f) << "it did not fall away";
    EXPECT_LT(p.y, 4.8f) << "it swung down";
}

TEST(HeroJoint, AFixedJointHoldsTheRelativePoseAndDisablingItLetsGo) {
    wpt::TestWorld w;
    pf::GameObject* a = block(w, "A", {0, 5, 0});
    pf::GameObject* b = block(w, "B", {0, 5.5f, 0});
    auto* j = b->addComponent<pf::FixedJoint>();
    j->connectedBody = a->getComponent<pf::Rigidbody>();
    // Only A is pushed, away from the pair's common centre, so B can follow only through the joint
    // and the pair starts to turn.
    a->getComponent<pf::Rigidbody>()->setVelocity({2, 0, 0});  // knocked: the pair tumbles as one
    w.frames(30);
    pf::Transform &ta = a->transform(), &tb = b->transform();
    EXPECT_NEAR(pf::distance(ta.position(), tb.position()), 0.5f, 0.02f);
    EXPECT_LT(pf::angle(ta.rotation(), tb.rotation()), 2.f) << "no turn between the two";
    // Keeps the check above from passing for nothing: two bodies that never turned would also show
    // no angle between them.
    EXPECT_GT(pf::angle(pf::identity(), ta.rotation()), 5.f) << "while the pair as a whole turned";
    // B sits where A's local up says, whatever the pair's turn.
    EXPECT_LT(pf::distance(tb.position(), ta.position() + ta.up() * 0.5f), 0.03f);

    j->setEnabled(false);
    a->getComponent<pf::Rigidbody>()->setVelocity({0, 0, 0});
    // A is stopped and B sent straight away from it at 3 units per second. A joint still at work
    // would hold them 0.5 apart.
    b->getComponent<pf::Rigidbody>()->setVelocity(pf::normalize(tb.position() - ta.position()) * 3.f);
    w.frames(10);
    EXPECT_GT(pf::distance(ta.position(), tb.position()), 0.8f);
}

TEST(HeroJoint, BetweenKinematicBodiesAJointChangesNothingUntilTheyGoLimp) {
    wpt::TestWorld w;
    pf::GameObject* a = block(w, "A", {0, 3, 0}, true);
    pf::GameObject* b = block(w, "B", {0.4f, 3, 0}, true);
    auto* j = b->addComponent<pf::CharacterJoint>();
    j->connectedBody = a->getComponent<pf::Rigidbody>();
    // Puts the anchor at x = 0.2, halfway between the two blocks.
    j->anchor = {-0.2f, 0, 0};
    w.frames(10);
    EXPECT_TRUE(pf::approx(b->transform().position(), {0.4f, 3, 0}, 1e-4f));
    a->transform().setPosition({0, 3.5f, 0});  // animated: it just follows its transform
    w.frames(2);
    // A has moved up by 0.5 and B must not follow: the joint does not drag a kinematic body along.
    EXPECT_TRUE(pf::approx(b->transform().position(), {0.4f, 3, 0}, 1e-4f));
    // Going limp: both dynamic, joined at their rest offset.
    a->getComponent<pf::Rigidbody>()->isKinematic = false;
    b->getComponent<pf::Rigidbody>()->isKinematic = false;
    w.frames(40);
    const float d = pf::distance(a->transform().position(), b->transform().position());
    // The blocks are 0.4 apart at rest, and about 0.64 when they go limp because A was raised by
    // 0.5. Staying under 0.8 means the joint did not let them drift apart.
    EXPECT_LT(d, 0.8f) << "held together while falling";
}

TEST(HeroJoint, NestedTurnedBodiesWithOffCentreShapesStayJoinedAtTheAnchor) {
    wpt::TestWorld w;
    // A rig's way: the child hangs under a turned parent, its shape off its origin.
    pf::GameObject* a = w.object("A");
    a->transform().setPosition({0, 50, 0});
    a->transform().setRotation(pf::euler(0, 0, -90));
    a->addComponent<pf::BoxCollider>()->size = {0.2f, 0.3f, 0.2f};
    a->addComponent<pf::Rigidbody>();
    pf::GameObject* b = w.object("B", a);
    b->transform().setLocalPosition({-0.3f, 0, 0});
    // The turns of -90 and 90 degrees cancel, so B stands upright in the world, and its offset of
    // -0.3 along the parent's x axis puts it 0.3 above A.
    b->transform().setLocalRotation(pf::euler(0, 0, 90));
    auto* box = b->addComponent<pf::BoxCollider>();
    box->size = {0.2f, 0.4f, 0.2f};
    // Moves the shape off B's origin. The distance checked below is between the origins, so it
    // would drift if the joint held the shape's centre instead.
    box->center = {0, 0.2f, 0};
    b->addComponent<pf::Rigidbody>();
    auto* j = b->addComponent<pf::CharacterJoint>();
    j->connectedBody = a->getComponent<pf::Rigidbody>();
    j->axis = {0, 1, 0};
    j->swingAxis = {1, 0, 0};
    a->getComponent<pf::Rigidbody>()->setAngularVelocity({0, 0, 3});
    b->getComponent<pf::Rigidbody>()->setVelocity({2, 0, 0});
    for (int i = 0; i < 40; ++i) {
        w.frames(1);
        // Checked after each step and not only at the end, so a brief separation is caught too,
        // and the fatal assert names the first step where it occurs.
        ASSERT_NEAR(pf::distance(a->transform().position(), b->transform().position()), 0.3f, 0.01f) << "step " << i;
    }
}

TEST(HeroJoint, DestroyingAJoinedHierarchyParentsFirstIsSafe) {
    wpt::TestWorld w;
    pf::GameObject* root = block(w, "Root", {0, 2, 0});
    pf::GameObject* kid = w.object("Kid", root);
    kid->transform().setLocalPosition({0, 0.3f, 0});
    kid->addComponent<pf::SphereCollider>()->radius = 0.1f;
    kid->addComponent<pf::Rigidbody>();
    kid->addComponent<pf::CharacterJoint>()->connectedBody = root->getComponent<pf::Rigidbody>();
    w.frames(5);
    // The child goes with its parent, and its joint is connected to the very body being destroyed.
    // There is no value to compare: getting through the next frames without a crash is the result.
    w->destroy(root);
    w.frames(2);
    SUCCEED();
}

TEST(HeroJoint, AJointWithoutABodyIsReportedOnce) {
    wpt::TestWorld w;
    w.object("Loose")->addComponent<pf::FixedJoint>();
    w.frames(5);
    // Five frames but one message: the complaint must not be repeated each frame.
    EXPECT_EQ(pf::log::count("no rigid body on the object"), 1u);
}

}  // namespace
