// The update manager: passes in level order, ending registrations, skipping disabled
// components, the hidden host's life, and one manager per world.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/JsonValue.h"
#include "platform/Scenes.h"
#include "space/core/SGUpdateManager.h"
#include "support/TestWorld.h"

namespace {

using space::SGUpdateManager;

// Drives SGUpdateManager with small components that write a label into this shared list, so the
// order and number of callbacks can be compared as plain lists. A test registers pairs of
// component and method with AddUpdate or AddLateUpdate, steps a world frame by frame, and reads
// the list or looks into the manager's mUpdate and mLate. The fixture's frame() clears the list
// before stepping, so its result covers one frame. Tests that read the list after stepping a world
// of their own clear it themselves.
std::vector<std::string> calls;

// Registers nothing by itself; each test says what it registers.
class Ticker : public pf::Component {
public:
    std::string label = "t";
    int runs = 0;     // calls of onTick
    int budget = -1;  // calls onTick answers true to; -1: always
    // Counts before it compares: with a budget of 1 the first call already answers false, with 2
    // the second does. A spent budget stays spent, so registering again gives one more call that
    // also answers false.
    bool onTick() {
        ++runs;
        calls.push_back(label);
        return budget < 0 || runs < budget;
    }
    // Writes its own suffix, so that a list of calls shows which method of the same component ran.
    bool onOther() {
        calls.push_back(label + ".other");
        return true;
    }
    bool onUpdate() {
        calls.push_back(label + ".update");
        return true;
    }
    int ended = 0;
    void End() { ++ended; }
    // Makes End reachable by name, which is how the broadcast at quit finds it.
    static void describe(pf::ClassBuilder<Ticker>& c) { c.message("End", &Ticker::End); }
};

// Registers itself when enabled, as the kit's cameras do when a level brings them in.
class SelfRegistering : public pf::Component {
public:
    int runs = 0;
    // Runs at each enabling, which is harmless because registering the same pair again keeps a
    // single entry. The world comes from the component, so none is passed.
    void onEnable() override { SGUpdateManager::AddLateUpdate(2, this, &SelfRegistering::tick); }
    bool tick() {
        ++runs;
        return true;
    }
};

class UpdateManagerTest : public ::testing::Test {
protected:
    // The list has file scope and would carry over labels from the test before. The types are
    // registered by name because a scene's JSON refers to them that way.
    void SetUp() override {
        calls.clear();
        pf::registerClass<Ticker>("Ticker");
        pf::registerClass<SelfRegistering>("SelfRegistering");
    }
    Ticker* ticker(const std::string& label, pf::GameObject* on = nullptr) {
        auto* t = (on ? on : w.object(label))->addComponent<Ticker>();
        t->label = label;
        return t;
    }
    // The labels called in one frame.
    std::vector<std::string> frame() {
        calls.clear();
        w.frame();
        return calls;
    }
    // Counts objects by name instead of asking mInstance, so a leftover manager that mInstance no
    // longer knows would still show up.
    int managers() {
        return int(std::count_if(w->objects().begin(), w->objects().end(),
                                 [](pf::GameObject* o) { return o->name == "_SGUpdateManager"; }));
    }
    wpt::TestWorld w;
};

TEST_F(UpdateManagerTest, LateCallbacksRunInAscendingLevelWhateverTheRegistrationOrder) {
    struct Case {
        const char* name;
        std::vector<int> levels;  // registration order
    };
    for (const Case& c : {Case{"high first", {3, -1}}, Case{"low first", {-1, 3}},
                          Case{"kit levels shuffled", {4, 10, -1, 2, 0, 3, 1}},
                          Case{"repeated levels", {2, 2, -5, 7, -5}}}) {
        SCOPED_TRACE(c.name);
        calls.clear();
        wpt::TestWorld fresh;
        std::vector<std::pair<int, std::string>> expected;
        for (size_t i = 0; i < c.levels.size(); ++i) {
            auto* t = fresh.object()->addComponent<Ticker>();
            // Level and index in one label, such as "3#0", so that the level can be read back from
            // the calls.
            t->label = std::to_string(c.levels[i]) + "#" + std::to_string(i);
            SGUpdateManager::AddLateUpdate(c.levels[i], t, &Ticker::onTick);
            expected.emplace_back(c.levels[i], t->label);
        }
        // For the levels 2, 2, -5, 7, -5 this gives -5, -5, 2, 2, 7.
        std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first < b.first; });
        for (int f = 0; f < 3; ++f) {
            calls.clear();
            fresh.frame();
            // Fatal on a mismatch, because the loop below uses one index for both lists.
            ASSERT_EQ(calls.size(), expected.size());
            for (size_t i = 0; i < calls.size(); ++i) {
                // Just the number before '#' is compared. The order among equal levels is left
                // open here; the next test deals with it.
                int level = std::stoi(calls[i].substr(0, calls[i].find('#')));
                EXPECT_EQ(level, expected[i].first) << "call " << i << " of frame " << f;
            }
        }
    }
}

