// Lifecycle order, execution rank, messages, destroy and handles, routines and invokes.
#include <gtest/gtest.h>

#include "platform/ClassInfo.h"
#include "platform/Collider.h"
#include "platform/JsonValue.h"
#include "platform/Rigidbody.h"
#include "support/TestWorld.h"

namespace {

// One list shared by all probes, so the order between components and objects can be compared as
// well as the order within one.
std::vector<std::string> trace;

class Probe : public pf::Component {
public:
    // Prefixes the trace entries. addComponent runs awake and onEnable before it returns, so a
    // label assigned to its result appears only from start onwards, and those first two entries
    // read "p." on an active object.
    std::string label = "p";
    int hits = 0;
    float lastFloat = 0;
    void awake() override { trace.push_back(label + ".awake"); }
    void onEnable() override { trace.push_back(label + ".enable"); }
    void start() override { trace.push_back(label + ".start"); }
    void update() override { trace.push_back(label + ".update"); }
    void fixedUpdate() override { trace.push_back(label + ".fixed"); }
    void lateUpdate() override { trace.push_back(label + ".late"); }
    void onDisable() override { trace.push_back(label + ".disable"); }
    void onDestroy() override { trace.push_back(label + ".destroy"); }
    void Hit() { ++hits; }
    void Take(float f) { lastFloat = f; }
    static void describe(pf::ClassBuilder<Probe>& c) {
        // Registering these members is what lets the tests find the field and call the two methods
        // by name.
        c.field("label", &Probe::label);
        c.message("Hit", &Probe::Hit);
        c.message("Take", &Probe::Take);
    }
};
class Early : public pf::Component {
public:
    void update() override { trace.push_back("early.update"); }
    // A lower rank runs earlier within a phase, so -100 comes before classes that set no rank.
    static void describe(pf::ClassBuilder<Early>& c) { c.executionRank(-100); }
};
void registerProbes() {
    pf::registerClass<Probe>("Probe");
    pf::registerClass<Early>("Early");
}

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The trace is global and would otherwise carry entries over from the previous test.
        trace.clear();
        registerProbes();
    }
    wpt::TestWorld w;
};

TEST_F(LifecycleTest, PhasesRunInFrameOrderAndStartPrecedesFirstStep) {
    auto* o = w.object("A");
    auto* p = o->addComponent<Probe>();
    // Both run inside addComponent, while start waits for the next frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"p.awake", "p.enable"}));
    trace.clear();
    w.frame(0.02, 1);
    EXPECT_EQ(trace, (std::vector<std::string>{"p.start", "p.fixed", "p.update", "p.late"}));
    trace.clear();
    w.world().destroy(o);
    EXPECT_TRUE(trace.empty()) << "destroy waits for the end of the frame";
    w.frame(0.02, 0);
    // The object takes part in its last frame as usual and is torn down at the end of it, disable
    // before destroy. There is no "p.fixed" because the frame ran with no physics steps.
    EXPECT_EQ(trace, (std::vector<std::string>{"p.update", "p.late", "p.disable", "p.destroy"}));
    (void)p;
}

TEST_F(LifecycleTest, ComponentAddedDuringFrameStartsNextFrame) {
    class Spawner : public pf::Component {
    public:
        bool done = false;
        void update() override {
            if (!done) {
                done = true;
                // Adds to the world while update callbacks are running. The new component must
                // wait for the next frame, or whether it ran in this one would depend on its place
                // in the order.
                gameObject().addComponent<Probe>()->label = "late";
            }
        }
    };
    auto* o = w.object();
    o->addComponent<Spawner>();
    w.frame();
    // Removes the awake and enable entries, written before the label became "late".
    trace.erase(std::remove_if(trace.begin(), trace.end(), [](auto& s) { return s.rfind("p.", 0) == 0; }), trace.end());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "late.update"), 0);
    w.frame();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "late.start"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "late.update"), 1);
}

TEST_F(LifecycleTest, ExecutionRankOrdersAPhaseBeforeCreationOrder) {
    // Created first on purpose: by creation order alone it would run before Early.
    w.object()->addComponent<Probe>()->label = "first";
    w.object()->addComponent<Early>();
    w.frame(0.02, 0);
    auto early = std::find(trace.begin(), trace.end(), "early.update");
    auto first = std::find(trace.begin(), trace.end(), "first.update");
    ASSERT_NE(early, trace.end());
    EXPECT_LT(early, first);
}

