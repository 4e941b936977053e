// Scene files, templates, the level registry and deferred level loads.
#include <gtest/gtest.h>

#include "platform/Collider.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/ClassInfo.h"
#include "platform/SceneFile.h"
#include "platform/Scenes.h"
#include "support/TestWorld.h"

namespace {
// Drives the scene system through a small test world and checks objects, fields, log text and the
// order of lifecycle calls. Probe components expose one field of each kind the loader handles and
// append their lifecycle calls to one shared trace, which the fixture clears before each test.
// JSON goes in as scene text, templates, registry files or level files, and the results are read
// back through paths, component lookups or saved JSON. Level loads are queued and applied at the
// end of a frame, so those tests must run a frame between asking and checking. Failure cases also
// compare object counts and the trace, to show that a rejected file changes nothing.
enum class SceneMood { Calm, Angry, Sleepy };
}  // namespace

namespace pf {
// The position in this list is the enum value, so it must follow the order of the enumerators. A
// file may give either form: "Angry" reads as value 1, and the number 2 reads as Sleepy. Saving
// writes the name, so reordering one list without the other would change what saved files mean.
template <>
inline constexpr std::array<const char*, 3> enumNames<SceneMood> = {"Calm", "Angry", "Sleepy"};
}  // namespace pf

namespace {

using pf::GameObject;
using pf::Json;
using pf::Vec3;

// Shared by the probes of all worlds in the process, so a second world's objects would log here
// too. Entries read as object name, dot, event, for example "Pool.awake". Tests clear it after
// their setup so that later comparisons see just the calls under test.
std::vector<std::string> trace;

// Carries one member for each kind of value a scene file can hold: numbers, text, vectors, enum,
// references, lists, curve and template name. The initial values are what a component keeps when
// its JSON entry leaves the key out, so changing one can alter tests that never mention that
// field.
class SceneProbe : public pf::Component {
public:
    float speed = 1;
    int count = 0;
    bool flag = false;
    std::string label;
    Vec3 offset{0, 0, 0};
    pf::Quat turn = pf::identity();
    pf::Color tint{1, 1, 1, 1};
    SceneMood mood = SceneMood::Calm;
    // A file writes this as a path such as "Pool/Ladder". It can name an object that comes later
    // in the same file, so it can be resolved only after the objects have been built.
    pf::Ref<GameObject> target;
    std::vector<pf::Ref<GameObject>> waypoints;
    std::vector<float> weights;
    pf::AnimationCurve curve;
    // Holds a template's name rather than an object, and can be passed to instantiate directly.
    // Loading a file checks the name, so a scene that sets it needs the template registered first.
    pf::TemplateRef effect;

    // The object's name is read when the hook runs. An instance must therefore have its final name
    // before it wakes, which is why the template tests can expect "Ship(Clone).awake".
    void awake() override { trace.push_back(name() + ".awake"); }
    void onEnable() override { trace.push_back(name() + ".enable"); }
    void start() override { trace.push_back(name() + ".start"); }
    void onDisable() override { trace.push_back(name() + ".disable"); }
    void onDestroy() override { trace.push_back(name() + ".destroy"); }

    // The strings are the keys used in files and in saved JSON. A key that is not described here
    // makes the load fail with "unknown field", so renaming one breaks the scene texts below and
    // the data files that use it.
    static void describe(pf::ClassBuilder<SceneProbe>& c) {
        c.field("speed", &SceneProbe::speed);
        c.field("count", &SceneProbe::count);
        c.field("flag", &SceneProbe::flag);
        c.field("label", &SceneProbe::label);
        c.field("offset", &SceneProbe::offset);
        c.field("turn", &SceneProbe::turn);
        c.field("tint", &SceneProbe::tint);
        c.field("mood", &SceneProbe::mood);
        c.field("target", &SceneProbe::target);
        c.field("waypoints", &SceneProbe::waypoints);
        c.field("weights", &SceneProbe::weights);
        c.field("curve", &SceneProbe::curve);
        c.field("effect", &SceneProbe::effect);
    }
};

// Adds a field to a registered base: files see both sets.
class SceneProbeChild : public SceneProbe {
public:
    float extra = 0;
    // Lists just the added field. The inherited ones come from naming SceneProbe as the base at
    // registration, which lets one entry set both speed 7 and extra 0.5 on the object "Deep".
    static void describe(pf::ClassBuilder<SceneProbeChild>& c) { c.field("extra", &SceneProbeChild::extra); }
};

// Tests references to a component instead of an object. The path in the file still names an
// object, and the loader then looks for a SceneProbe on it; an object that has none is reported
// with "has no component".
class SceneLink : public pf::Component {
public:
    pf::Ref<SceneProbe> probe;
    void awake() override { trace.push_back(name() + ".link.awake"); }
    static void describe(pf::ClassBuilder<SceneLink>& c) { c.field("probe", &SceneLink::probe); }
};

// Can be registered but not created, because act() has no body. A scene that names it must get an
// error that says "abstract", which differs from the one for an unknown type.
class SceneAbstract : public pf::Component {
public:
    virtual void act() = 0;
};

// WP_SOURCE_DIR is a symbol in the code here. The content root test below changes an environment
// variable with the same spelling, which does not move this folder.
std::string dataDir() { return std::string(WP_SOURCE_DIR) + "/tests/platform/data"; }

// Compares by the length of the difference, with a tolerance of 0.0001 in whatever unit the
// vectors hold: positions, scales or degrees. Angles are not wrapped, so 0 and 360 degrees count
// as far apart.
bool near(const Vec3& a, const Vec3& b) { return pf::magnitude(a - b) < 1e-4f; }

// Gives each test its own world with the probe classes registered and the content root set to the
// test data. The aliases SceneBuild, SceneTemplates, SceneLevels and SceneSave are this same class
// under other names, so a change to the setup reaches all of them.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        trace.clear();
        pf::registerClass<SceneProbe>("SceneProbe");
        // Comes after SceneProbe because it names that class as its base. The class names are the
        // strings used for "type" in the scene files.
        pf::registerClass<SceneProbeChild>("SceneProbeChild", "SceneProbe");
        pf::registerClass<SceneLink>("SceneLink");
        pf::registerClass<SceneAbstract>("SceneAbstract");
        scenes().setContentRoot(dataDir());
    }
    pf::Scenes& scenes() { return w->scenes(); }
    GameObject* path(std::string_view p) { return w->findByPath(p); }
    // Objects a test made, hidden engine ones (template prototypes, routine host) aside.
    size_t userObjects() {
        size_t n = 0;
        for (GameObject* o : w->objects()) {
            // The name of the topmost parent decides, so children inside a template prototype are
            // left out along with the prototype itself. Without this, building a prototype during
            // a failed load would look like an object left behind.
            GameObject* r = &o->transform().root()->gameObject();
            if (r->name != "_Templates" && r->name != "_RoutineHost") ++n;
        }
        return n;
    }
    bool logged(std::string_view text) { return pf::log::contains(text); }
    wpt::TestWorld w;
};

// ---- building ---------------------------------------------------------------------------

using SceneBuild = SceneTest;

