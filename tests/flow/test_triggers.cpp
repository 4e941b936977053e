// Trigger volumes of the water park: visibility switches, slides that replace what slides in by
// an effect, the fog zone, with one and several colliders inside.
#include <map>

#include "flow/Swimmer.h"
#include "flow/centreg.h"
#include "flow/freeslid.h"
#include "flow/sliding.h"
#include "flow_support.h"
#include "platform/Collider.h"
#include "platform/Rendering.h"
#include "platform/Rigidbody.h"
#include "platform/SceneFile.h"

namespace {

using flowtest::FlowTest;
using pf::GameObject;
using pf::Vec3;

// Writes down every trigger event its object gets, with the physics step it came in.
class TriggerLog : public pf::Component {
public:
    // Names are copied in as the events come, so the list stays readable after the other object is
    // destroyed.
    std::vector<std::string> events;
    int stays = 0;
    void onTriggerEnter(pf::Collider& o) override { events.push_back("enter " + o.gameObject().name); }
    void onTriggerStay(pf::Collider& o) override {
        ++stays;
        events.push_back("stay " + o.gameObject().name);
    }
    void onTriggerExit(pf::Collider& o) override { events.push_back("exit " + o.gameObject().name); }
};

class FlowTriggers : public FlowTest {
protected:
    // Far out of reach of a zone at the origin: half the zone, 1, plus half a body, 0.25, means
    // that contact ends 1.25 from the centre along an axis.
    const Vec3 kAway{20, 0, 0};

    GameObject* zone(const std::string& name, Vec3 at = {0, 0, 0}) {
        GameObject* z = w.object(name);
        z->transform().setPosition(at);
        auto* c = z->addComponent<pf::BoxCollider>();
        c->isTrigger = true;
        c->size = {2, 2, 2};
        // The log is added before the component under test. The field points at the latest zone's
        // log, so a second zone in one test would take its place.
        log = z->addComponent<TriggerLog>();
        return z;
    }
    // A kinematic box that goes where the test puts it.
    GameObject* body(const std::string& name, Vec3 at, const std::string& tag = "Untagged") {
        GameObject* b = w.object(name);
        b->tag = tag;
        b->transform().setPosition(at);
        auto* rb = b->addComponent<pf::Rigidbody>();
        // Kinematic and without gravity, so the body moves only when a test sets its position.
        rb->isKinematic = true;
        rb->useGravity = false;
        b->addComponent<pf::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
        return b;
    }
    void effectTemplate(const std::string& name) {
        // ASSERT_TRUE needs a function returning void, and on failure it leaves this helper, not
        // the test that called it.
        ASSERT_TRUE(scenes().registerTemplate(name, pf::Json::parse(R"({"components": []})")));
    }
    size_t count(const std::string& objectName) {
        size_t n = 0;
        // A destroyed object stays in the list until the end of the frame, so those already asked
        // to go are passed over. The bool adds 0 or 1.
        for (GameObject* o : w->objects()) n += o->name == objectName && !o->destroyRequested();
        return n;
    }
    std::vector<GameObject*> named(const std::string& objectName) {
        std::vector<GameObject*> out;
        for (GameObject* o : w->objects())
            if (o->name == objectName && !o->destroyRequested()) out.push_back(o);
        return out;
    }
    TriggerLog* log = nullptr;
};

// ---- visibility switches --------------------------------------------------------------------

struct SwitchCase {
    const char* type;
    std::vector<std::string> fields;
    std::map<std::string, bool> initial;  // objects that start inactive; others active
    std::map<std::string, bool> atStart, inside, left;  // expected active flags (others as before)
};

// Lets GoogleTest name the case by its type in messages instead of printing the bytes of the
// struct.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.type; }

class FlowSwitches : public FlowTriggers, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(FlowSwitches, FollowTheirTableFromAScene) {
    const SwitchCase& c = GetParam();
    pf::Json objects = pf::Json::array();
    pf::Json comp = {{"type", c.type}};
    // Each field of the component gets an object of the same name, and the field refers to it by
    // that name. The table can then use one word for both.
    for (const std::string& f : c.fields) {
        bool active = c.initial.count(f) ? c.initial.at(f) : true;
        objects.push_back({{"name", f}, {"active", active}});
        comp[f] = f;
    }
    objects.push_back({{"name", "Zone"},
                       {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {2, 2, 2}}}, comp}}});
    // Starts at x = 20, outside the zone, so that the first check sees only what the component
    // does at its start.
    objects.push_back({{"name", "Swimmer"},
                       {"position", {20, 0, 0}},
                       {"components",
                        {{{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
                         {{"type", "BoxCollider"}, {"size", {0.5, 0.5, 0.5}}}}}});
    pf::LoadResult r = scenes().loadScene(pf::Json{{"objects", objects}});
    ASSERT_TRUE(r.ok) << r.error;

    std::map<std::string, bool> expected;
    for (const std::string& f : c.fields) expected[f] = c.initial.count(f) ? c.initial.at(f) : true;
    // Each stage lists just what changes, and the expectations carry over. For CrocodileC, crocop
    // goes off at the start while entp, not listed, must still be on; inside the two swap, and on
    // leaving they swap back.
    auto check = [&](const std::map<std::string, bool>& changes, const char* stage) {
        for (auto& [k, v] : changes) expected[k] = v;
        for (auto& [k, v] : expected) {
            // The lookup has to find inactive objects too, as many of the flags checked are false.
            GameObject* o = w->findByPath(k);
            ASSERT_NE(o, nullptr) << k;
            EXPECT_EQ(o->activeSelf(), v) << stage << ": " << k;
        }
    };
    w.frame();
    check(c.atStart, "at start");
    GameObject* swimmer = w->findByPath("Swimmer");
    swimmer->transform().setPosition({0, 0, 0});
    w.frames(3);
    check(c.inside, "inside");
    swimmer->transform().setPosition(kAway);
    w.frames(2);
    check(c.left, "after leaving");
    // Shows that the scene's references reached the fields: none was reported as unset.
    EXPECT_EQ(logged("is not set"), 0u);
}

// An empty map means that nothing may change in that stage. For waterC, waterp goes off at the
// start and must stay off through entering and leaving. For poolguy the switches made on entry
// remain after the swimmer has left. The type also becomes the test's name, so it must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Flow, FlowSwitches,
    ::testing::Values(
        SwitchCase{"centreg", {"cpgone", "elgone"}, {}, {}, {{"cpgone", false}, {"elgone", false}},
                   {{"cpgone", true}, {"elgone", true}}},
        SwitchCase{"CrocodileC", {"crocop", "entp"}, {}, {{"crocop", false}},
                   {{"crocop", true}, {"entp", false}}, {{"crocop", false}, {"entp", true}}},
        SwitchCase{"waterC", {"cp", "ep", "entryp", "Centrep", "waterp"}, {}, {{"waterp", false}},
                   {{"cp", false}, {"ep", false}, {"entryp", false}, {"Centrep", false}},
                   {{"cp", true}, {"ep", true}, {"entryp", true}, {"Centrep", true}}},
        SwitchCase{"waterC1", {"waterp"}, {{"waterp", false}}, {}, {{"waterp", true}}, {{"waterp", false}}},
        SwitchCase{"poolguy", {"guyactive", "pooldis", "newkid3"}, {}, {{"guyactive", false}},
                   {{"guyactive", true}, {"pooldis", false}, {"newkid3", false}}, {}},
        SwitchCase{"poolguy1", {"guyactive"}, {{"guyactive", false}}, {{"guyactive", true}}, {{"guyactive", false}},
                   {}}),
    [](const ::testing::TestParamInfo<SwitchCase>& i) { return std::string(i.param.type); });