TEST_F(LifecycleTest, DeactivationDisablesAndSkipsUpdates) {
    auto* parent = w.object("Parent");
    auto* child = w.object("Child", parent);
    child->addComponent<Probe>()->label = "c";
    w.frame();
    trace.clear();
    // Takes effect at once and reaches the child. Its own flag stays true, so only
    // activeInHierarchy tells that it is off.
    parent->setActive(false);
    EXPECT_EQ(trace, (std::vector<std::string>{"c.disable"}));
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    trace.clear();
    w.frame();
    EXPECT_TRUE(trace.empty());
    parent->setActive(true);
    // Switching back on gives onEnable alone; awake is not repeated.
    EXPECT_EQ(trace, (std::vector<std::string>{"c.enable"}));
}

TEST_F(LifecycleTest, MessagesReachEveryHandlerAndConvertIntToFloat) {
    auto* root = w.object("Root");
    auto* kid = w.object("Kid", root);
    auto* a = root->addComponent<Probe>();
    auto* b = kid->addComponent<Probe>();
    b->setEnabled(false);
    // sendMessage stays on the object itself, so the child's count remains 0; broadcastMessage
    // also goes down to the children.
    root->sendMessage("Hit");
    EXPECT_EQ(a->hits, 1);
    EXPECT_EQ(b->hits, 0);
    root->broadcastMessage("Hit");
    EXPECT_EQ(a->hits, 2);
    EXPECT_EQ(b->hits, 1) << "disabled components still receive messages";
    // The integer 3 is converted for the float parameter of Take on its way up to the root.
    kid->sendMessageUpwards("Take", pf::Value(3));
    EXPECT_FLOAT_EQ(a->lastFloat, 3.f);
    root->sendMessage("NoSuchMessage");  // not an error
    // A string has no conversion to float, so the call fails with a log entry and Take does not
    // run.
    kid->sendMessage("Take", pf::Value(std::string("x")));
    EXPECT_EQ(pf::log::count("Failed to call function Take"), 1u);
}

TEST_F(LifecycleTest, HandlesReadAsNoneAfterDestroyEvenWhenSlotReused) {
    auto* o = w.object("Gone");
    pf::Ref<pf::GameObject> ref = o;
    pf::Ref<Probe> comp = o->addComponent<Probe>();
    w.world().destroy(o);
    EXPECT_TRUE(ref) << "still alive until the end of the frame";
    w.frame();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(comp);
    auto* n = w.object("New");
    // The new object may occupy the slot of the old one, so a handle has to tell the two apart
    // instead of resolving to the newcomer.
    EXPECT_NE(ref.get(), n);
    EXPECT_EQ(ref.get(), nullptr);
}

