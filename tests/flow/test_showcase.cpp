// The character showcase: the button lists and what their presses choose, the orbiting camera and
// its pointer capture, skins and weapons on the creature, and the generated creatures themselves.
#include <set>

#include "flow/ButtonInterface.h"
#include "flow/CamControl.h"
#include "flow/SampleContent.h"
#include "flow/ShowcaseTypes.h"
#include "flow/StringHold.h"
#include "flow/color.h"
#include "flow/wpcontrol.h"
#include "flow/wpgroup.h"
#include "flow_support.h"
#include "platform/ClipPlayer.h"
#include "platform/Input.h"
#include "platform/MeshRenderer.h"
#include "platform/Rendering.h"

namespace {

using flowtest::FlowTest;
using pf::GameObject;
using pf::Rect;
using pf::Vec2;
using pf::Vec3;

// A showcase made in code: four creatures with a clip player each, button lists of the given
// sizes anchored at fixed pixel rectangles, and the orbiting camera.
class Showcase : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // Fixed, since the button rectangles and pointer positions below are pixels on this
        // screen.
        input().setScreenSize(1000, 600);
        for (int i = 0; i < 4; ++i) {
            GameObject* c = w.object("Creature" + std::to_string(i));
            // Gives each creature a child, so tests can see whether hiding and showing reaches
            // below the top object.
            w.object("Part", c);
            auto* clips = c->addComponent<pf::ClipPlayer>();
            // Keeps the players silent until the showcase starts a clip, so isPlaying tells what
            // the showcase did. The clips loop, so none ends during a test.
            clips->playAutomatically = false;
            for (const char* n : {"idle", "walk", "attack"}) clips->addClip(pf::AnimationClip(n, 1, pf::AnimationWrapMode::Loop));
            creatures.push_back(c);
        }
        ui = w.object("UI")->addComponent<ButtonInterfaceT>();
        ui->animationComponent = {};
        // The order matters: a creature's place in this list is the index that monIndex and the
        // creature table use.
        for (GameObject* c : creatures) ui->animationComponent.emplace_back(c->getComponent<pf::ClipPlayer>());
        ui->startAnimation = "idle";
        ui->actionButtons = buttons("Action", {"idle", "walk", "attack"}, {100, 500, 80, 30});
        ui->actionButtonsOffset = {10, 5};
        // The spelling must match the creature table exactly. creatureChoice answers an unknown
        // payload with creature 0, so a corrected name would quietly choose the wrong creature.
        ui->monsterButtons = buttons("Creature", {"OrcWrrior", "GoblinWizard", "OrgeHitter", "TrolCurer"}, {100, 300, 120, 30});
        ui->monsterBtttonsOffset = {0, 4};
        ui->colorButtons = buttons("Colour", {"Color01", "Color02", "Color03", "Color04"}, {800, 500, 60, 20});
        ui->colorButtonsOffset = {0, 2};
        ui->weaponButtons = buttons("Weapon", {"Axe01", "Staff03", "Dagger02", "Nothing"}, {700, 300, 90, 20});
        ui->weaponButtonsOffset = {6, 6};
        GameObject* cam = w.object("Camera");
        // The horizontal distance to the centre is 3 and the height 1.5. The camera tests take
        // that 3 as the full orbit radius.
        cam->transform().setPosition({0, 1.5f, 3});
        camera = cam->addComponent<flow::CamControl>();
        // Camera and interface refer to each other, so that a pointer held by one keeps the other
        // from acting on it.
        camera->buttonInterface = ui;
        camera->center = {0, 1, 0};
        ui->camControl = camera;
    }
    using ButtonInterfaceT = flow::ButtonInterface;

    std::vector<pf::Ref<pf::GuiTexture>> buttons(const std::string& list, std::vector<std::string> payloads, Rect anchor) {
        std::vector<pf::Ref<pf::GuiTexture>> out;
        for (const std::string& p : payloads) {
            GameObject* b = w.object(list + "_" + p);
            auto* t = b->addComponent<pf::GuiTexture>();
            // Only the first button gets the anchor. The others start at the screen corner with
            // the same size, so a correct position later proves that the layout put them there.
            t->pixelInset = out.empty() ? anchor : Rect(0, 0, anchor.width, anchor.height);
            // The string is what a press hands over: a clip, creature, colour or weapon name,
            // depending on the list.
            b->addComponent<flow::StringHold>()->setString = p;
            out.emplace_back(t);
        }
        return out;
    }
    // Centre of a button as the layout put it (pointer pixels, bottom-left).
    static Vec2 centreOf(const pf::Ref<pf::GuiTexture>& b) { return b->pixelInset.center(); }
    void hover(Vec2 at) {
        // The pointer is moved before the frame, so the frame already reacts to the new place.
        input().setPointer(at.x, at.y);
        w.frame();
    }
    // Rest on the button a frame (after a frame that lays the lists out), press for a frame,
    // let go.
    void press(const pf::Ref<pf::GuiTexture>& b) {
        w.frame();
        // The centre is read after the frame above, because until the lists are laid out the later
        // buttons still sit in the corner.
        hover(centreOf(b));
        input().pressMouse(0);
        w.frame();
        input().releaseMouse(0);
        // This frame lets the release be seen, so that the next call counts as a new press.
        w.frame();
    }
    pf::ClipPlayer& clips(int i) { return *creatures[size_t(i)]->getComponent<pf::ClipPlayer>(); }

    // Plain pointers are enough here: the showcase hides creatures but does not destroy them.
    std::vector<GameObject*> creatures;
    flow::ButtonInterface* ui = nullptr;
    flow::CamControl* camera = nullptr;
};