TEST_F(FlowTriggers, TwoInsideOneLeavesSwitchesOnThenOffAgainNextStep) {
    GameObject* z = zone("Zone");
    GameObject* cp = w.object("Crowd");
    GameObject* el = w.object("Entry");
    auto* c = z->addComponent<flow::centreg>();
    c->cpgone = cp;
    c->elgone = el;
    // P and Q sit half a unit to either side of the centre, both well inside the zone.
    GameObject* p = body("P", {0.5f, 0, 0});
    body("Q", {-0.5f, 0, 0});
    w.frames(3);
    ASSERT_FALSE(cp->activeSelf());
    ASSERT_FALSE(el->activeSelf());

    // Drops the events of the first frames, so the list compared below holds exactly one physics
    // step.
    log->events.clear();
    p->transform().setPosition(kAway);
    w.frame(0.02, 1);
    // Stays come before exits within the step: the exit has the last word.
    EXPECT_EQ(log->events, (std::vector<std::string>{"stay Q", "exit P"}));
    EXPECT_TRUE(cp->activeSelf());
    EXPECT_TRUE(el->activeSelf());
    // Q is still inside, so this step brings its stay without an exit to follow, and the switches
    // go off again.
    w.frame(0.02, 1);
    EXPECT_FALSE(cp->activeSelf()) << "the one still inside switches them off again";
    EXPECT_FALSE(el->activeSelf());
}

// ---- slides -------------------------------------------------------------------------------------

TEST_F(FlowTriggers, SlideSpawnsOneEffectPerStepUntilTheBodyIsGone) {
    effectTemplate("Splash");
    // Placed and turned away from the defaults, so the checks at the end show that the effects
    // take the zone's position and rotation.
    GameObject* z = zone("Slide", {1, 2, 3});
    z->transform().setRotation(pf::euler(0, 45, 0));
    z->addComponent<flow::sliding>()->explosion = "Splash";
    GameObject* b = body("Rider", {30, 2, 3});
    pf::Ref<GameObject> rider = b;
    w.frame(0.02, 1);
    ASSERT_EQ(log->stays, 0);
    b->transform().setPosition({1, 2, 3});
    // Three physics steps in one frame. The rider is asked to go in the first step that touches
    // it, but it lasts until the frame ends, so the later steps still report it.
    w.frame(0.06, 3);
    ASSERT_FALSE(log->events.empty());
    EXPECT_EQ(log->events.front(), "enter Rider");
    // Every step after the first contact reports a stay, though the body was already asked
    // to go in the first of them.
    EXPECT_GE(log->stays, 2);
    EXPECT_EQ(count("Splash(Clone)"), size_t(log->stays)) << "one effect per stay";
    EXPECT_FALSE(rider) << "removed at the end of the frame";
    size_t total = count("Splash(Clone)");
    // Three more steps with the rider gone must add no effect.
    w.frame(0.06, 3);
    EXPECT_EQ(count("Splash(Clone)"), total);
    for (GameObject* fx : named("Splash(Clone)")) {
        EXPECT_TRUE(pf::approx(fx->transform().position(), Vec3{1, 2, 3}));
        EXPECT_NEAR(pf::angle(fx->transform().rotation(), pf::euler(0, 45, 0)), 0, 1e-3);
    }
}