// Components made this frame wait in the start queue; destroying their object at once, before
// that frame runs, must leave nothing behind in the queue (run it under the address sanitizer),
// whoever destroys it and whatever takes its handle slots afterwards.
TEST_F(LifecycleTest, DestroyedAtOnceBeforeItsFirstFrameNeverStarts) {
    struct Killer : pf::Component {
        pf::Ref<pf::GameObject> victim;
        // Runs while the world is working through the start queue, in which the victim's
        // components are still waiting.
        void start() override { world().destroyImmediate(victim.get()); }
    };
    struct SelfDestruct : pf::Component {
        bool inAwake = true;  // else in onEnable
        void awake() override {
            if (inAwake) world().destroyImmediate(&gameObject());
        }
        // Used with inAwake set to false, so that the object survives awake and is destroyed one
        // callback later.
        void onEnable() override { world().destroyImmediate(&gameObject()); }
    };
    // Builds an object with several queued components: two probes, whose entries can be counted,
    // and two physics components.
    auto doomed = [&](const char* name, pf::GameObject* parent = nullptr) {
        pf::GameObject* o = w.object(name, parent);
        o->addComponent<Probe>()->label = "gone";
        o->addComponent<Probe>()->label = "gone";
        o->addComponent<pf::Rigidbody>();
        o->addComponent<pf::BoxCollider>();
        return o;
    };
    enum class By { Caller, ParentDestroyed, EarlierStart, OwnAwake, OwnEnable };
    for (By by : {By::Caller, By::ParentDestroyed, By::EarlierStart, By::OwnAwake, By::OwnEnable}) {
        SCOPED_TRACE(int(by));
        trace.clear();
        if (by == By::Caller) w->destroyImmediate(doomed("Doomed"));
        if (by == By::ParentDestroyed) {
            pf::GameObject* parent = w.object("Parent");
            doomed("Doomed", parent);
            w->destroyImmediate(parent);
        }
        if (by == By::EarlierStart) {
            // The killer is created before its victim, so its start comes earlier in the queue.
            auto* k = w.object("Killer")->addComponent<Killer>();
            k->victim = doomed("Doomed");
        }
        // The object destroys itself inside addComponent, so the returned pointer is not used.
        if (by == By::OwnAwake) doomed("Doomed")->addComponent<SelfDestruct>();  // gone before it returns
        if (by == By::OwnEnable) {
            pf::GameObject* o = doomed("Doomed");
            // While the object is inactive, awake is held back, which leaves time to clear
            // inAwake. On an active object awake would already have run with the default of true.
            o->setActive(false);
            o->addComponent<SelfDestruct>()->inAwake = false;
            o->setActive(true);  // awake, then onEnable destroys the object
        }
        // New components take the freed handle slots in the same frame.
        pf::GameObject* fresh = w.object("Fresh");
        fresh->addComponent<Probe>()->label = "fresh";
        fresh->addComponent<Probe>()->label = "fresh";
        w.frames(3);
        EXPECT_EQ(w->find("Doomed"), nullptr);
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "gone.start"), 0);
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "gone.update"), 0);
        // Two probes on the object, each torn down exactly once although neither ever started.
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "gone.destroy"), 2);
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "fresh.start"), 2);
        // Two probes over three frames.
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "fresh.update"), 6);
        // The roots are gathered first because destroying them changes the list being walked.
        // Children go with their roots, so the next pass starts with an empty world.
        std::vector<pf::GameObject*> roots;
        for (pf::GameObject* o : w->objects())
            if (!o->transform().parent()) roots.push_back(o);
        w->destroyImmediate(roots);
    }
}

TEST_F(LifecycleTest, DelayedDestroyHappensAtFirstFrameAtOrAfterDelay) {
    auto* o = w.object();
    pf::Ref<pf::GameObject> ref = o;
    // With frames of 0.02 s the object is still there at 0.04 and goes at 0.06, the first frame
    // time past 0.05.
    w.world().destroy(o, 0.05f);
    w.frame(0.02, 1);
    w.frame(0.02, 1);
    EXPECT_TRUE(ref);
    o->setActive(false);  // still destroyed while inactive
    w.frame(0.02, 1);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, FindByNameTagAndPath) {
    auto* a = w.object("A");
    auto* b = w.object("B", a);
    b->tag = "Player";
    EXPECT_EQ(w->find("B"), b);
    EXPECT_EQ(w->findWithTag("Player"), b);
    // A leading slash starts the path at a root object; path() returns the same form.
    EXPECT_EQ(w->findByPath("/A/B"), b);
    EXPECT_EQ(b->transform().path(), "/A/B");
    b->setActive(false);
    EXPECT_EQ(w->find("B"), nullptr) << "find sees active objects only";
}

// ---- routines and scheduled calls ----

class Timer : public pf::Component {
public:
    std::vector<double> stamps;
    int ticks = 0;
    // Leaves five stamps in all: at the start, after the wait, one frame later, the -1 from child
    // and one after child has finished. Awaiting another routine holds this one until that one
    // ends.
    pf::Routine waitTwice() {
        stamps.push_back(world().time.time);
        co_await pf::wait(0.1f);
        stamps.push_back(world().time.time);
        co_await pf::nextFrame();
        stamps.push_back(world().time.time);
        co_await child();
        stamps.push_back(world().time.time);
    }
    pf::Routine child() {
        co_await pf::wait(0.05f);
        // Not a time but a marker for the point where the child ran.
        stamps.push_back(-1);
    }
    pf::Routine unscaled() {
        co_await pf::waitUnscaled(0.1f);
        stamps.push_back(world().time.unscaledTime);
    }
    void Tick() { ++ticks; }
    static void describe(pf::ClassBuilder<Timer>& c) { c.message("Tick", &Timer::Tick); }
};

// A Timer on a new object, its class registered so calls by name find its methods.
Timer* addTimer(wpt::TestWorld& w) {
    pf::registerClass<Timer>("Timer");
    return w.object()->addComponent<Timer>();
}

