// The hero's data: its template (components, rig, ragdoll bodies and joints, the clip set), the
// small effects, and the practice level with its layer matrix.
#include <set>

#include "HeroFixture.h"
#include "platform/Joint.h"
#include "platform/Particles.h"

namespace {

using herotest::HeroYard;

// Checks the hero's template by spawning it, or by loading the practice level, and looking at the
// live objects that result. The inherited fixture holds the world and the pointers used below
// (heroObj, anim, phys, clips, body), so a test that needs them calls spawnHero first. Steps such
// as w.frame(), settle() and seconds() move the simulation on before a result is read, and their
// order matters. Two tests do without spawnHero: the effects are instantiated by name, and the
// practice level brings its own hero.
class HeroTemplateTest : public HeroYard {};

TEST_F(HeroTemplateTest, HeroCarriesItsBodyClipsAndTheSixComponents) {
    spawnHero({0, 0, 0}, false);
    EXPECT_EQ(heroObj->name, "Hero(Clone)");
    EXPECT_EQ(heroObj->layer(), herotest::kHeroLayer);
    EXPECT_NE(heroObj->getComponent<pf::CapsuleCollider>(), nullptr);
    // Every bone the components name.
    for (const char* n : {"root", "spine", "spine2", "head"}) {
        std::vector<pf::GameObject*> all;
        heroObj->transform().descendants(all);
        // Exactly one, so a missing bone and a second object with the same name both fail; a
        // lookup by name would be ambiguous with two.
        EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](auto* o) { return o->name == n; }), 1) << n;
    }
    EXPECT_EQ(anim->rootBone->name, "root");
    EXPECT_EQ(anim->head->name, "head");
    // ASSERT, because both pointers are dereferenced below.
    ASSERT_TRUE(anim->sword_Hand && anim->sword_Holster);
    w.frame();
    // At rest the sword shows in the holster and not in the hand, so exactly one of the two models
    // is active.
    EXPECT_FALSE(anim->sword_Hand->activeSelf());
    EXPECT_TRUE(anim->sword_Holster->activeSelf());
    // Counted after the frame, so complaints logged during the components' first update are caught
    // as well.
    EXPECT_EQ(pf::log::count("HeroAnim"), 0u);
    EXPECT_EQ(pf::log::count("HeroPhysic"), 0u);
    EXPECT_EQ(pf::log::count("HeroCamera"), 0u);
}

TEST_F(HeroTemplateTest, EveryClipTheAnimationNamesExistsWithAPlausibleLength) {
    spawnHero();
    const char* named[] = {"idle", "walk", "jogging", "stop", "turn_L", "turn_R", "sneak", "sneak_idle",
                           "balance_walk", "balance_jogging", "balance_idle", "jump", "jump2", "fall", "land",
                           "roll_impact", "stand_up", "stand_up_back", "swim", "swim_forwards", "climb_1",
                           "climb_hang", "climb_lift", "roll", "roll_back", "roll_side_L", "roll_side_R",
                           "cliff_jump", "sword_slash2.5", "unarmed_punch1", "throw_shuriken"};
    for (const char* n : named) {
        pf::AnimationState* s = clips->state(n);
        // Stops the test at the first missing clip, since s is dereferenced on the next lines; the
        // streamed name tells which one.
        ASSERT_NE(s, nullptr) << n;
        EXPECT_GT(s->length(), 0.3f) << n;
        EXPECT_LT(s->length(), 3.f) << n;
    }
    EXPECT_GE(clips->clipCount(), 86u);
    EXPECT_GT((*clips)["land"].length(), 0.3f) << "a landing must outlast its 0.3 s early exit";
}

TEST_F(HeroTemplateTest, RagdollBonesAreAnimatedBodiesJoinedToTheirParents) {
    spawnHero();
    const auto& bones = phys->ragdollBones();
    ASSERT_GE(bones.size(), 11u);
    ASSERT_NE(phys->root(), nullptr);
    std::set<std::string> names;
    for (auto& ref : bones) {
        // Each listed bone must carry a Rigidbody and a Collider, as both are dereferenced here
        // without a check.
        pf::GameObject* b = ref.get();
        names.insert(b->name);
        EXPECT_EQ(b->layer(), herotest::kRagdollLayer) << b->name;
        // Until the ragdoll is started the bodies are kinematic and their colliders are triggers,
        // so they follow the pose and push nothing.
        EXPECT_TRUE(b->getComponent<pf::Rigidbody>()->isKinematic) << b->name;
        EXPECT_TRUE(b->getComponent<pf::Collider>()->isTrigger) << b->name;
        auto* joint = b->getComponent<pf::Joint>();
        // The root is the top of the joint chain: it has no joint, so the parent check below is
        // skipped for it.
        if (b->name == "root") {
            EXPECT_EQ(joint, nullptr);
            continue;
        }
        ASSERT_NE(joint, nullptr) << b->name;
        // The expected body is taken from the transform hierarchy, so joints and bones must agree
        // on who the parent is.
        pf::Rigidbody* parentBody = b->transform().parent()->gameObject().getComponent<pf::Rigidbody>();
        EXPECT_EQ(joint->connectedBody.get(), parentBody) << b->name << " hangs on its parent bone";
    }
    for (const char* n : {"root", "spine", "spine2", "head", "upperArm_L", "lowerArm_R", "upperLeg_L", "lowerLeg_R"})
        EXPECT_TRUE(names.count(n)) << n;
    // The root bone's axes at rest: the chest forward, the right down to the feet.
    pf::GameObject* proto = w->scenes().templatePrototype("Hero");
    ASSERT_NE(proto, nullptr);
    pf::Transform* r = proto->transform().find("root");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(pf::approx(r->forward(), proto->transform().forward(), 1e-4f));
    EXPECT_TRUE(pf::approx(r->right(), -proto->transform().up(), 1e-4f));
}