// Walks one scene through the loader and checks poses, fields, references and lifecycle order
// together. Rotation is given as three Euler degrees on Pool and as a four-number quaternion on
// Ladder. Layers are given as a number and as a name, and the mood as a name and as an index.
TEST_F(SceneBuild, ObjectsPoseAndEveryFieldKindFromText) {
    // The name must exist before the load, because the text below gives the ladder's layer as
    // "Climb" and an unknown layer name is an error.
    scenes().setLayerName(9, "Climb");
    auto r = scenes().loadSceneText(R"({
      "objects": [
        {"name": "Pool", "tag": "Water", "layer": 4, "position": [1, 2, 3], "rotation": [0, 90, 0],
         "scale": [2, 2, 2],
         "components": [{"type": "SceneProbe", "speed": 2.5, "count": 3, "flag": true, "label": "pool",
                         "offset": [1, 0, -1], "turn": [0, 0, 0, 1], "tint": [0.5, 0.25, 0],
                         "mood": "Angry", "target": "Pool/Ladder", "waypoints": ["Pool", null, "/Pool/Ladder"],
                         "weights": [0.5, 1], "curve": [[0, 0], [1, 2, 0, 0]]}],
         "children": [
           {"name": "Ladder", "layer": "Climb", "active": false, "position": [0, 1, 0],
            "rotation": [0.0, 0.7071068, 0.0, 0.7071068],
            "components": [{"type": "SceneProbe", "enabled": false, "mood": 2}]}
         ]},
        {"name": "Deep", "components": [{"type": "SceneProbeChild", "speed": 7, "extra": 0.5}]}
      ]
    })");
    // An ASSERT ends the test here, so the indexing into roots below is not reached after a failed
    // load.
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.roots.size(), 2u);
    GameObject* pool = r.roots[0];
    GameObject* ladder = path("Pool/Ladder");
    ASSERT_NE(ladder, nullptr);
    EXPECT_EQ(pool->tag, "Water");
    EXPECT_EQ(pool->layer(), 4);
    EXPECT_EQ(ladder->layer(), 9);
    EXPECT_FALSE(ladder->activeSelf());
    EXPECT_TRUE(near(pool->transform().position(), {1, 2, 3}));
    EXPECT_TRUE(near(pool->transform().forward(), {1, 0, 0})) << "yaw 90 turns +Z to +X";
    EXPECT_TRUE(near(pool->transform().localScale(), {2, 2, 2}));
    // Child pose is local: one unit up in a parent scaled by 2.
    EXPECT_TRUE(near(ladder->transform().position(), {1, 4, 3}));
    // The quaternion is in x, y, z, w order. 0.7071068 is the sine and cosine of 45 degrees, half
    // the angle, so the ladder is turned by 90 degrees around Y.
    EXPECT_TRUE(near(ladder->transform().localEulerAngles(), {0, 90, 0}));

    auto* p = pool->getComponent<SceneProbe>();
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_EQ(p->count, 3);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->label, "pool");
    EXPECT_TRUE(near(p->offset, {1, 0, -1}));
    // The file gives three numbers for tint, which leaves alpha at 1.
    EXPECT_FLOAT_EQ(p->tint.a, 1.f);
    EXPECT_FLOAT_EQ(p->tint.g, 0.25f);
    EXPECT_EQ(p->mood, SceneMood::Angry);
    EXPECT_EQ(p->target.get(), ladder);
    ASSERT_EQ(p->waypoints.size(), 3u);
    EXPECT_EQ(p->waypoints[0].get(), pool);
    // A null in a list of references keeps its place as an empty entry, so the list still has
    // three items and the ladder stays at index 2.
    EXPECT_EQ(p->waypoints[1].get(), nullptr);
    // The leading slash in "/Pool/Ladder" is accepted and finds the same object as "Pool/Ladder".
    // Saving writes the form with the slash.
    EXPECT_EQ(p->waypoints[2].get(), ladder);
    EXPECT_EQ(p->weights, (std::vector<float>{0.5f, 1.f}));
    ASSERT_EQ(p->curve.length(), 2u);
    // Curve keys may have two numbers, time and value, or four with tangents. Time 1 falls exactly
    // on the second key, so the result is its value 2 whatever the tangents are.
    EXPECT_FLOAT_EQ(p->curve.evaluate(1), 2.f);

    auto* lp = ladder->getComponent<SceneProbe>();
    EXPECT_FALSE(lp->enabled());
    // The file has the number 2 here, the index of Sleepy in the name list.
    EXPECT_EQ(lp->mood, SceneMood::Sleepy);
    auto* deep = path("Deep")->getComponent<SceneProbeChild>();
    EXPECT_FLOAT_EQ(deep->speed, 7.f);
    EXPECT_FLOAT_EQ(deep->extra, 0.5f);

    // Awake and enable reach every active object once the whole file exists; the inactive
    // ladder waits for activation, starts wait for the next frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"Pool.awake", "Pool.enable", "Deep.awake", "Deep.enable"}));
    trace.clear();
    ladder->setActive(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"Ladder.awake"})) << "disabled component gets no enable";
    trace.clear();
    w.frame();
    // The ladder is active by now but its probe is disabled, so it gets no start in this frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"Pool.start", "Deep.start"}));
}

// Checks the lookup order for references. "Later/Deep" is used before it appears in the file,
// "Target" exists both in the file and in the world and must give the file's object, and "Outside"
// is found only in the world.
TEST_F(SceneBuild, ReferencesPointForwardAndPreferTheFileOverTheWorld) {
    GameObject* outside = w.object("Outside");
    GameObject* oldTarget = w.object("Target");  // same name as one in the file
    trace.clear();
    auto r = scenes().loadScene(Json::parse(R"({
      "objects": [
        {"name": "First", "components": [
            {"type": "SceneLink", "probe": "Later/Deep"},
            {"type": "SceneProbe", "target": "Target", "waypoints": ["Later/Deep", "Outside"]}]},
        {"name": "Target"},
        {"name": "Later", "children": [{"name": "Deep", "components": [{"type": "SceneProbe"}]}]}
      ]
    })"));
    ASSERT_TRUE(r.ok) << r.error;
    GameObject* first = r.roots[0];
    GameObject* deep = path("Later/Deep");
    auto* p = first->getComponent<SceneProbe>();
    // The path leads to the object Deep, and the reference ends up at the SceneProbe on it.
    EXPECT_EQ(first->getComponent<SceneLink>()->probe.get(), deep->getComponent<SceneProbe>());
    EXPECT_EQ(p->target.get(), r.roots[1]);
    EXPECT_NE(p->target.get(), oldTarget);
    EXPECT_EQ(p->waypoints[0].get(), deep);
    EXPECT_EQ(p->waypoints[1].get(), outside) << "falls back to the world";
}

// The relative path is joined to the content root set by the fixture, so this reads
// scenes/pool.json in the test data folder. The expected values come from that file and have to
// change with it.
TEST_F(SceneBuild, FromFileUnderTheContentRoot) {
    auto r = scenes().loadSceneFile("scenes/pool.json");
    ASSERT_TRUE(r.ok) << r.error;
    auto* p = path("Pool/Water")->getComponent<SceneProbe>();
    EXPECT_FLOAT_EQ(p->speed, 4.f);
    EXPECT_EQ(p->mood, SceneMood::Sleepy);
    EXPECT_EQ(p->target.get(), path("Pool/Ladder"));
    EXPECT_EQ(path("Pool/Ladder")->layer(), 9);
}