TEST_F(UpdateManagerTest, EqualLevelsKeepOneOrderFromFrameToFrame) {
    for (int i = 0; i < 5; ++i) SGUpdateManager::AddLateUpdate(1, ticker("t" + std::to_string(i)), &Ticker::onTick);
    // The first frame sets the reference. Which order equal levels get does not matter, as long as
    // later frames repeat it.
    auto first = frame();
    EXPECT_EQ(first.size(), 5u);
    for (int f = 0; f < 3; ++f) EXPECT_EQ(frame(), first);
}

TEST_F(UpdateManagerTest, PerFramePassRunsAmongFrameUpdatesBeforeTheAfterFramePass) {
    auto* a = ticker("a");
    SGUpdateManager::AddLateUpdate(-1, a, &Ticker::onTick);
    SGUpdateManager::AddUpdate(5, a, &Ticker::onUpdate);
    SGUpdateManager::AddUpdate(0, a, &Ticker::onOther);
    // Levels order the callbacks within one list only: the after-frame callback has level -1 and
    // still runs last, behind levels 0 and 5 of the per-frame list.
    EXPECT_EQ(frame(), (std::vector<std::string>{"a.other", "a.update", "a"}));
    auto* m = SGUpdateManager::mInstance(w.world());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->mUpdate.size(), 2u);
    EXPECT_EQ(m->mLate.size(), 1u);
}

TEST_F(UpdateManagerTest, FalseEndsOnlyThatRegistration) {
    auto* once = ticker("once");
    once->budget = 1;
    auto* twice = ticker("twice");
    twice->budget = 2;
    auto* always = ticker("always");
    SGUpdateManager::AddLateUpdate(0, once, &Ticker::onTick);
    SGUpdateManager::AddLateUpdate(1, twice, &Ticker::onTick);
    SGUpdateManager::AddLateUpdate(2, always, &Ticker::onTick);
    // Ending "once" in the middle of the pass must not make the pass skip "twice", which comes
    // right after it.
    EXPECT_EQ(frame(), (std::vector<std::string>{"once", "twice", "always"}));
    // "twice" makes its second call here and answers false, so it is missing from the third frame
    // on.
    EXPECT_EQ(frame(), (std::vector<std::string>{"twice", "always"}));
    EXPECT_EQ(frame(), (std::vector<std::string>{"always"}));
    EXPECT_EQ(frame(), (std::vector<std::string>{"always"}));
    EXPECT_EQ(once->runs, 1);
    EXPECT_EQ(twice->runs, 2);
}