TEST_F(HeroTemplateTest, AFallenRagdollStaysInOnePiece) {
    spawnHero();
    settle();
    // Rest distances from each bone to the bone it hangs on.
    std::vector<std::pair<pf::GameObject*, float>> links;
    for (auto& ref : phys->ragdollBones())
        if (ref->name != "root") {
            pf::GameObject* parent = &ref->transform().parent()->gameObject();
            // World distances in the settled pose, taken before the ragdoll starts; they are the
            // reference for the check after the fall.
            links.emplace_back(ref.get(), pf::distance(ref->transform().position(), parent->transform().position()));
        }
    // Knocked over while running: the legs catch on the ground and the body tumbles.
    body->setVelocity({5, 0, 0});
    phys->endRagdollForce = -1;  // keep it limp for the whole look
    phys->StartRagdoll();
    seconds(2);
    for (auto& [bone, rest] : links) {
        pf::GameObject* parent = &bone->transform().parent()->gameObject();
        // The same pair measured after two seconds of falling. A joint that had come apart would
        // show as a distance more than 5 cm off its rest value.
        const float d = pf::distance(bone->transform().position(), parent->transform().position());
        EXPECT_NEAR(d, rest, 0.05f) << bone->name << " stays joined to " << parent->name;
        EXPECT_GT(bone->transform().position().y, -0.05f) << bone->name << " rests on the ground";
    }
}

TEST_F(HeroTemplateTest, EffectsRemoveThemselves) {
    for (const char* fx : {"FX_Dust", "FX_Splash"}) {
        // The test relies on the Ref turning false once its object is destroyed; a raw pointer
        // could not be asked that.
        pf::Ref<pf::GameObject> o = w->scenes().instantiate(fx, {0, 0, 0}, pf::identity());
        ASSERT_TRUE(o) << fx;
        EXPECT_EQ(o->name, std::string(fx) + "(Clone)");
        w.frames(5);
        // Checked again before o is dereferenced: an effect that vanished within five frames would
        // otherwise be used after its removal.
        ASSERT_TRUE(o) << fx;
        EXPECT_GT(o->getComponent<pf::ParticleEmitter>()->particleCount(), 0) << fx;
        seconds(4);
        EXPECT_FALSE(o) << fx << " is gone once its particles are";
    }
    pf::Ref<pf::GameObject> surf = w->scenes().instantiate("FX_WaterSurf", {0, 0, 0}, pf::identity());
    ASSERT_TRUE(surf);
    seconds(4);
    EXPECT_TRUE(surf) << "the ring keeps going while it is switched on";
    // Only emission is stopped here. The particles already in the air still have to run out, hence
    // the further four seconds.
    surf->getComponent<pf::ParticleEmitter>()->emit = false;
    seconds(4);
    EXPECT_FALSE(surf) << "and removes itself once stopped";
}

TEST_F(HeroTemplateTest, ThePracticeLevelSeparatesBonesFromTheCapsule) {
    pf::World& world = w.world();
    // Both layer pairs are first set to collide, so the checks after loading can pass only if the
    // level itself switches them off.
    world.physics().ignoreLayerCollision(herotest::kHeroLayer, herotest::kRagdollLayer, false);
    world.physics().ignoreLayerCollision(herotest::kRagdollLayer, herotest::kRagdollLayer, false);
    world.scenes().addLevel("hero_yard", "levels/hero_yard.json");
    world.scenes().loadLevel("hero_yard");
    w.frame();
    ASSERT_EQ(world.scenes().loadedLevelName(), "hero_yard");
    EXPECT_TRUE(world.physics().getIgnoreLayerCollision(herotest::kHeroLayer, herotest::kRagdollLayer));
    EXPECT_TRUE(world.physics().getIgnoreLayerCollision(herotest::kRagdollLayer, herotest::kRagdollLayer));
    pf::GameObject* h = world.find("Hero");
    ASSERT_NE(h, nullptr);
    auto* cam = h->getComponent<hero::HeroCamera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->cam.get(), world.find("Camera"));
    // Sixty frames give the hero time to come to rest on the level's ground before Grounded() is
    // asked.
    w.frames(60);
    EXPECT_TRUE(h->getComponent<hero::HeroMotor>()->Grounded());
    // The whole log must be empty, not just the hero's entries; on failure the first entry's text
    // is shown.
    EXPECT_EQ(pf::log::entries().size(), 0u) << (pf::log::entries().empty() ? "" : pf::log::entries()[0].text);
}

}  // namespace