// The default root is taken from WP_CONTENT_DIR first, then from the "game" folder under
// WP_SOURCE_DIR, and is plain "game" when neither is set. The variables are removed one by one to
// step down through these choices.
TEST_F(SceneBuild, ContentRootFollowsTheEnvironment) {
    // The old values are copied into strings because getenv returns a pointer that later setenv or
    // unsetenv calls may invalidate. An empty copy stands for an unset variable, and the restore
    // below then leaves it unset.
    std::string oldContent = getenv("WP_CONTENT_DIR") ? getenv("WP_CONTENT_DIR") : "";
    std::string oldSource = getenv("WP_SOURCE_DIR") ? getenv("WP_SOURCE_DIR") : "";
    setenv("WP_CONTENT_DIR", "/tmp/content", 1);
    setenv("WP_SOURCE_DIR", "/tmp/src", 1);
    EXPECT_EQ(pf::Scenes::defaultContentRoot().string(), "/tmp/content");
    unsetenv("WP_CONTENT_DIR");
    EXPECT_EQ(pf::Scenes::defaultContentRoot().string(), "/tmp/src/game");
    unsetenv("WP_SOURCE_DIR");
    EXPECT_EQ(pf::Scenes::defaultContentRoot().string(), "game");
    if (!oldContent.empty()) setenv("WP_CONTENT_DIR", oldContent.c_str(), 1);
    if (!oldSource.empty()) setenv("WP_SOURCE_DIR", oldSource.c_str(), 1);
    // A relative path is placed under the content root, while an absolute one is kept as it is.
    EXPECT_EQ(scenes().resolvePath("levels/a.json").string(), dataDir() + "/levels/a.json");
    EXPECT_EQ(scenes().resolvePath("/abs/a.json").string(), "/abs/a.json");
}

// ---- errors -----------------------------------------------------------------------------

struct BadScene {
    // Also becomes the test's name through the lambda at the end of the case list, so it must be
    // unique and made of letters and digits.
    const char* label;
    const char* text;
    std::vector<const char*> mentions;  // every piece must appear in one logged error
};

// GoogleTest finds this by argument type and uses it to print the parameter. Without it, a failure
// would show the struct as raw bytes.
void PrintTo(const BadScene& b, std::ostream* os) { *os << b.label; }

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class SceneErrors : public SceneTest, public ::testing::WithParamInterface<BadScene> {};

// Runs once for each BadScene. A rejected file has to name the place of its error, return no
// roots, leave the object count as it was and let no component wake, neither during the load nor
// in the frame after it.
TEST_P(SceneErrors, NameWhereAndLeaveNothingBehind) {
    // Registration accepts this although "slow" is no number, because fields are checked only when
    // the template is built. The case ErrorInsideTemplate relies on that to get an error from
    // within a template, and Loop does the same for a template that contains itself.
    scenes().registerTemplate("Crate", R"({"components": [{"type": "SceneProbe", "speed": "slow"}]})",
                              "templates/Crate.json");
    scenes().registerTemplate("Good", R"({"components": [{"type": "SceneProbe"}]})");
    scenes().registerTemplate("Loop", R"({"children": [{"name": "Inner", "template": "Loop"}]})",
                              "templates/Loop.json");
    // Gives the world a live component before the bad load. The frame lets its awake, enable and
    // start pass, so that after the clear a trace entry can come only from the load or from damage
    // to this object.
    w.object("Existing")->addComponent<SceneProbe>();
    w.frame();
    trace.clear();
    size_t before = userObjects();

    const BadScene& c = GetParam();
    auto r = scenes().loadSceneText(c.text, "levels/waterpark.json");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.roots.empty());
    bool found = false;
    for (auto& e : pf::log::entries()) {
        // The pieces must stand together in one entry of level Error. Spread over several entries
        // they would not tell the reader which object and field belong together.
        bool all = e.level == pf::LogLevel::Error;
        for (const char* m : c.mentions) all = all && e.text.find(m) != std::string::npos;
        found = found || all;
    }
    EXPECT_TRUE(found) << "no single error names all of it; got:\n" << r.error;
    for (const char* m : c.mentions) EXPECT_NE(r.error.find(m), std::string::npos) << m;
    EXPECT_EQ(userObjects(), before) << "objects left behind";
    // The streamed message is evaluated only when the check fails, and then the trace has an
    // entry. On success front() is not called on the empty vector.
    EXPECT_TRUE(trace.empty()) << "lifecycle reached a half-built file: " << trace.front();
    w.frame();
    EXPECT_TRUE(trace.empty()) << trace.front();
}

// A valid object with components comes first in most cases, so that rollback is exercised.
#define GOOD_FIRST R"({"name": "Ok", "components": [{"type": "SceneProbe"}], "children": [{"name": "Kid"}]}, )"

INSTANTIATE_TEST_SUITE_P(
    SceneFiles, SceneErrors,
    ::testing::Values(
        BadScene{"WrongFieldType",
                 R"({"objects": [)" GOOD_FIRST R"({"name": "Pool", "children": [{"name": "Water",
                    "components": [{"type": "SceneProbe", "speed": "fast"}]}]}]})",
                 {R"(levels/waterpark.json: object "Pool/Water", component "SceneProbe", field "speed": expected a number, got a string)"}},
        BadScene{"UnknownComponent", R"({"objects": [)" GOOD_FIRST R"({"name": "Pool", "components": [{"type": "Nope"}]}]})",
                 {"levels/waterpark.json", "object \"Pool\"", "component \"Nope\"", "unknown component type"}},
        BadScene{"AbstractComponent", R"({"objects": [{"name": "A", "components": [{"type": "SceneAbstract"}]}]})",
                 {"object \"A\"", "component \"SceneAbstract\"", "abstract"}},
        BadScene{"UnknownField", R"({"objects": [)" GOOD_FIRST R"({"name": "P", "components": [{"type": "SceneProbe", "sped": 1}]}]})",
                 {"object \"P\"", "component \"SceneProbe\"", "field \"sped\"", "unknown field", "speed"}},
        BadScene{"BadJson", "{\n  \"objects\": [\n    {\"name\": \"A\",, }\n  ]\n}",
                 {"levels/waterpark.json: line 3, column 18"}},
        BadScene{"TruncatedJson", "{\"objects\": [", {"levels/waterpark.json: line 1, column 14"}},
        BadScene{"UnknownObjectKey", R"({"objects": [)" GOOD_FIRST R"({"name": "P", "positon": [0, 0, 0]}]})",
                 {"object \"P\"", "unknown key \"positon\""}},
        BadScene{"UnknownSceneKey", R"({"objcts": []})", {"levels/waterpark.json", "unknown key \"objcts\""}},
        BadScene{"NotAScene", R"([1, 2])", {"levels/waterpark.json", "expected a scene object"}},
        BadScene{"ObjectsNotAList", R"({"objects": {"name": "A"}})", {"key \"objects\"", "expected a list"}},
        BadScene{"MissingReference", R"({"objects": [)" GOOD_FIRST R"({"name": "P", "components": [{"type": "SceneProbe", "target": "Nowhere/Else"}]}]})",
                 {"object \"P\"", "field \"target\"", "no object \"Nowhere/Else\""}},
        BadScene{"ComponentRefWrongType", R"({"objects": [)" GOOD_FIRST R"({"name": "P", "components": [{"type": "SceneLink", "probe": "Ok/Kid"}]}]})",
                 {"object \"P\"", "component \"SceneLink\"", "field \"probe\"", "has no component"}},
        BadScene{"BadListItem", R"({"objects": [{"name": "P", "components": [{"type": "SceneProbe", "weights": [1, "x"]}]}]})",
                 {"field \"weights\"", "item 1"}},
        BadScene{"BadCurveKey", R"({"objects": [{"name": "P", "components": [{"type": "SceneProbe", "curve": [[0, 0], [1]]}]}]})",
                 {"field \"curve\"", "key 1"}},
        BadScene{"UnknownEnum", R"({"objects": [{"name": "P", "components": [{"type": "SceneProbe", "mood": "Grumpy"}]}]})",
                 {"field \"mood\"", "Grumpy"}},
        BadScene{"UnknownTemplateField", R"({"objects": [)" GOOD_FIRST R"({"name": "P", "components": [{"type": "SceneProbe", "effect": "FX_None"}]}]})",
                 {"object \"P\"", "field \"effect\"", "no template named \"FX_None\""}},
        BadScene{"UnknownTemplateObject", R"({"objects": [)" GOOD_FIRST R"({"name": "P", "template": "Nope"}]})",
                 {"object \"P\"", "no template named \"Nope\""}},
        BadScene{"ErrorInsideTemplate", R"({"objects": [)" GOOD_FIRST R"({"name": "Box", "template": "Crate"}]})",
                 {"templates/Crate.json", "object \"Crate\"", "field \"speed\"", "placed at levels/waterpark.json object \"Box\""}},
        BadScene{"TemplateContainsItself", R"({"objects": [{"name": "L", "template": "Loop"}]})",
                 {"templates/Loop.json", "template \"Loop\" contains itself"}},
        BadScene{"OverrideUnknownField", R"({"objects": [{"name": "G", "template": "Good", "components": [{"type": "SceneProbe", "bogus": 1}]}]})",
                 {"levels/waterpark.json", "object \"G\"", "field \"bogus\""}},
        BadScene{"UnknownLayerName", R"({"objects": [)" GOOD_FIRST R"({"name": "P", "layer": "Lava"}]})",
                 {"object \"P\"", "no layer named \"Lava\""}},
        BadScene{"LayerOutOfRange", R"({"objects": [{"name": "P", "layer": 40}]})", {"object \"P\"", "out of range"}},
        BadScene{"BadRotation", R"({"objects": [{"name": "P", "rotation": [0, 90]}]})",
                 {"object \"P\"", "key \"rotation\"", "Euler"}},
        BadScene{"KeepOnChild", R"({"objects": [{"name": "P", "children": [{"name": "C", "keepAcrossLoads": true}]}]})",
                 {"object \"P/C\"", "only root objects"}},
        BadScene{"NameWithSlash", R"({"objects": [{"name": "A/B"}]})", {"name without '/'"}},
        BadScene{"BadLayerMatrix", R"({"layerMatrix": [[1, 2, 3]], "objects": []})", {"layerMatrix", "item 0"}},
        BadScene{"BadEnabled", R"({"objects": [{"name": "P", "components": [{"type": "SceneProbe", "enabled": 1}]}]})",
                 {"object \"P\"", "field \"enabled\""}}),
    [](const auto& info) { return std::string(info.param.label); });