TEST_F(Showcase, StartsWithTheFirstCreaturePlayingAndTheOthersHidden) {
    w.frame();
    EXPECT_TRUE(clips(0).isPlaying("idle"));
    EXPECT_TRUE(creatures[0]->activeInHierarchy());
    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(creatures[size_t(i)]->activeSelf());
        // Tests the child's own flag. Hiding the parent alone would leave activeSelf true, so the
        // children must be switched off one by one.
        EXPECT_FALSE(creatures[size_t(i)]->transform().child(0).gameObject().activeSelf()) << "children too";
    }
}

TEST_F(Showcase, ListsLayOutInColumnsFromTheirFirstButton) {
    w.frame();
    struct Case {
        const std::vector<pf::Ref<pf::GuiTexture>>* list;
        size_t index;
        Vec2 at;
    };
    // Lists fill two columns, or one when the x offset is 0. Creature button 3 is three rows down:
    // 300 - 3 * (4 + 30) = 198. Weapon button 3 is in the second column and second row: x = 700 +
    // (6 + 90) = 796 and y = 300 - (6 + 20) = 274.
    const Case cases[] = {
        {&ui->actionButtons, 1, {190, 500}},  // second column: anchor x + (offset x + width)
        {&ui->actionButtons, 2, {100, 465}},  // next row down: anchor y - (offset y + height)
        {&ui->monsterButtons, 3, {100, 198}}, // one column, 34 apart
        {&ui->colorButtons, 2, {800, 456}},
        {&ui->weaponButtons, 3, {796, 274}},
    };
    for (const Case& c : cases) {
        const Rect r = (*c.list)[c.index]->pixelInset;
        EXPECT_FLOAT_EQ(r.x, c.at.x) << c.index;
        EXPECT_FLOAT_EQ(r.y, c.at.y) << c.index;
    }
}