TEST_F(UpdateManagerTest, DisabledOrInactiveComponentIsSkippedAndResumesWithoutRegisteringAgain) {
    struct Case {
        const char* name;
        void (*off)(Ticker&);
        void (*on)(Ticker&);
    };
    // Three ways to be off: the component's own switch, its object, and an object above it. The
    // last leaves the component and its own object untouched, so checking those two alone would
    // miss it.
    for (const Case& c :
         {Case{"component disabled", [](Ticker& t) { t.setEnabled(false); }, [](Ticker& t) { t.setEnabled(true); }},
          Case{"object inactive", [](Ticker& t) { t.gameObject().setActive(false); },
               [](Ticker& t) { t.gameObject().setActive(true); }},
          Case{"parent inactive", [](Ticker& t) { t.transform().parent()->gameObject().setActive(false); },
               [](Ticker& t) { t.transform().parent()->gameObject().setActive(true); }}}) {
        SCOPED_TRACE(c.name);
        wpt::TestWorld fresh;
        auto* parent = fresh.object("parent");
        auto* t = fresh.object("child", parent)->addComponent<Ticker>();
        SGUpdateManager::AddLateUpdate(0, t, &Ticker::onTick);
        fresh.frame();
        EXPECT_EQ(t->runs, 1);
        c.off(*t);
        fresh.frames(3);
        // Three frames pass without a call, and the entry stays in the list so that it can resume.
        EXPECT_EQ(t->runs, 1);
        ASSERT_NE(SGUpdateManager::mInstance(fresh.world()), nullptr);
        EXPECT_EQ(SGUpdateManager::mInstance(fresh.world())->mLate.size(), 1u) << "skipped entries are kept";
        c.on(*t);
        fresh.frames(2);
        // One call before the pause and two after it: the frames missed in between are not made up
        // for.
        EXPECT_EQ(t->runs, 3);
    }
}