// Loading does not stop at the first bad object. Both errors are logged with their own location,
// and a closing line gives the count, here 2.
TEST_F(SceneBuild, EveryErrorOfAFileIsReported) {
    auto r = scenes().loadSceneText(R"({"objects": [
        {"name": "A", "components": [{"type": "SceneProbe", "speed": "x"}]},
        {"name": "B", "components": [{"type": "Missing"}]}]})",
                                    "two.json");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(logged("two.json: object \"A\", component \"SceneProbe\", field \"speed\""));
    EXPECT_TRUE(logged("two.json: object \"B\", component \"Missing\": unknown component type"));
    EXPECT_TRUE(logged("two.json: not loaded (2 errors)"));
}

TEST_F(SceneBuild, MissingFileIsAnErrorNotAThrow) {
    auto r = scenes().loadSceneFile("scenes/none.json");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(logged("scenes/none.json: no such file"));
}

TEST(SceneParse, LineAndColumnOfAByteOffset) {
    std::string text = "ab\ncd\n\nxyz";
    EXPECT_EQ(pf::lineColumn(text, 0), std::make_pair(size_t(1), size_t(1)));
    EXPECT_EQ(pf::lineColumn(text, 4), std::make_pair(size_t(2), size_t(2)));
    EXPECT_EQ(pf::lineColumn(text, 7), std::make_pair(size_t(4), size_t(1)));
    Json j;
    std::string err;
    // Both comment styles are accepted in the JSON text, so data files may contain them.
    EXPECT_TRUE(pf::parseJson("// comment\n{\"a\": /* inline */ 1}", "c.json", j, err));
    EXPECT_EQ(j["a"], 1);
    EXPECT_FALSE(pf::parseJson("{\"a\": 1,\n \"b\": tru}", "c.json", j, err));
    // A result of 0 from rfind with start 0 means that the message begins with this text. The next
    // check makes sure the JSON library's own exception prefix does not reach the reader.
    EXPECT_EQ(err.rfind("c.json: line 2, column ", 0), 0u) << err;
    EXPECT_EQ(err.find("json.exception"), std::string::npos) << err;
}

// ---- templates --------------------------------------------------------------------------

using SceneTemplates = SceneTest;

// The target path starts with the template's own root name. Instances are called "Ship(Clone)" or
// get a name from the scene file, so this path must be resolved inside the instance and not by the
// name the object ends up with.
constexpr const char* kShip = R"({
  "name": "Ship",
  "position": [0, 0, 5],
  "components": [{"type": "SceneProbe", "label": "hull", "target": "Ship/Muzzle", "speed": 3}],
  "children": [{"name": "Muzzle", "position": [0, 0, 2]}]
})";

TEST_F(SceneTemplates, CloneIsNamedPlacedAndWiredToItsOwnChildren) {
    ASSERT_TRUE(scenes().registerTemplate("Ship", kShip));
    GameObject* base = w.object("Base");
    base->transform().setPosition({10, 0, 0});
    // The parent is moved and turned so that world and local pose give different results. Read as
    // local, (-4, 0, 0) would land at (10, 0, 4), and the clone would face +X instead of +Z.
    base->transform().setEulerAngles({0, 90, 0});
    trace.clear();

    GameObject* a = scenes().instantiate("Ship", {1, 2, 3}, pf::euler(0, 180, 0));
    GameObject* b = scenes().instantiate(pf::TemplateRef("Ship"), {-4, 0, 0}, pf::identity(), base);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->name, "Ship(Clone)");
    EXPECT_EQ(b->name, "Ship(Clone)");
    EXPECT_TRUE(near(a->transform().position(), {1, 2, 3}));
    EXPECT_TRUE(near(a->transform().forward(), {0, 0, -1}));
    EXPECT_EQ(b->transform().parent(), &base->transform());
    EXPECT_TRUE(near(b->transform().position(), {-4, 0, 0})) << "pose is world space under a parent";
    EXPECT_TRUE(near(b->transform().forward(), {0, 0, 1}));
    // Each clone's reference points at its own muzzle.
    EXPECT_EQ(a->getComponent<SceneProbe>()->target.get(), &a->transform().find("Muzzle")->gameObject());
    EXPECT_EQ(b->getComponent<SceneProbe>()->target.get(), &b->transform().find("Muzzle")->gameObject());
    // The muzzle sits 2 units ahead of the ship. Turned by 180 degrees that is -2 on Z, so z goes
    // from 3 to 1.
    EXPECT_TRUE(near(a->transform().find("Muzzle")->position(), {1, 2, 1}));
    // Awake and enable at once, start on the next frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"Ship(Clone).awake", "Ship(Clone).enable", "Ship(Clone).awake",
                                               "Ship(Clone).enable"}));
    trace.clear();
    w.frame();
    // Counts instead of comparing the whole trace, since both clones have the same name and log
    // the same text.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Ship(Clone).start"), 2);

    // Without a pose the template's own pose is kept.
    GameObject* c = scenes().instantiate("Ship");
    EXPECT_TRUE(near(c->transform().position(), {0, 0, 5}));
}