TEST_F(Showcase, OnlyTheButtonUnderThePointerReactsAndAPressFiresIt) {
    w.frame();
    hover(centreOf(ui->actionButtons[1]));
    // The local scale serves as the sign of a reaction: 0 at rest, 0.01 under the pointer,
    // negative while pressed, and 0.02 for a hovered creature button.
    EXPECT_TRUE(pf::approx(ui->actionButtons[1]->transform().localScale(), {0.01f, 0.01f, 0}));
    EXPECT_FALSE(ui->CanIClick()) << "hovering captures the pointer";
    for (auto& b : ui->monsterButtons) EXPECT_EQ(b->transform().localScale().x, 0);
    EXPECT_EQ(ui->actionButtons[0]->transform().localScale().x, 0);
    EXPECT_TRUE(clips(0).isPlaying("idle")) << "no press yet";

    input().pressMouse(0);
    w.frame();
    EXPECT_TRUE(pf::approx(ui->actionButtons[1]->transform().localScale(), {-0.01f, -0.01f, 0})) << "pressed look";
    EXPECT_EQ(ui->animationName, "walk");
    EXPECT_TRUE(clips(0).isPlaying("walk"));
    // A press that lands on a button must not also begin a camera drag.
    EXPECT_TRUE(camera->CanIClick()) << "the camera did not take the press";

    input().releaseMouse(0);
    // This corner lies outside the lists, so the hover ends and the pointer is given back.
    hover({5, 5});
    EXPECT_TRUE(ui->CanIClick());
    hover(centreOf(ui->monsterButtons[2]));
    EXPECT_TRUE(pf::approx(ui->monsterButtons[2]->transform().localScale(), {0.02f, 0.02f, 0})) << "creature buttons grow more";
}

TEST_F(Showcase, CreatureButtonsApplyTheTable) {
    struct Case {
        size_t button;
        int creature;
        const char* colour;
        const char* weapon;
    };
    // The order makes each press change the creature. Creature 0 is shown at the start, so its
    // button comes last; pressed first, it would pass even if it did nothing.
    for (const Case& c : {Case{3, 3, "Color1", "Dagger01"}, Case{1, 1, "Color1", "Staff01"}, Case{2, 2, "Color1", "Blunt01"},
                          Case{0, 0, "Color1", "Axe01"}}) {
        SCOPED_TRACE(ui->monsterButtons[c.button]->getComponent<flow::StringHold>()->setString);
        press(ui->monsterButtons[c.button]);
        EXPECT_EQ(ui->monIndex, c.creature);
        // A creature's default is "Color1", not the "Color01" that the first colour button sends.
        // The names are compared as they stand, so the two must not be mixed up.
        EXPECT_EQ(ui->colIndex, c.colour);
        EXPECT_EQ(ui->wpIndex, c.weapon);
        for (int i = 0; i < 4; ++i) {
            // Exactly one creature may be visible. The chosen one's child is checked as well,
            // because its own flag was switched off while the creature was hidden.
            EXPECT_EQ(creatures[size_t(i)]->activeInHierarchy(), i == c.creature) << i;
            EXPECT_EQ(creatures[size_t(i)]->transform().child(0).gameObject().activeInHierarchy(), i == c.creature);
        }
    }
    EXPECT_EQ(flow::creatureChoice("Nobody").index, 0);
    EXPECT_EQ(flow::creatureChoice("Nobody").weapon, "Axe01");
}

TEST_F(Showcase, ActionsPlayOnTheCurrentCreatureAndColourAndWeaponButtonsSetTheirNames) {
    // Moves away from creature 0 first, so the checks can tell the current creature from the first
    // one.
    press(ui->monsterButtons[1]);
    press(ui->actionButtons[2]);
    EXPECT_TRUE(clips(1).isPlaying("attack"));
    EXPECT_FALSE(clips(0).isPlaying("attack"));
    press(ui->colorButtons[2]);
    EXPECT_EQ(ui->colIndex, "Color03");
    press(ui->weaponButtons[1]);
    EXPECT_EQ(ui->wpIndex, "Staff03");
}

