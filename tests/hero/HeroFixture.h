#pragma once
// A yard for the hero: flat ground, a camera with motion blur, and the hero built from its
// template. Frames are 0.02 s with one physics step; input is scripted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hero/HeroAnim.h"
#include "hero/HeroCamera.h"
#include "hero/HeroClimb.h"
#include "hero/HeroMotor.h"
#include "hero/HeroPhysic.h"
#include "hero/HeroSwim.h"
#include "platform/Camera.h"
#include "platform/ClipPlayer.h"
#include "platform/Collider.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"
#include "platform/Scenes.h"
#include "platform/ScreenEffects.h"
#include "support/TestWorld.h"

namespace herotest {

// The clip with the highest weight: what the player sees.
inline std::string heaviest(pf::ClipPlayer& p) {
    std::string best;
    float w = 0;
    for (pf::AnimationState* s : p.states())
        if (s->weight > w) {
            w = s->weight;
            best = s->name();
        }
    return best;
}


constexpr int kHeroLayer = 10;
constexpr int kRagdollLayer = 11;

// Records every value a string signal carried.
struct Recorder {
    std::vector<std::string> seen;
    size_t count(const std::string& s) const { return size_t(std::count(seen.begin(), seen.end(), s)); }
    bool has(const std::string& s) const { return count(s) > 0; }
};

class HeroYard : public ::testing::Test {
protected:
    wpt::TestWorld w;
    pf::GameObject* ground = nullptr;
    pf::GameObject* camObj = nullptr;
    pf::GameObject* heroObj = nullptr;
    hero::HeroMotor* motor = nullptr;
    hero::HeroPhysic* phys = nullptr;
    hero::HeroAnim* anim = nullptr;
    hero::HeroCamera* camera = nullptr;
    hero::HeroSwim* swim = nullptr;
    hero::HeroClimb* climb = nullptr;
    pf::Rigidbody* body = nullptr;
    pf::ClipPlayer* clips = nullptr;
    Recorder physSignals;

    void SetUp() override {
        w->scenes().setContentRoot(std::string(WP_SOURCE_DIR) + "/game");
        wpt::loadGameLibrary(w.world());
        wpt::loadGameTemplates(w.world());
        // What the hero's levels switch off: ragdoll bones against the hero's own capsule and
        // against each other.
        w->physics().ignoreLayerCollision(kHeroLayer, kRagdollLayer);
        w->physics().ignoreLayerCollision(kRagdollLayer, kRagdollLayer);
        ground = box("Ground", {0, -0.5f, 0}, {200, 1, 200});
        camObj = w.object("Camera");
        camObj->tag = "MainCamera";
        camObj->addComponent<pf::Camera>();
        camObj->addComponent<pf::MotionBlur>();
        camObj->transform().setPosition({0, 2, -3});
    }

    pf::GameObject* box(const std::string& name, pf::Vec3 pos, pf::Vec3 size, int layer = 0) {
        pf::GameObject* o = w.object(name);
        o->setLayer(layer);
        o->transform().setPosition(pos);
        o->addComponent<pf::BoxCollider>()->size = size;
        return o;
    }

    // The hero from its template, standing at pos; the first frame starts its components.
    void spawnHero(pf::Vec3 pos = {0, 0, 0}, bool start = true) {
        heroObj = w->scenes().instantiate("Hero", pos, pf::identity());
        ASSERT_NE(heroObj, nullptr) << "the Hero template must load";
        grab();
        camera->cam = camObj;
        phys->doPhysDel.subscribe([this](std::string s) { physSignals.seen.push_back(s); });
        if (start) w.frame();
    }

    void grab() {
        motor = heroObj->getComponent<hero::HeroMotor>();
        phys = heroObj->getComponent<hero::HeroPhysic>();
        anim = heroObj->getComponent<hero::HeroAnim>();
        camera = heroObj->getComponent<hero::HeroCamera>();
        swim = heroObj->getComponent<hero::HeroSwim>();
        climb = heroObj->getComponent<hero::HeroClimb>();
        body = heroObj->getComponent<pf::Rigidbody>();
        clips = heroObj->getComponent<pf::ClipPlayer>();
        ASSERT_TRUE(motor && phys && anim && camera && swim && climb && body && clips);
    }

    pf::Input& in() { return w->input(); }
    void frames(int n) { w.frames(n); }
    void seconds(double s) { w.frames(int(s / 0.02 + 0.5)); }
    pf::Vec3 flatVelocity() const {
        pf::Vec3 v = body->velocity();
        v.y = 0;
        return v;
    }
    float flatSpeed() const { return pf::magnitude(flatVelocity()); }
    // Lets the hero land after its spawn and settle into standing.
    void settle() { seconds(1.0); }
    // How far the after-frame work (lean, dive pitch) has turned a bone from the pose the clips
    // give it this frame, in degrees. Re-poses every bone from the clips, as the next frame would.
    float turnedFromClips(pf::Transform& bone) {
        const pf::Quat now = bone.localRotation();
        clips->sample();
        return pf::angle(bone.localRotation(), now);
    }
};

}  // namespace herotest
