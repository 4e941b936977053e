// The hero drawn mid-stride against a committed reference, beside the hero at rest: the clips'
// bone curves put the body in a pose a player recognises, clearly not the rest pose.
// To regenerate the reference: WP_UPDATE_REFERENCES=1 tests_game --gtest_filter='HeroFrame*'
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/src/Session.h"
#include "platform/Camera.h"
#include "platform/ClipPlayer.h"
#include "platform/Collider.h"
#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/Rendering.h"
#include "platform/Rigidbody.h"
#include "platform/Scenes.h"
#include "platform/gl/GlRenderer.h"
#include "support/TestWorld.h"
#include "support/gl/GlReference.h"

namespace {

// The hero seen from the side, a clip frozen at a point of its cycle (or at rest without one).
struct HeroScene {
    wpt::TestWorld w{99};
    pf::ClipPlayer* clips = nullptr;

    explicit HeroScene(bool withCurves) {
        w->scenes().setContentRoot(std::filesystem::path(WP_SOURCE_DIR) / "game");
        game::loadContent(w.world());
        if (!withCurves) w->scenes().registerTemplateFolder("templates");  // the bare template
        auto& r = w->rendering();
        r.ambientLight = {0.4f, 0.4f, 0.45f, 1};
        auto* cam = w.object("Camera");
        auto* camera = cam->addComponent<pf::Camera>();
        camera->backgroundColor = {0.6f, 0.75f, 0.9f, 1};
        camera->fieldOfView = 40;
        cam->transform().setRotation(pf::euler(8, -90, 0));  // looking along -x at the hero's right side
        cam->transform().setPosition({3.2f, 1.35f, 0});
        auto* sun = w.object("Sun")->addComponent<pf::Light>();
        sun->type = pf::LightType::Directional;
        sun->transform().setRotation(pf::euler(40, -120, 0));
        pf::GameObject* hero = w->scenes().instantiate("Hero", {0, 0, 0}, pf::identity());
        if (!hero) return;
        // Only the clips move it: no motor, no physics, no camera work.
        for (auto& c : hero->components())
            if (!dynamic_cast<pf::ClipPlayer*>(c.get()) && !dynamic_cast<pf::Rigidbody*>(c.get()) &&
                !dynamic_cast<pf::Collider*>(c.get()))
                c->setEnabled(false);
        hero->getComponent<pf::Rigidbody>()->isKinematic = true;
        clips = hero->getComponent<pf::ClipPlayer>();
        w.frame(0.02, 0);
    }
    // Freezes a clip at a fraction of its length and poses the bones from it.
    void hold(const std::string& clip, float fraction) {
        clips->stop();
        clips->play(clip);
        pf::AnimationState& s = (*clips)[clip];
        s.time = fraction * s.length();
        s.speed = 0;
        clips->sample();
    }
};

class HeroFrame : public wpt::GlSuite {};

TEST_F(HeroFrame, MidStrideMatchesTheReferenceAndIsNotTheRestPose) {
    pf::log::setEcho(false);
    pf::log::clear();
    HeroScene stride(true), rest(false);
    ASSERT_NE(stride.clips, nullptr);
    ASSERT_NE(rest.clips, nullptr);
    stride.hold("walk", 0.f);  // the widest step: left foot in front, right arm forward
    rest.hold("walk", 0.f);    // the same clip without curves leaves the bones at rest
    EXPECT_FALSE(pf::log::contains("error")) << pf::log::entries().front().text;

    ASSERT_TRUE(context_->resize(160, 120));
    pf::gl::GlRenderer r(*context_);
    ASSERT_TRUE(r.ok());
    r.render(stride.w.world());
    const pf::Image strideFrame = r.screenshot();
    r.render(rest.w.world());
    const pf::Image restFrame = r.screenshot();

    // About 2000 pixels of the frame are the hero; a stride moves a good share of them.
    const pf::ImageDiff d = pf::compareImages(strideFrame, restFrame, wpt::kReferenceTolerance);
    EXPECT_GT(d.differing, 300) << "mid-stride and at rest look alike";
    wpt::expectMatchesReference(strideFrame, std::string(WP_SOURCE_DIR) + "/tests/game/data/hero_stride.png",
                                "wp-hero-stride");
}

}  // namespace