TEST_F(Showcase, DraggingTheCameraHoldsThePointerSoButtonsStayQuiet) {
    w.frame();
    hover({500, 100});  // nothing there
    input().pressMouse(0);
    input().setMouseDelta(4, 0);
    w.frame();
    EXPECT_FALSE(camera->CanIClick()) << "the drag captured the pointer";
    // A drag to the right gives a negative spin and one to the left a positive one, as the spin
    // test below shows.
    EXPECT_LT(camera->angleSpeed, 0);
    // Still held, the pointer slides over an action button.
    input().setPointer(centreOf(ui->actionButtons[1]).x, centreOf(ui->actionButtons[1]).y);
    // The button is under a pressed pointer for three frames. If the camera's capture were
    // ignored, it would grow and start "walk".
    w.frames(3);
    EXPECT_TRUE(clips(0).isPlaying("idle"));
    EXPECT_EQ(ui->animationName, "");
    EXPECT_EQ(ui->actionButtons[1]->transform().localScale().x, 0) << "no button reacts";
    input().releaseMouse(0);
    w.frames(2);
    EXPECT_TRUE(camera->CanIClick()) << "release frees the pointer";
}

TEST_F(Showcase, CameraStaysInItsHeightBandAndComesInNearTheTop) {
    w.frame();
    // Checks the curves before using them. crvHeight falls from 1 at height 0.5 to 0 at height 3,
    // the two ends of the band, while crvLower rises from 0 at 0.5 to 1 at 2.25.
    EXPECT_FLOAT_EQ(camera->heightRate, 1.75f);
    EXPECT_EQ(camera->crvHeight.length(), 3u);
    EXPECT_FLOAT_EQ(camera->crvHeight.evaluate(0.5f), 1);
    EXPECT_FLOAT_EQ(camera->crvHeight.evaluate(3), 0);
    EXPECT_FLOAT_EQ(camera->crvLower.evaluate(0.5f), 0);
    EXPECT_FLOAT_EQ(camera->crvLower.evaluate(2.25f), 1);
    hover({500, 100});
    input().pressMouse(0);
    // Both start outside the band of 0.5 to 3 on the far side, so the first frame replaces them.
    float highest = 0, lowest = 10;
    // Drag down hard (the camera climbs), then up hard (it sinks).
    for (int i = 0; i < 120; ++i) {
        input().setMouseDelta(0, i < 60 ? -40.f : 40.f);
        w.frame();
        const float y = camera->transform().position().y;
        highest = std::max(highest, y);
        lowest = std::min(lowest, y);
        // Frame 59 is the last of the climb. Later the camera sinks again, so the height and the
        // shortened radius can be checked only here.
        if (i == 59) {
            EXPECT_GT(y, 2.7f) << "slowed to a stop near the top";
            const Vec3 p = camera->transform().position();
            EXPECT_NEAR(std::hypot(p.x, p.z), 1.5f, 0.2f) << "about half the radius near the top of the band";
        }
    }
    EXPECT_LE(highest, 3);
    EXPECT_GE(lowest, 0.5f);
    // The bounds above would also hold for a camera that hardly moved. This one demands that it
    // really sinks to the floor of the band.
    EXPECT_FLOAT_EQ(lowest, 0.5f);
    const Vec3 p = camera->transform().position();
    EXPECT_NEAR(std::hypot(p.x, p.z), 3, 1e-3) << "the full radius low down";
    // The allowed difference is in degrees, between the view direction and the line from the
    // camera to the centre.
    EXPECT_LT(pf::angle(camera->transform().forward(), pf::normalize(camera->center - p)), 0.01f) << "looks at the centre";
}