// Separates the two moments of failure. Text that is not a JSON object is refused at registration
// and leaves no template, while a bad field is found only at instantiation, which returns null and
// removes what it had begun to build.
TEST_F(SceneTemplates, UnknownOrBrokenTemplateGivesNoneAndALogLine) {
    size_t before = userObjects();
    EXPECT_EQ(scenes().instantiate("FX_Missing"), nullptr);
    EXPECT_TRUE(logged("no template of that name"));
    ASSERT_TRUE(scenes().registerTemplate("Bad", R"({"components": [{"type": "SceneProbe", "count": 1.5}]})",
                                          "templates/Bad.json"));
    EXPECT_EQ(scenes().instantiate("Bad", {0, 0, 0}, pf::identity()), nullptr);
    EXPECT_TRUE(logged(R"(templates/Bad.json: object "Bad", component "SceneProbe", field "count": expected an integer)"));
    EXPECT_EQ(userObjects(), before);
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(scenes().registerTemplate("NotObject", "[1]"));
    EXPECT_FALSE(scenes().registerTemplate("BadText", "{oops"));
    // No source name was passed, so the message uses "<memory>". The error is at column 2, the "o"
    // right after the brace.
    EXPECT_TRUE(logged("<memory>: line 1, column 2"));
    EXPECT_FALSE(scenes().hasTemplate("BadText"));
}

// A placed template can be changed by the scene file. A component entry of a type the template has
// edits that component, and one of a new type is added; children are matched by name in the same
// way. Ship's probe thus gets speed 9 and keeps the label "hull", and Muzzle moves from z 2 to z
// 4.
TEST_F(SceneTemplates, PlacedInAFileWithOverrides) {
    ASSERT_TRUE(scenes().registerTemplate("Ship", kShip));
    auto r = scenes().loadSceneText(R"({"objects": [
      {"name": "Fleet", "children": [
        {"name": "Flagship", "template": "Ship", "position": [1, 0, 0],
         "components": [{"type": "SceneProbe", "speed": 9}, {"type": "SceneLink", "probe": "Fleet/Flagship"}],
         "children": [{"name": "Muzzle", "tag": "Gun", "position": [0, 0, 4]}, {"name": "Flag"}]},
        {"template": "Ship"}
      ]},
      {"name": "Watcher", "components": [{"type": "SceneProbe", "target": "Fleet/Flagship/Muzzle"}]}
    ]})");
    ASSERT_TRUE(r.ok) << r.error;
    GameObject* flag = path("Fleet/Flagship");
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(near(flag->transform().localPosition(), {1, 0, 0}));
    auto probes = flag->getComponents<SceneProbe>();
    ASSERT_EQ(probes.size(), 1u) << "an entry of a type the template has changes that component";
    EXPECT_FLOAT_EQ(probes[0]->speed, 9.f);
    EXPECT_EQ(probes[0]->label, "hull") << "fields not overridden keep the template's values";
    EXPECT_EQ(flag->getComponent<SceneLink>()->probe.get(), probes[0]);
    GameObject* muzzle = path("Fleet/Flagship/Muzzle");
    EXPECT_EQ(flag->transform().childCount(), 2u) << "Muzzle merged, Flag added";
    EXPECT_EQ(muzzle->tag, "Gun");
    EXPECT_TRUE(near(muzzle->transform().localPosition(), {0, 0, 4}));
    EXPECT_EQ(probes[0]->target.get(), muzzle) << "the template's own reference resolves in the instance";
    // Objects that come from a template can be reached by path from elsewhere in the same scene,
    // under the name the scene gave the instance.
    EXPECT_EQ(path("Watcher")->getComponent<SceneProbe>()->target.get(), muzzle);
    GameObject* plain = path("Fleet/Ship");
    ASSERT_NE(plain, nullptr) << "an instance without a name takes the template's name";
    EXPECT_TRUE(near(plain->transform().localPosition(), {0, 0, 5}));
}

// The prototype is a real object that is kept inactive, which is why no lifecycle call reaches it.
// Code may read its component values without creating an instance.
TEST_F(SceneTemplates, PrototypeIsReadableAndNeverWakes) {
    ASSERT_TRUE(scenes().registerTemplate("Ship", kShip));
    GameObject* proto = scenes().templatePrototype("Ship");
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(scenes().templatePrototype("Ship"), proto) << "built once";
    EXPECT_FALSE(proto->activeInHierarchy());
    EXPECT_EQ(proto->getComponent<SceneProbe>()->label, "hull");
    EXPECT_EQ(w->find("Ship"), nullptr) << "hidden from searches";
    EXPECT_EQ(w->findByPath("Ship"), nullptr);
    w.frame();
    EXPECT_TRUE(trace.empty());
    // It survives level loads, and a clone made afterwards does not reference it.
    scenes().addLevelJson("empty", R"({"objects": []})");
    scenes().loadLevel("empty");
    w.frame();
    EXPECT_EQ(scenes().templatePrototype("Ship"), proto);
    GameObject* c = scenes().instantiate("Ship");
    // The target's parent must be the clone itself. If the copy had kept the prototype's
    // reference, the parent here would be the prototype.
    EXPECT_EQ(c->getComponent<SceneProbe>()->target.get()->transform().parent(), &c->transform());
    EXPECT_EQ(scenes().templatePrototype("Missing"), nullptr);
}

// The file name without its extension becomes the template name, and the return value is the
// number registered. A missing folder gives 0 and a log line, not an exception. The expected names
// come from the files in the data folder, so adding a template there changes this test.
TEST_F(SceneTemplates, FolderRegistersEveryJsonFileByStem) {
    EXPECT_EQ(scenes().registerTemplateFolder("templates"), 2);
    EXPECT_EQ(scenes().templateNames(), (std::vector<std::string>{"Crate", "FX_Dust"}));
    GameObject* dust = scenes().instantiate("FX_Dust");
    ASSERT_NE(dust, nullptr);
    EXPECT_EQ(dust->name, "FX_Dust(Clone)");
    EXPECT_EQ(dust->getComponent<SceneProbe>()->target.get(), &dust->transform().find("Sparks")->gameObject())
        << "the template's root is \"Dust\" inside its own file";
    EXPECT_EQ(dust->getComponent<SceneProbe>()->waypoints.at(0).get(), &dust->transform().find("Sparks")->gameObject())
        << "and answers to the template's name too";
    GameObject* crate = scenes().instantiate("Crate");
    EXPECT_EQ(crate->getComponent<SceneProbe>()->effect, pf::TemplateRef("FX_Dust"));
    // The reference stored in the crate's field can be used to spawn the effect without a lookup
    // by hand.
    EXPECT_NE(scenes().instantiate(crate->getComponent<SceneProbe>()->effect), nullptr);
    EXPECT_EQ(scenes().registerTemplateFolder("no/such/folder"), 0);
    EXPECT_TRUE(logged("Template folder no/such/folder not found"));
}

