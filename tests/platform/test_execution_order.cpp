// Execution rank orders every lifecycle phase; the phase lists keep creation order through
// removals; the physics catch-up cap bounds game time.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Physics.h"
#include "platform/Scenes.h"
#include "support/TestWorld.h"

namespace {

std::vector<std::string> trace;

class OrderProbe : public pf::Component {
public:
    std::string label = "?";
    void record(const char* phase) { trace.push_back(label + "." + phase); }
    void awake() override { record("awake"); }
    void onEnable() override { record("enable"); }
    void start() override { record("start"); }
    void update() override { record("update"); }
    void fixedUpdate() override { record("fixed"); }
    void lateUpdate() override { record("late"); }
    void onGUI() override { record("gui"); }
    void onDisable() override { record("disable"); }
    void onDestroy() override { record("destroy"); }
    void onApplicationQuit() override { record("quit"); }
    void onTriggerEnter(pf::Collider&) override { record("trigger"); }
    static void describe(pf::ClassBuilder<OrderProbe>& c) { c.field("label", &OrderProbe::label); }
};

class LeaderProbe : public OrderProbe {
public:
    static void describe(pf::ClassBuilder<LeaderProbe>& c) { c.executionRank(-50); }
};

// The labels that reached `phase`, in call order.
std::vector<std::string> whoRan(const std::string& phase) {
    std::vector<std::string> out;
    for (auto& t : trace)
        if (t.size() > phase.size() && t.ends_with("." + phase)) out.push_back(t.substr(0, t.size() - phase.size() - 1));
    return out;
}

// "a" and "b" are plain; "leader" has a lower rank and was added between them.
constexpr const char* kScene = R"({"objects": [
  {"name": "Pair", "position": [0, 0, 0], "components": [
    {"type": "OrderProbe", "label": "a"},
    {"type": "LeaderProbe", "label": "leader"},
    {"type": "OrderProbe", "label": "b"},
    {"type": "Rigidbody", "useGravity": false},
    {"type": "SphereCollider", "radius": 1, "isTrigger": true}]},
  {"name": "Block", "position": [0.5, 0, 0], "components": [{"type": "BoxCollider"}]}
]})";

void registerProbes();

TEST(ExecutionOrder, RankOrdersEveryPhaseThenCreationOrder) {
    registerProbes();
    trace.clear();
    wpt::TestWorld w;
    ASSERT_TRUE(w->scenes().loadSceneText(kScene, "order.json"));
    pf::GameObject* pair = w->find("Pair");
    ASSERT_NE(pair, nullptr);
    w.frame();
    pair->setActive(false);
    pair->setActive(true);
    w->quit();
    w->destroy(pair);
    w.frame();

    const std::vector<std::string> ranked{"leader", "a", "b"};
    for (const char* phase : {"awake", "enable", "start", "fixed", "trigger", "update", "late", "gui", "disable",
                              "quit", "destroy"}) {
        std::vector<std::string> ran = whoRan(phase);
        // Re-enabling runs enable again, and the last frame repeats the frame phases.
        ran.resize(std::min(ran.size(), size_t(3)));
        EXPECT_EQ(ran, ranked) << phase;
    }
}

TEST(ExecutionOrder, RankOrdersAwakeAcrossTheObjectsOfALoad) {
    registerProbes();
    trace.clear();
    wpt::TestWorld w;
    ASSERT_TRUE(w->scenes().loadSceneText(R"({"objects": [
        {"name": "First", "components": [{"type": "OrderProbe", "label": "first"}]},
        {"name": "Second", "components": [{"type": "LeaderProbe", "label": "leader"}],
         "children": [{"name": "Kid", "components": [{"type": "OrderProbe", "label": "kid"}]}]}]})",
                                          "load.json"));
    EXPECT_EQ(trace, (std::vector<std::string>{"leader.awake", "leader.enable", "first.awake", "first.enable",
                                               "kid.awake", "kid.enable"}));
}

class Counted : public pf::Component {
public:
    int id = 0;
    void update() override { trace.push_back(std::to_string(id)); }
    void lateUpdate() override { ++lates; }  // a second phase list with holes of its own
    int lates = 0;
};

class UpdateOnly : public pf::Component {
public:
    void update() override { trace.push_back("u"); }
};

void registerProbes() {
    pf::registerClass<OrderProbe>("OrderProbe");
    pf::registerClass<LeaderProbe>("LeaderProbe", "OrderProbe");
    pf::registerClass<Counted>("Counted");
    pf::registerClass<UpdateOnly>("UpdateOnly");
}

// Frame updates after removals in every position, and components that start late but were
// made early, keep creation order.
TEST(ExecutionOrder, PhaseListsKeepCreationOrderThroughRemovalsAndLateStarts) {
    registerProbes();
    trace.clear();
    wpt::TestWorld w;
    auto* early = w.object("Early")->addComponent<UpdateOnly>();
    early->setEnabled(false);
    std::vector<pf::GameObject*> objs;
    std::vector<Counted*> comps;
    for (int i = 0; i < 12; ++i) {
        objs.push_back(w.object("O" + std::to_string(i)));
        comps.push_back(objs.back()->addComponent<Counted>());
        comps.back()->id = i;
    }
    comps[4]->setEnabled(false);  // never started: it joins the list in the middle later
    w.frame();
    w->destroy(objs[0]);
    w->destroyImmediate(objs[11]);
    w->destroy(objs[6]);
    w->destroy(comps[7]);
    w.frame();
    w->destroyImmediate(objs[3]);
    // Both start in the next frame, each joining its lists in the middle.
    early->setEnabled(true);
    comps[4]->setEnabled(true);
    trace.clear();
    w.frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"u", "1", "2", "4", "5", "8", "9", "10"}));
    std::vector<std::string> names;
    for (pf::GameObject* o : w->objects()) names.push_back(o->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Early", "O1", "O2", "O4", "O5", "O7", "O8", "O9", "O10"}));
    EXPECT_EQ(w->find("O7")->components().size(), 0u);
    EXPECT_EQ(comps[4]->lates, 1);
}

// A long frame never runs more than maximumDeltaTime of game time, whatever the time scale.
TEST(ExecutionOrder, CatchUpCapBoundsScaledGameTime) {
    registerProbes();
    struct Case {
        float scale;
        double frame;
    };
    for (Case c : {Case{0.5f, 1.0}, Case{1, 1.0}, Case{3, 1.0}, Case{10, 0.1}, Case{3, 0.05}}) {
        wpt::TestWorld w;
        w->setTimeScale(c.scale);
        uint64_t before = w->physics().stats().steps;
        w->frame(c.frame);
        double ran = double(w->physics().stats().steps - before) * w->time.fixedDeltaTime;
        const double cap = w->time.maximumDeltaTime;
        double expected = std::min(std::min(c.frame, cap) * c.scale, cap);
        EXPECT_LE(w->time.deltaTime, w->time.maximumDeltaTime + 1e-12) << c.scale;
        EXPECT_NEAR(w->time.time, expected, 1e-9) << c.scale;
        EXPECT_LE(ran, w->time.maximumDeltaTime + 1e-9) << "scale " << c.scale << ", frame " << c.frame;
        EXPECT_GE(ran, expected - w->time.fixedDeltaTime - 1e-9) << "scale " << c.scale;
    }
}

}  // namespace