TEST_F(UpdateManagerTest, SamePairRegisteredAgainKeepsOneEntryWithTheLaterLevel) {
    auto* a = ticker("a");
    auto* b = ticker("b");
    SGUpdateManager::AddLateUpdate(5, a, &Ticker::onTick);
    SGUpdateManager::AddLateUpdate(3, b, &Ticker::onTick);
    // The pair is already listed, so its level changes from 5 to 1 in place and no entry is added.
    SGUpdateManager::AddLateUpdate(1, a, &Ticker::onTick);
    auto* m = SGUpdateManager::mInstance(w.world());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->mLate.size(), 2u);
    // The new level waits for the next sort: a keeps its place after b for now.
    EXPECT_EQ(frame(), (std::vector<std::string>{"b", "a"}));
    // This last entry is b, which ran first: the list is held from high to low level and walked
    // from its end. Code that reads mLate directly must expect that order. Walking backwards also
    // lets a pass remove the current entry without shifting those still to come.
    EXPECT_EQ(m->mLate.back().level, 3);
    // Another pair sorts the list; now a (1) runs before b (3).
    auto* c = ticker("c");
    SGUpdateManager::AddLateUpdate(4, c, &Ticker::onTick);
    EXPECT_EQ(frame(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(a->runs, 2) << "one entry, called once a frame";
}

TEST_F(UpdateManagerTest, PairIsComponentAndMethod) {
    auto* a = ticker("a");
    auto* b = ticker("b");
    SGUpdateManager::AddLateUpdate(0, a, &Ticker::onTick);
    SGUpdateManager::AddLateUpdate(1, a, &Ticker::onOther);  // same component, other method
    SGUpdateManager::AddLateUpdate(2, b, &Ticker::onTick);   // same method, other component
    SGUpdateManager::AddUpdate(0, a, &Ticker::onTick);       // the other list
    // The per-frame registration of a is not counted here, because each list looks for duplicates
    // on its own.
    EXPECT_EQ(SGUpdateManager::mInstance(w.world())->mLate.size(), 3u);
    // The first "a" comes from the per-frame pass; the other three calls are the after-frame pass
    // in level order.
    EXPECT_EQ(frame(), (std::vector<std::string>{"a", "a", "a.other", "b"}));
}

TEST_F(UpdateManagerTest, DestroyedComponentsAreDroppedAtTheNextPass) {
    auto* keep = ticker("keep");
    auto* gone = ticker("gone");
    auto* goneObject = ticker("goneObject");
    SGUpdateManager::AddLateUpdate(0, keep, &Ticker::onTick);
    SGUpdateManager::AddLateUpdate(1, gone, &Ticker::onTick);
    SGUpdateManager::AddLateUpdate(2, goneObject, &Ticker::onTick);
    frame();
    // One component is destroyed alone and the other along with its object. The manager has to
    // notice both, since neither answers false nor unregisters.
    w->destroy(gone);
    w->destroy(&goneObject->gameObject());
    // Destroys take effect at the end of the frame: both are still called in it.
    EXPECT_EQ(frame(), (std::vector<std::string>{"keep", "gone", "goneObject"}));
    // The pass finds the two dead entries and drops them without calling them.
    EXPECT_EQ(frame(), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(SGUpdateManager::mInstance(w.world())->mLate.size(), 1u);
}

TEST_F(UpdateManagerTest, ManagerIsHiddenKeptAcrossLoadsAndDropsTheOldLevelsRegistrations) {
    w->scenes().addLevelJson("Other", pf::Json::parse(R"({"objects": [{"name": "Fresh"}]})"));
    auto* survivor = ticker("survivor");
    // Kept across loads, so its registration must live on while that of "local" ends with the
    // level.
    survivor->gameObject().dontDestroyOnLoad();
    auto* local = ticker("local");
    SGUpdateManager::AddLateUpdate(0, survivor, &Ticker::onTick);
    SGUpdateManager::AddLateUpdate(1, local, &Ticker::onTick);
    frame();
    auto* m = SGUpdateManager::mInstance(w.world());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->gameObject().name, "_SGUpdateManager");
    EXPECT_TRUE(m->gameObject().keptAcrossLoads());
    w->scenes().loadLevel("Other");
    // The result is not checked, because the load takes effect around this frame. The frame after
    // it shows the settled state.
    frame();
    ASSERT_NE(w->find("Fresh"), nullptr);
    // The very same manager goes on, so the survivor did not have to register again.
    EXPECT_EQ(SGUpdateManager::mInstance(w.world()), m);
    EXPECT_EQ(frame(), (std::vector<std::string>{"survivor"}));
    EXPECT_EQ(m->mLate.size(), 1u);
}

TEST_F(UpdateManagerTest, ComponentsOfALoadedSceneRegisterAsTheyWake) {
    auto loaded = w->scenes().loadScene(pf::Json::parse(
        R"({"objects": [{"name": "Cam", "components": [{"type": "SelfRegistering"}]}]})"));
    ASSERT_TRUE(loaded);
    // The test makes no registration itself: the component does it in onEnable while the scene is
    // being loaded.
    auto* cam = w->find("Cam")->getComponent<SelfRegistering>();
    ASSERT_NE(cam, nullptr);
    w.frames(3);
    // Three calls in three frames mean that the first frame after loading already counts.
    EXPECT_EQ(cam->runs, 3);
}

TEST_F(UpdateManagerTest, ManagerGoesWhenNothingIsLeftAndTheNextRegistrationMakesANewOne) {
    auto* a = ticker("a");
    a->budget = 1;
    SGUpdateManager::AddLateUpdate(0, a, &Ticker::onTick);
    EXPECT_EQ(managers(), 1);
    // The budget of 1 makes this single call answer false, which empties the manager.
    frame();
    EXPECT_EQ(managers(), 0) << "removed at the end of the frame whose pass emptied it";
    EXPECT_EQ(SGUpdateManager::mInstance(w.world()), nullptr);
    // A frame without a manager has to pass without trouble and without making a new one.
    frame();
    SGUpdateManager::AddLateUpdate(0, a, &Ticker::onTick);
    ASSERT_NE(SGUpdateManager::mInstance(w.world()), nullptr);
    EXPECT_EQ(SGUpdateManager::mInstance(w.world())->gameObject().name, "_SGUpdateManager");
    frame();
    // The new manager makes the second call. The budget was used up before, so that call answers
    // false as well.
    EXPECT_EQ(a->runs, 2);
}

TEST_F(UpdateManagerTest, RegistrationAfterTheManagerAskedToGoIsNotLost) {
    // The last entry ends in the after-frame pass; later in the same frame another component
    // registers. The dying manager must not swallow it.
    class LateRegistrar : public pf::Component {
    public:
        Ticker* target = nullptr;
        bool armed = false;
        // Runs after the after-frame pass but before the frame's destroys, the gap in which the
        // old manager is emptied and still exists.
        void onGUI() override {
            // Uses onOther because it keeps answering true; onTick has spent its budget and would
            // end the new entry at once.
            if (armed) SGUpdateManager::AddLateUpdate(0, target, &Ticker::onOther);
            armed = false;
        }
    };
    auto* a = ticker("a");
    a->budget = 1;
    SGUpdateManager::AddLateUpdate(0, a, &Ticker::onTick);
    auto* r = w.object("registrar")->addComponent<LateRegistrar>();
    r->target = a;
    r->armed = true;
    EXPECT_EQ(frame(), (std::vector<std::string>{"a"}));
    // Counted after the frame's destroys, so the one object left is the new manager.
    EXPECT_EQ(managers(), 1) << "the old manager went, a new one holds the late registration";
    // The late registration gets its first call in the next frame and, as the line after shows,
    // keeps its place.
    EXPECT_EQ(frame(), (std::vector<std::string>{"a.other"}));
    EXPECT_EQ(frame(), (std::vector<std::string>{"a.other"}));
}

TEST_F(UpdateManagerTest, RegistrationDuringAPassJoinsAfterIt) {
    class Chain : public pf::Component {
    public:
        Ticker* next = nullptr;
        int runs = 0;
        bool onTick() {
            ++runs;
            calls.push_back("chain");
            // Lower level than this one: sorting now would move entries under the walk.
            SGUpdateManager::AddLateUpdate(-10, next, &Ticker::onTick);
            // Higher than the current level, so this one could still be reached in the running
            // pass if it were put into the list at once. It has to wait as well.
            SGUpdateManager::AddLateUpdate(20, next, &Ticker::onOther);
            return true;
        }
    };
    auto* n = ticker("n");
    auto* x = ticker("x");
    auto* c = w.object("chain")->addComponent<Chain>();
    c->next = n;
    SGUpdateManager::AddLateUpdate(5, x, &Ticker::onTick);
    SGUpdateManager::AddLateUpdate(0, c, &Chain::onTick);
    // Neither new entry runs in the frame that registers it, whether its level is below or above
    // that of the chain.
    EXPECT_EQ(frame(), (std::vector<std::string>{"chain", "x"}));
    EXPECT_EQ(frame(), (std::vector<std::string>{"n", "chain", "x", "n.other"}));
    // Two entries for n, one for the chain and one for x. The chain registers both of its pairs
    // again in each frame, and they do not pile up.
    EXPECT_EQ(SGUpdateManager::mInstance(w.world())->mLate.size(), 4u);
    EXPECT_EQ(frame(), (std::vector<std::string>{"n", "chain", "x", "n.other"}));
}

TEST_F(UpdateManagerTest, QuitBroadcastsEndToEveryActiveObject) {
    auto* a = ticker("a");
    auto* hidden = ticker("hidden");
    // Switched off before the quit, so the broadcast has to pass it by.
    hidden->gameObject().setActive(false);
    // Active but without an End handler; the broadcast must simply go past it.
    auto* bystander = w.object("noHandler");
    (void)bystander;
    SGUpdateManager::AddLateUpdate(0, a, &Ticker::onTick);
    frame();
    w->quit();
    EXPECT_EQ(a->ended, 1);
    EXPECT_EQ(hidden->ended, 0);
}

TEST_F(UpdateManagerTest, EachWorldHasItsOwnManager) {
    wpt::TestWorld server, client;
    auto* s = server.object("s")->addComponent<Ticker>();
    s->label = "server";
    auto* c = client.object("c")->addComponent<Ticker>();
    c->label = "client";
    SGUpdateManager::AddLateUpdate(0, s, &Ticker::onTick);
    // A registration in the server's world must not create a manager in the client's.
    EXPECT_EQ(SGUpdateManager::mInstance(client.world()), nullptr);
    SGUpdateManager::AddLateUpdate(0, c, &Ticker::onTick);
    auto* ms = SGUpdateManager::mInstance(server.world());
    auto* mc = SGUpdateManager::mInstance(client.world());
    ASSERT_NE(ms, nullptr);
    ASSERT_NE(mc, nullptr);
    EXPECT_NE(ms, mc);
    calls.clear();
    // Stepping one world runs its own entries alone, so the client's label must not appear until
    // the client is stepped.
    server.frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"server"}));
    calls.clear();
    client.frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"client"}));
}

}  // namespace