TEST(Routines, WaitResumesAtFirstFrameAtOrAfterDeadline) {
    wpt::TestWorld w;
    auto* t = addTimer(w);
    w.frame(0.02, 1);
    t->startRoutine(t->waitTwice());
    ASSERT_EQ(t->stamps.size(), 1u) << "a routine runs at once up to its first wait";
    double start = t->stamps[0];
    // Twenty frames cover 0.4 s, more than the two waits of 0.1 and 0.05 s plus the single frame
    // between them.
    w.frames(20);
    ASSERT_EQ(t->stamps.size(), 5u);
    // A wait ends no earlier than its deadline and at most one frame of 0.02 s late. The 1e-9
    // allows for rounding in the summed time.
    EXPECT_GE(t->stamps[1] - start, 0.1 - 1e-9);
    EXPECT_LT(t->stamps[1] - start, 0.12 + 1e-9);
    EXPECT_NEAR(t->stamps[2] - t->stamps[1], 0.02, 1e-9);
    EXPECT_EQ(t->stamps[3], -1);
}

TEST(Routines, FloatDelaysResumeOnTheFrameTheyName) {
    // 0.1f is slightly more than 0.1: five 0.02 s frames must still be enough.
    wpt::TestWorld w;
    auto* t = addTimer(w);
    w.frame();
    t->startRoutine(t->waitTwice());
    pf::Ref<pf::GameObject> doomed = w.object("Doomed");
    w->destroy(doomed.get(), 0.1f);
    // Four frames reach 0.08 s, so neither the routine nor the delayed destroy is due. The fifth
    // reaches 0.1 and must trigger both.
    w.frames(4);
    EXPECT_EQ(t->stamps.size(), 1u);
    EXPECT_TRUE(doomed);
    w.frame();
    EXPECT_EQ(t->stamps.size(), 2u);
    EXPECT_FALSE(doomed);
}

TEST(Routines, StopWhenOwnerDeactivatedAndUnscaledIgnoresTimeScale) {
    wpt::TestWorld w;
    auto* t = addTimer(w);
    w.frame();
    auto id = t->startRoutine(t->waitTwice());
    // Stops the routine for good at once. Activating the object again does not resume it, which is
    // why only its first stamp is counted below.
    t->gameObject().setActive(false);
    EXPECT_FALSE(w->routineRunning(id));
    t->gameObject().setActive(true);
    w->setTimeScale(0);
    t->startRoutine(t->unscaled());
    double before = w->time.time;
    // Ten frames make 0.2 s of unscaled time, enough for the wait of 0.1 s although game time does
    // not move.
    w.frames(10);
    EXPECT_EQ(w->time.time, before) << "time scale 0 freezes game time";
    ASSERT_EQ(t->stamps.size(), 2u);  // the first stamp of waitTwice and the unscaled one
}

TEST(Invokes, RepeatingCallsRunAtMostOncePerFrameAndCancel) {
    wpt::TestWorld w;
    auto* t = addTimer(w);
    // A period of 0.001 s would fall due about twenty times in a frame of 0.02 s. The missed calls
    // are not made up, so five frames give five ticks.
    t->invokeRepeating("Tick", 0.0f, 0.001f);
    w.frames(5);
    EXPECT_EQ(t->ticks, 5);
    EXPECT_TRUE(t->isInvoking("Tick"));
    t->cancelInvoke("Tick");
    w.frames(3);
    EXPECT_EQ(t->ticks, 5);
    // An unknown method name is reported in the log with its class instead of failing the caller.
    t->invoke("Nope", 0);
    EXPECT_TRUE(pf::log::contains("Trying to Invoke method: Timer.Nope"));
}

TEST(ClassInfoTest, FieldsDescribeNameTypeAndDefault) {
    registerProbes();
    const pf::ClassInfo* info = pf::classes::find("Probe");
    ASSERT_NE(info, nullptr);
    const pf::FieldInfo* f = info->findField("label");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type, "string");
    // The default comes from the member's initialiser in the class, so it need not be repeated in
    // describe.
    EXPECT_EQ(f->defaultValue(), "p");
    EXPECT_NE(info->findMessage("Hit"), nullptr);
    // The mask records which phases a class overrides; Early overrides only update, so its late
    // update bit stays clear.
    EXPECT_TRUE(info->phases & pf::PhaseUpdate);
    EXPECT_FALSE(pf::classes::find("Early")->phases & pf::PhaseLateUpdate);
}

}  // namespace