TEST_F(FlowTriggers, SlideEndVariants) {
    struct Case {
        const char* type;
        const char* field;  // template field, "" for none
        bool removesSelf;
    };
    // Just one side disappears in each case: sliding1 removes its own object and leaves the rider,
    // the others remove the rider. ddd has no template field and must make no effect.
    for (const Case& c : {Case{"sliding", "explosion", false}, Case{"sliding1", "explosion", true},
                          Case{"flash", "sink", false}, Case{"ddd", "", false}}) {
        SCOPED_TRACE(c.type);
        // A new world per case keeps the clones and riders of the case before out of the counts.
        wpt::TestWorld tw;
        pf::Scenes& sc = tw->scenes();
        ASSERT_TRUE(sc.registerTemplate("FX", pf::Json::parse(R"({"components": []})")));
        // The scene is written as text so the component's type and field can vary. When field is
        // the empty string, its first character is the terminator, so the entry is left out.
        std::string text = std::string(R"({"objects": [
            {"name": "End", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
                                           {"type": ")") + c.type + "\"" +
                           (*c.field ? std::string(", \"") + c.field + "\": \"FX\"" : std::string()) + R"(}]},
            {"name": "Rider", "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                                             {"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}]}]})";
        pf::LoadResult r = sc.loadSceneText(text);
        ASSERT_TRUE(r.ok) << r.error;
        pf::Ref<GameObject> end = tw->findByPath("End");
        pf::Ref<GameObject> rider = tw->findByPath("Rider");
        for (int i = 0; i < 4; ++i) tw.frame(0.02, 1);
        size_t clones = 0;
        for (GameObject* o : tw->objects()) clones += o->name == "FX(Clone)";
        EXPECT_EQ(bool(end), !c.removesSelf);
        EXPECT_EQ(bool(rider), c.removesSelf);
        if (*c.field)
            EXPECT_GE(clones, 1u);
        else
            EXPECT_EQ(clones, 0u);
    }
}

TEST_F(FlowTriggers, FreeSlideTakesOnlyTaggedBodies) {
    effectTemplate("Puff");
    GameObject* z = zone("FreeSlide");
    z->addComponent<flow::freeslid>()->explosion = "Puff";
    pf::Ref<GameObject> plain = body("Plain", {0, 0, 0});
    // All three bodies are inside from the start and differ only in their tag, so position cannot
    // explain which one goes.
    pf::Ref<GameObject> tagged = body("Tagged", {0.5f, 0, 0}, "only");
    pf::Ref<GameObject> other = body("Other", {-0.5f, 0, 0}, "Only");
    w.frames(4);
    EXPECT_TRUE(plain);
    EXPECT_TRUE(other) << "tags compare case-sensitively";
    EXPECT_FALSE(tagged);
    // One effect over four frames, unlike the slide above, which makes one for each stay.
    EXPECT_EQ(count("Puff(Clone)"), 1u) << "once, on entering";
}

// ---- fog ------------------------------------------------------------------------------------------

TEST_F(FlowTriggers, FogZoneSetsTheFogAtStartAndSwitchesItOnForTaggedBodies) {
    pf::FogSettings& fog = w->rendering().fog;
    // Switched on beforehand, so that finding it off later proves the zone's start turned it off.
    fog.enabled = true;
    GameObject* z = zone("Pool");
    z->addComponent<flow::Swimmer>();
    // The tagged body waits outside while the untagged one is inside from the beginning, so the
    // first check sees the plain body alone.
    GameObject* b = body("Diver", kAway, "fog");
    GameObject* plain = body("Plain", {0, 0, 0});
    w.frames(3);
    EXPECT_FALSE(fog.enabled) << "an untagged body does not count";
    EXPECT_EQ(fog.color, (pf::Color{0.2f, 0.4f, 0.8f, 0.5f}));
    EXPECT_FLOAT_EQ(fog.density, 0.1f);
    b->transform().setPosition({0, 0, 0});
    w.frames(3);
    EXPECT_TRUE(fog.enabled);
    // Both bodies leave, so the zone is empty when the last check finds the fog still on.
    b->transform().setPosition(kAway);
    plain->transform().setPosition(kAway);
    w.frames(3);
    EXPECT_TRUE(fog.enabled) << "nothing turns it off again";
}

}  // namespace