// Instantiating a live object copies its children and components. References to something inside
// the copied tree are turned to the matching copy, and those to other objects are kept, so the
// list {outside, hero} becomes {outside, copy}.
TEST_F(SceneTemplates, CopyOfALiveObjectRemapsInnerReferences) {
    GameObject* level = w.object("Level");
    GameObject* outside = w.object("Outside");
    GameObject* hero = w.object("Hero", level);
    GameObject* cam = w.object("Camera", hero);
    auto* p = hero->addComponent<SceneProbe>();
    p->target = cam;
    p->waypoints = {outside, hero};
    p->speed = 6;
    hero->addComponent<SceneLink>()->probe = p;
    hero->transform().setPosition({2, 0, 0});
    trace.clear();

    GameObject* copy = scenes().instantiate(hero);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Hero(Clone)");
    // The original sits under Level, but its copy is made without a parent and keeps the world
    // position.
    EXPECT_EQ(copy->transform().parent(), nullptr);
    EXPECT_TRUE(near(copy->transform().position(), {2, 0, 0}));
    auto* cp = copy->getComponent<SceneProbe>();
    EXPECT_FLOAT_EQ(cp->speed, 6.f);
    EXPECT_EQ(cp->target.get(), &copy->transform().find("Camera")->gameObject());
    EXPECT_EQ(cp->waypoints[0].get(), outside) << "outside references stay";
    EXPECT_EQ(cp->waypoints[1].get(), copy);
    EXPECT_EQ(copy->getComponent<SceneLink>()->probe.get(), cp);
    EXPECT_EQ(p->target.get(), cam) << "the original is untouched";
}

// Everything a file can set on an object, a component and a child, with references inward.
constexpr const char* kRig = R"({
  "name": "Rig", "tag": "Player", "layer": 8, "position": [1, 2, 3], "rotation": [10, 20, 30], "scale": [1, 2, 1],
  "components": [
    {"type": "SceneProbe", "enabled": false, "speed": 0.5, "count": -4, "flag": true, "label": "rig",
     "offset": [0.3, -2, 5], "turn": [0, 45, 0], "tint": [0.1, 0.2, 0.3, 0.4], "mood": "Sleepy",
     "target": "Rig/Arm", "waypoints": ["Rig/Arm", null, "Rig"], "weights": [1, 2, 3],
     "curve": [[0, 0, 0, 1], [2, 1, 0.5, 0]], "effect": "Rig"},
    {"type": "SphereCollider", "radius": 0.25, "isTrigger": true,
     "material": {"name": "rubber", "dynamicFriction": 0.3, "bounciness": 0.8}}],
  "children": [
    {"name": "Arm", "active": false, "components": [{"type": "SceneLink", "probe": "Rig"}],
     "children": [{"name": "Hand", "position": [0, 1, 0]}]}]
})";

// Compares a clone with an instance built by loading a scene, using their saved JSON as the
// measure. A field that one path handles and the other drops shows up as a difference, provided it
// is part of what saving writes.
TEST_F(SceneTemplates, ACloneEqualsAFreshBuildOfTheFile) {
    ASSERT_TRUE(scenes().registerTemplate("Rig", kRig, "templates/Rig.json"));
    GameObject* clone = scenes().instantiate("Rig");
    GameObject* again = scenes().instantiate("Rig");
    // Named like the clone, so that saved references read the same.
    auto built = scenes().loadSceneText(R"json({"objects": [{"template": "Rig", "name": "Rig(Clone)"}]})json", "built.json");
    ASSERT_NE(clone, nullptr);
    ASSERT_TRUE(built.ok) << built.error;
    Json cloned = pf::saveObject(*clone);
    EXPECT_EQ(cloned, pf::saveObject(*built.roots.at(0)));
    w->destroyImmediate(clone);
    // The first clone has been destroyed by now. The second must still save the same, so clones
    // may not hold on to objects of one another.
    EXPECT_EQ(pf::saveObject(*again), cloned);
    clone = scenes().instantiate("Rig");
    // References point into each clone, and mutable values are not shared between clones.
    auto* probe = clone->getComponent<SceneProbe>();
    GameObject* arm = &clone->transform().find("Arm")->gameObject();
    EXPECT_EQ(probe->target.get(), arm);
    EXPECT_EQ(probe->waypoints.at(2).get(), clone);
    EXPECT_EQ(arm->getComponent<SceneLink>()->probe.get(), probe);
    auto* mine = clone->getComponent<pf::SphereCollider>();
    auto* theirs = again->getComponent<pf::SphereCollider>();
    ASSERT_TRUE(mine->material && theirs->material);
    // The materials are compared as pointers: each collider needs its own. With a shared one,
    // setting bounciness to 0 on this clone would change the other from 0.8 as well.
    EXPECT_NE(mine->material, theirs->material);
    mine->material->bounciness = 0;
    EXPECT_FLOAT_EQ(theirs->material->bounciness, 0.8f);
    EXPECT_FALSE(arm->activeSelf());
    EXPECT_FALSE(probe->enabled());
}

// "Beacon" is not part of the template, so it is searched in the world at each instantiation. A
// result remembered from the first instance would leave the second one pointing at the destroyed
// beacon.
TEST_F(SceneTemplates, AReferenceOutOfTheTemplateIsLookedUpForEveryInstance) {
    ASSERT_TRUE(scenes().registerTemplate(
        "Seeker", R"({"components": [{"type": "SceneProbe", "target": "Beacon", "label": "seek"}]})"));
    GameObject* first = w.object("Beacon");
    GameObject* a = scenes().instantiate("Seeker");
    w->destroyImmediate(first);
    GameObject* second = w.object("Beacon");
    GameObject* b = scenes().instantiate("Seeker");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getComponent<SceneProbe>()->target.get(), second);
    EXPECT_EQ(b->getComponent<SceneProbe>()->label, "seek");
    // A reference to a destroyed object reads as null and does not move on to the new object with
    // the same name.
    EXPECT_EQ(a->getComponent<SceneProbe>()->target.get(), nullptr) << "the first beacon is gone";
    w->destroyImmediate(second);
    EXPECT_EQ(scenes().instantiate("Seeker"), nullptr) << "no beacon: the file's error, as without templates";
    EXPECT_TRUE(logged("no object \"Beacon\""));
}

// Outer is instantiated once before Inner is replaced, so anything prepared for it from the old
// Inner must be renewed. Instances that already exist keep speed 1, and new ones get 7. With Inner
// removed, Outer can no longer be built.
TEST_F(SceneTemplates, ReplacingATemplateReachesTheTemplatesThatContainIt) {
    ASSERT_TRUE(scenes().registerTemplate("Inner", R"({"components": [{"type": "SceneProbe", "speed": 1}]})"));
    ASSERT_TRUE(scenes().registerTemplate("Outer", R"({"children": [{"template": "Inner"}]})"));
    GameObject* before = scenes().instantiate("Outer");
    ASSERT_TRUE(scenes().registerTemplate("Inner", R"({"components": [{"type": "SceneProbe", "speed": 7}]})"));
    GameObject* after = scenes().instantiate("Outer");
    ASSERT_NE(after, nullptr);
    EXPECT_FLOAT_EQ(before->getComponentInChildren<SceneProbe>()->speed, 1.f);
    EXPECT_FLOAT_EQ(after->getComponentInChildren<SceneProbe>()->speed, 7.f);
    scenes().unregisterTemplate("Inner");
    EXPECT_EQ(scenes().instantiate("Outer"), nullptr);
    EXPECT_TRUE(logged("no template named \"Inner\""));
}

// ---- levels -----------------------------------------------------------------------------

using SceneLevels = SceneTest;

// An index outside the list gives an empty name, and an unknown name gives -1. Neither is treated
// as an error by these lookups. The numbers follow the order of entries in the registry file of
// the test data.
TEST_F(SceneLevels, RegistryFileGivesNamesIndicesAndLayerNames) {
    ASSERT_TRUE(scenes().loadRegistry());
    EXPECT_EQ(scenes().levelCount(), 4);
    EXPECT_EQ(scenes().levelIndex("park"), 1);
    EXPECT_EQ(scenes().levelName(0), "menu");
    EXPECT_EQ(scenes().levelName(9), "");
    EXPECT_EQ(scenes().levelIndex("nowhere"), -1);
    EXPECT_EQ(scenes().layerIndex("Climb"), 9);
    EXPECT_EQ(scenes().layerName(4), "Water");
}