TEST_F(Showcase, SpinFromAHorizontalDragDiesAway) {
    w.frame();
    hover({500, 100});
    input().pressMouse(0);
    input().setMouseDelta(-2, 0);
    w.frame();
    input().releaseMouse(0);
    EXPECT_GT(camera->angleSpeed, 0) << "a drag to the left spins one way";
    // Taken after the first spinning frame, so the turn measured below comes wholly from the
    // frames after the button was released.
    const float start = camera->angle;
    w.frames(200);
    EXPECT_NEAR(camera->angleSpeed, 0, 1e-3);
    // The speed must fade, not be cut at the release: the angle still has to grow by more than 1
    // degree while the speed falls to nearly 0.
    EXPECT_GT(camera->angle, start + 1);
    const Vec3 p = camera->transform().position();
    // The centre is at x = 0 and z = 0, so the position alone gives the orbit angle. atan2 answers
    // within -180 to 180, so the camera's running angle is wrapped to the same range before
    // comparing.
    EXPECT_NEAR(std::atan2(p.z, p.x) * pf::kRad2Deg, pf::wrapAngle180(camera->angle), 1e-2) << "placed by the angle";
}

// ---- skins and weapons on a generated creature ----------------------------------------------

class ShowcaseContent : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        wpt::loadGameLibrary(w.world());
        flow::registerSampleContent(w.world());
    }
};

TEST_F(ShowcaseContent, SkinsAndWeaponsFollowTheChoice) {
    GameObject* troll = scenes().instantiate(pf::TemplateRef("TrolCurer"));
    ASSERT_NE(troll, nullptr);
    GameObject* uiObject = w.object("UI");
    auto* ui = uiObject->addComponent<flow::ButtonInterface>();
    ui->animationComponent = {troll->getComponent<pf::ClipPlayer>()};
    auto* skin = troll->addComponent<flow::color>();
    skin->buttonInterface = ui;
    // Texture i goes to place i, because the colour name is turned into an index into this list:
    // "Color03" takes entry 2.
    for (int i = 0; i < 4; ++i) skin->textureColor.push_back(w->rendering().findTexture(flow::skinTextureName("TrolCurer", i)));
    auto* group = w.object("Weapons")->addComponent<flow::wpgroup>();
    // Keeps the order of kWeaponNames, so that an index from weaponIndex picks the weapon of that
    // name.
    for (auto name : flow::kWeaponNames) group->weapons.emplace_back(std::string(name));
    auto* hand = troll->addComponent<flow::wpcontrol>();
    hand->buttonInterface = ui;
    hand->weaponGroup = group;
    // The result of find is used unchecked, so the path must match the troll's bones.
    hand->weaponHand = &troll->transform().find("Hips/Spine/ArmR/ForearmR/HandR")->gameObject();
    w.frame();
    ASSERT_TRUE(hand->currentweapon);
    EXPECT_EQ(hand->currentweapon->name, "Axe01(Clone)") << "weapon 0 at start";
    EXPECT_TRUE(hand->currentweapon->transform().parent() == &hand->weaponHand->transform());

    struct Case {
        const char* colour;
        int texture;
        const char* weapon;
        const char* held;
    };
    // The second case covers both fallbacks: "Nothing" is no weapon name and "Color1" no colour
    // name, so each falls to index 0, which means Axe01 and the first texture.
    for (const Case& c : {Case{"Color03", 2, "Dagger01", "Dagger01"}, Case{"Color1", 0, "Nothing", "Axe01"},
                          Case{"Color04", 3, "Staff02", "Staff02"}}) {
        SCOPED_TRACE(c.weapon);
        ui->colIndex = c.colour;
        ui->wpIndex = c.weapon;
        w.frame();
        w.frame();  // the replaced weapon goes at the end of the frame
        EXPECT_EQ(hand->currentweapon->name, std::string(c.held) + "(Clone)");
        EXPECT_EQ(hand->weaponHand->transform().childCount(), 2u) << "the hand's own look and one weapon";
        // Every part drawn in the creature's skin shows the chosen texture.
        int skinned = 0;
        // Parts with other materials, such as the weapon's, do not count; more than ten must carry
        // the chosen skin.
        for (auto* r : troll->getComponentsInChildren<pf::Renderer>())
            if (r->sharedMaterial() && r->sharedMaterial()->mainTexture() == skin->textureColor[size_t(c.texture)]) ++skinned;
        EXPECT_GT(skinned, 10);
    }
    // Leaves textures 0 and 1, so "Color04", index 3, is out of range. Two frames run but a single
    // message is expected, so the fault is reported once and not per frame.
    skin->textureColor.resize(2);
    ui->colIndex = "Color04";
    w.frames(2);
    EXPECT_EQ(logged("textureColor has no texture 3"), 1u);
}

TEST_F(ShowcaseContent, CreaturesCarryEveryClipAndTheClipsMoveTheirBones) {
    for (const auto& choice : flow::kCreatures) {
        SCOPED_TRACE(std::string(choice.payload));
        GameObject* c = scenes().instantiate(pf::TemplateRef(std::string(choice.payload)));
        ASSERT_NE(c, nullptr);
        auto* clips = c->getComponent<pf::ClipPlayer>();
        for (std::string_view name : flow::kCreatureClips) {
            pf::AnimationState* s = clips->state(name);
            ASSERT_NE(s, nullptr) << name;
            EXPECT_GT(s->length(), 0.3f);
            // A curve finds its bone by path, so one whose bone was renamed would move nothing.
            // Each path of each clip must resolve on the creature.
            for (const auto& curve : s->clip().curves)
                EXPECT_NE(c->transform().find(curve.path), nullptr) << "bone " << curve.path << " of " << name;
        }
        // Mid-clip the arm is somewhere else than at the start: the clip really animates.
        pf::Transform* arm = c->transform().find("Hips/Spine/ArmR");
        w.frame(0.02, 0);  // it starts on its default clip
        EXPECT_TRUE(clips->isPlaying("idle"));
        clips->play("attack");
        // One frame of the attack runs before the pose is taken, so the difference measured is
        // within the attack and not between idle and attack. The 20 frames that follow are 0.4 s.
        w.frame(0.02, 0);
        const pf::Quat before = arm->localRotation();
        for (int i = 0; i < 20; ++i) w.frame(0.02, 0);
        EXPECT_GT(pf::angle(before, arm->localRotation()), 30) << "the attack raises the arm";
        // The dead lie on the ground.
        clips->play("die");
        // 150 frames are 3 s, so the hips are measured after the fall and not in the middle of it.
        for (int i = 0; i < 150; ++i) w.frame(0.02, 0);
        EXPECT_LT(c->transform().find("Hips")->position().y, 0.6f);
        // Removes the creature before the next is made; the frame after it carries out the
        // request.
        w->destroy(c);
        w.frame(0.02, 0);
    }
}

TEST_F(ShowcaseContent, EveryWeaponAndSkinIsRegistered) {
    for (auto name : flow::kWeaponNames) EXPECT_TRUE(scenes().hasTemplate(name)) << name;
    // Holds a hash of each texture's pixels, so two skins with the same picture count once. Four
    // creatures with four skins each must give 16.
    std::set<uint64_t> distinct;
    for (const auto& c : flow::kCreatures)
        for (int i = 0; i < 4; ++i) {
            // The pixels are read through Texture2D, so the texture found by name must be of that
            // type. A missing one gives null here and stops the test.
            auto t = std::dynamic_pointer_cast<pf::Texture2D>(w->rendering().findTexture(flow::skinTextureName(c.payload, i)));
            ASSERT_TRUE(t);
            EXPECT_EQ(t->width(), 64);
            distinct.insert(std::hash<std::string>{}(std::string(reinterpret_cast<const char*>(t->data().data()),
                                                                 t->data().size() * sizeof(pf::Color32))));
        }
    EXPECT_EQ(distinct.size(), 16u) << "every skin its own";
    EXPECT_EQ(flow::weaponIndex("Dagger04"), 15);
    // An unknown name answers 0, the same as the first weapon, so callers cannot tell the two
    // apart.
    EXPECT_EQ(flow::weaponIndex("Unknown"), 0);
    EXPECT_EQ(flow::colourIndex("Color02"), 1);
    EXPECT_EQ(flow::colourIndex("Color1"), 0) << "the creatures' default is no colour name";
}

}  // namespace