// There is no loadRegistry call here: the lookup itself has to read the file.
TEST_F(SceneLevels, RegistryIsReadOnFirstUse) {
    EXPECT_EQ(scenes().levelIndex("park"), 1);
}

TEST_F(SceneLevels, LoadAppliesAtTheEndOfTheFrameAndKeepsMarkedObjects) {
    scenes().registerTemplateFolder("templates");
    GameObject* keeper = w.object("Keeper");
    keeper->addComponent<SceneProbe>();
    keeper->dontDestroyOnLoad();
    GameObject* keptChild = w.object("KeptChild", keeper);
    w.object("Old")->addComponent<SceneProbe>();
    // Lets the starts run before the trace is cleared and adds up ten steps of 0.02 seconds, so
    // there is a non-zero level time that the load can reset.
    w.frames(10);
    EXPECT_NEAR(w->time.timeSinceLevelLoad, 0.2, 1e-9);
    trace.clear();

    // Asks for the level from inside a frame, where a load applied at once would destroy objects
    // during their own update.
    class Asker : public pf::Component {
    public:
        void update() override {
            // Asks once. Without the flag, further updates would queue the level again. The two
            // values below are taken right after the request, in the same update.
            if (!asked) world().scenes().loadLevel("park");
            asked = true;
            sawLoading = world().scenes().isLoadingLevel();
            sawOld = world().find("Old") != nullptr;
        }
        bool asked = false, sawLoading = false, sawOld = false;
    };
    auto* asker = w.object("AskerHost")->addComponent<Asker>();
    // The host must outlive the level change, because the asker's fields are read after the frame
    // that applies it.
    asker->gameObject().dontDestroyOnLoad();
    w.frame();
    EXPECT_TRUE(asker->sawLoading);
    EXPECT_TRUE(asker->sawOld) << "nothing changes before the end of the frame";
    EXPECT_FALSE(scenes().isLoadingLevel());
    EXPECT_EQ(w->find("Old"), nullptr);
    EXPECT_EQ(w->find("Keeper"), keeper);
    EXPECT_EQ(w->find("KeptChild"), keptChild);
    EXPECT_EQ(scenes().loadedLevelName(), "park");
    EXPECT_EQ(scenes().loadedLevelIndex(), 1);
    EXPECT_EQ(scenes().levelSettings()["fog"], 0.25);
    ASSERT_NE(path("Pool/Water"), nullptr);
    EXPECT_EQ(path("Pool")->layer(), 4);
    EXPECT_EQ(path("Pool/Water")->getComponent<SceneProbe>()->target.get(), path("Crate"));
    // The old level is torn down before the new one wakes.
    auto at = [&](const std::string& s) { return std::find(trace.begin(), trace.end(), s) - trace.begin(); };
    ASSERT_LT(at("Old.destroy"), long(trace.size()));
    EXPECT_LT(at("Old.destroy"), at("Water.awake"));
    EXPECT_LT(at("Water.awake"), long(trace.size()));
    EXPECT_EQ(at("Keeper.destroy"), long(trace.size()));
    trace.clear();
    w.frame();
    EXPECT_NEAR(w->time.timeSinceLevelLoad, 0.02, 1e-9) << "time since level load restarts";
    EXPECT_NE(std::find(trace.begin(), trace.end(), "Water.start"), trace.end());
}

// The handle follows one request: not done when it is returned, done once the frame that applies
// the level has ended. It also gives the level's name in the meantime.
TEST_F(SceneLevels, AsyncHandleIsDoneOnceApplied) {
    scenes().registerTemplateFolder("templates");
    pf::LevelLoad op = scenes().loadLevelAsync(0);
    ASSERT_TRUE(op);
    EXPECT_FALSE(op.isDone());
    EXPECT_EQ(op.levelName(), "menu");
    EXPECT_TRUE(scenes().isLoadingLevel());
    EXPECT_EQ(path("Menu"), nullptr);
    w.frame();
    EXPECT_TRUE(op.isDone());
    EXPECT_FALSE(op.failed());
    EXPECT_FLOAT_EQ(op.progress(), 1.f);
    EXPECT_NE(path("Menu"), nullptr);
    EXPECT_EQ(scenes().loadedLevelName(), "menu");

    // Additive keeps what is there.
    pf::LevelLoad add = scenes().loadLevelAdditive("park");
    w.frame();
    EXPECT_TRUE(add.isDone());
    EXPECT_NE(path("Menu"), nullptr);
    EXPECT_NE(path("Pool"), nullptr);
    // An additive load brings in objects but does not become the current level, so the name stays
    // "menu".
    EXPECT_EQ(scenes().loadedLevelName(), "menu");
}

// An unknown level is refused at once, so the handle is already done and failed without a frame
// having run, and nothing is queued. The string is looked up as a registered name, so one that
// looks like a path fails in the same way as "atlantis".
TEST_F(SceneLevels, UnknownNamesAndIndicesAreLoggedAndIgnored) {
    GameObject* stay = w.object("Stay");
    scenes().loadLevel("atlantis");
    scenes().loadLevel(17);
    pf::LevelLoad op = scenes().loadLevelAsync("../../etc/passwd");
    EXPECT_TRUE(op.isDone());
    EXPECT_TRUE(op.failed());
    EXPECT_FALSE(scenes().isLoadingLevel());
    EXPECT_TRUE(logged("Level \"atlantis\" couldn't be loaded because it is not in the level registry"));
    EXPECT_TRUE(logged("Level index 17"));
    w.frame();
    EXPECT_EQ(w->find("Stay"), stay);
    // -1 means that no level has been loaded so far.
    EXPECT_EQ(scenes().loadedLevelIndex(), -1);
}

// These names are in the registry, so the request is accepted and fails only when it is applied.
// The new file must be built before the old level is torn down, or Stay would already be gone when
// the error turns up.
TEST_F(SceneLevels, BrokenOrMissingLevelKeepsTheCurrentOne) {
    GameObject* stay = w.object("Stay");
    stay->addComponent<SceneProbe>();
    trace.clear();
    size_t before = userObjects();
    for (const char* level : {"broken", "missing"}) {
        pf::LevelLoad op = scenes().loadLevelAsync(level);
        w.frame();
        EXPECT_TRUE(op.isDone()) << level;
        EXPECT_TRUE(op.failed()) << level;
        EXPECT_EQ(w->find("Stay"), stay) << level;
        EXPECT_EQ(userObjects(), before) << level;
    }
    EXPECT_TRUE(logged(R"(levels/broken.json: object "Pool/Water", component "SceneProbe", field "speed": expected a number, got a string)"));
    EXPECT_TRUE(logged("levels/missing.json: no such file"));
    EXPECT_TRUE(logged("Level \"broken\" not loaded"));
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Stay.destroy"), 0);
    // The object with the bad field must not wake either, not even briefly before it is removed.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Water.awake"), 0);
    EXPECT_EQ(scenes().loadedLevelIndex(), -1);
}

TEST_F(SceneLevels, LayerMatrixReachesTheHookBeforeAnyoneWakes) {
    scenes().registerTemplateFolder("templates");
    std::vector<std::pair<int, int>> got;
    // Starts at a value the hook cannot produce here, so the check for 0 also fails if the hook is
    // not called at all.
    size_t traceAtHook = 99;
    // Counts the awakes logged so far when the matrix arrives. It must be zero, since collisions
    // should already follow the new layer rules when the first component wakes.
    scenes().onLayerMatrix = [&](const std::vector<std::pair<int, int>>& m) {
        got = m;
        traceAtHook = std::count_if(trace.begin(), trace.end(), [](auto& s) { return s.find(".awake") != s.npos; });
    };
    std::vector<std::string> loaded;
    // The hook gets the level's name and index, joined here into one string, so "park" at index 1
    // gives "park1".
    scenes().levelLoadedHooks.push_back([&](const std::string& n, int i) { loaded.push_back(n + std::to_string(i)); });
    scenes().loadLevel("park");
    w.frame();
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{8, 9}, {4, 0}}));
    EXPECT_EQ(traceAtHook, 0u);
    EXPECT_EQ(scenes().layerMatrix(), got);
    EXPECT_EQ(loaded, (std::vector<std::string>{"park1"}));
}

TEST_F(SceneLevels, RegistryRejectsPathsOutsideTheContentAndBadEntries) {
    // The process id keeps test processes that run at the same time from sharing a folder.
    auto dir = std::filesystem::temp_directory_path() / ("wp-scenes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "levels");
    auto write = [&](const char* text) {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before loadRegistry reads it. Opening it again replaces the former content.
        std::ofstream(dir / "levels/levels.json") << text;
    };
    scenes().setContentRoot(dir);
    write(R"([{"name": "ok", "file": "levels/ok.json"}])");
    // The file levels/ok.json is not written by this test, so reading the registry must not depend
    // on the level files being there. A missing one shows up when the level is loaded.
    ASSERT_TRUE(scenes().loadRegistry());
    EXPECT_EQ(scenes().levelCount(), 1);
    // The bad texts are, in order: a path that climbs out of the folder, an absolute path, two
    // levels with one name, an empty name, an unknown key, and JSON that ends too early. A failed
    // read must not alter the list, so the count stays at 1 from the good registry.
    for (const char* bad : {R"([{"name": "x", "file": "../outside.json"}])", R"([{"name": "x", "file": "/etc/passwd"}])",
                            R"([{"name": "x", "file": "a.json"}, {"name": "x", "file": "b.json"}])",
                            R"([{"name": "", "file": "a.json"}])", R"({"levels": [], "extra": 1})", R"([{"name": "x")"}) {
        write(bad);
        EXPECT_FALSE(scenes().loadRegistry()) << bad;
        EXPECT_EQ(scenes().levelCount(), 1) << "a bad registry leaves the old one: " << bad;
    }
    EXPECT_TRUE(logged("level 0: key \"file\": expected a path inside the content folder"));
    EXPECT_TRUE(logged("another level is already named \"x\""));
    std::filesystem::remove_all(dir);
}

// Level "a" asks for level "b" while it is waking, which is in the middle of its own load. The
// request must stay queued: after the first frame "a" is complete and a load is pending, and the
// second frame brings "b". Running it at once would tear down a level that is still being set up.
TEST_F(SceneLevels, LoadsAskedDuringALoadWaitForTheNextFrame) {
    class Chain : public pf::Component {
    public:
        void awake() override { world().scenes().loadLevel("b"); }
    };
    pf::registerClass<Chain>("SceneChain");
    scenes().addLevelJson("a", R"({"objects": [{"name": "A", "components": [{"type": "SceneChain"}]}]})");
    scenes().addLevelJson("b", R"({"objects": [{"name": "B"}]})");
    scenes().loadLevel("a");
    w.frame();
    EXPECT_EQ(scenes().loadedLevelName(), "a");
    EXPECT_TRUE(scenes().isLoadingLevel());
    w.frame();
    EXPECT_EQ(scenes().loadedLevelName(), "b");
    EXPECT_EQ(path("A"), nullptr);
    EXPECT_NE(path("B"), nullptr);
}

// ---- saving -----------------------------------------------------------------------------

using SceneSave = SceneTest;

// Sets the fields in code, saves, loads the result into another world and saves again. Equal JSON
// on both sides shows that nothing was lost, and the direct checks after it guard against a value
// that is missing from both.
TEST_F(SceneSave, RoundTripKeepsEveryField) {
    // The effect field names this template, and loading fails on an unknown template name. For
    // that reason the other world needs it registered as well.
    scenes().registerTemplate("FX", R"({})");
    GameObject* root = w.object("Rig");
    root->tag = "Player";
    root->setLayer(8);
    root->transform().setPosition({1, 2, 3});
    root->transform().setEulerAngles({10, 20, 30});
    root->transform().setLocalScale({1, 2, 1});
    GameObject* arm = w.object("Arm", root);
    arm->setActive(false);
    auto* p = root->addComponent<SceneProbe>();
    p->speed = 0.1f;
    p->count = -4;
    p->flag = true;
    // The quotes in the label test that text is escaped when written and read.
    p->label = "rig \"quoted\"";
    p->offset = {0.3f, -2, 5};
    p->turn = pf::euler(0, 45, 0);
    p->tint = {0.1f, 0.2f, 0.3f, 0.4f};
    p->mood = SceneMood::Sleepy;
    p->target = arm;
    p->waypoints = {arm, nullptr, root};
    p->weights = {1, 2, 3};
    p->curve = pf::AnimationCurve({{0, 0, 0, 1}, {2, 1, 0.5f, 0}});
    p->effect = "FX";
    p->setEnabled(false);
    arm->addComponent<SceneLink>()->probe = p;

    Json saved = scenes().save(root);
    EXPECT_EQ(saved["name"], "Rig");
    EXPECT_EQ(saved["components"][0]["type"], "SceneProbe");
    EXPECT_EQ(saved["components"][0]["mood"], "Sleepy");
    // References are saved as paths from the root, beginning with a slash.
    EXPECT_EQ(saved["components"][0]["target"], "/Rig/Arm");

    // A separate world makes sure that references are resolved to the loaded objects. In the first
    // world, a failed lookup in the file could fall back to the originals with the same names. The
    // classes need no second registration, since registerClass is not tied to a world.
    wpt::TestWorld other;
    other->scenes().registerTemplate("FX", R"({})");
    auto r = other->scenes().loadScene(Json{{"objects", Json::array({saved})}}, "saved");
    ASSERT_TRUE(r.ok) << r.error;
    GameObject* copy = r.roots[0];
    EXPECT_EQ(other->scenes().save(copy), saved) << "save -> load -> save is stable";
    auto* q = copy->getComponent<SceneProbe>();
    // Compares fields by their written JSON, which works for each field type alike. References
    // match across the two worlds because they are written as paths, and both roots are named
    // "Rig".
    for (const pf::FieldInfo* f : q->classInfo().allFields()) EXPECT_EQ(pf::writeField(*f, *q), pf::writeField(*f, *p)) << f->name;
    EXPECT_FALSE(q->enabled());
    EXPECT_EQ(copy->tag, "Player");
    EXPECT_EQ(copy->layer(), 8);
    EXPECT_TRUE(near(copy->transform().eulerAngles(), {10, 20, 30}));
    EXPECT_TRUE(near(copy->transform().localScale(), {1, 2, 1}));
    GameObject* copyArm = &copy->transform().find("Arm")->gameObject();
    EXPECT_FALSE(copyArm->activeSelf());
    EXPECT_EQ(q->target.get(), copyArm);
    EXPECT_EQ(copyArm->getComponent<SceneLink>()->probe.get(), q);

    Json all = scenes().saveWorld();
    // The list holds root objects with their children nested inside, so Rig and Arm give one
    // entry.
    ASSERT_EQ(all["objects"].size(), 1u);
    EXPECT_EQ(all["objects"][0]["name"], "Rig");
}

}  // namespace
