// Timed sequences that outlive their starters, and named events with their stock listener.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ClassInfo.h"
#include "platform/ClipPlayer.h"
#include "platform/JsonValue.h"
#include "platform/Scenes.h"
#include "space/core/CoroutineManager.h"
#include "space/core/EventPlayAnimation.h"
#include "support/TestWorld.h"

namespace {

using space::CoroutineManager;
using space::EventListener;

// Steps of a sequence, recorded where the test can see them after its starter is gone.
pf::Routine countdown(std::shared_ptr<std::vector<std::string>> steps) {
    // The coroutine takes its share of the list by value, so writing to it stays valid after the
    // starter and the calling scope are gone. This step runs inside Add, before the first wait.
    // The other two follow waits of 0.5 each, so the sequence needs 1 second of world time.
    steps->push_back("begin");
    co_await pf::wait(0.5);
    steps->push_back("half");
    co_await pf::wait(0.5);
    steps->push_back("done");
}

class CoroutineManagerTest : public ::testing::Test {
protected:
    // Shared with the coroutines rather than lent to them, so a sequence still held by the world
    // can write to it.
    std::shared_ptr<std::vector<std::string>> steps = std::make_shared<std::vector<std::string>>();
    wpt::TestWorld w;
};

// Each case starts the sequence, does something to the starter and expects the same three steps,
// because Add ties the sequence to the world's host and not to the object that started it.
TEST_F(CoroutineManagerTest, SequenceKeepsRunningWhateverHappensToItsStarter) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; all they
        // need comes in as arguments.
        void (*toStarter)(wpt::TestWorld&, pf::GameObject&);
    };
    for (const Case& c : {
             Case{"left alone", [](wpt::TestWorld&, pf::GameObject&) {}},
             Case{"deactivated", [](wpt::TestWorld&, pf::GameObject& o) { o.setActive(false); }},
             Case{"destroyed", [](wpt::TestWorld& tw, pf::GameObject& o) { tw->destroy(&o); }},
             Case{"level unloaded",
                  [](wpt::TestWorld& tw, pf::GameObject&) {
                      // The starter is not marked to be kept across loads, so it goes with its
                      // level. The sequence survives this only if its host is kept.
                      tw->scenes().addLevelJson("Empty", pf::Json::parse(R"({"objects": []})"));
                      tw->scenes().loadLevel("Empty");
                  }},
         }) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so that no host or loaded level carries over from the case
        // before.
        wpt::TestWorld fresh;
        auto log = std::make_shared<std::vector<std::string>>();
        pf::GameObject* starter = fresh.object("starter");
        // Only the world is passed, so the starter is unknown to the manager.
        CoroutineManager::Add(fresh.world(), countdown(log));
        EXPECT_EQ(*log, std::vector<std::string>{"begin"}) << "runs at once up to its first wait";
        c.toStarter(fresh, *starter);
        // 30 frames of 0.05 make 1.5 seconds, enough for both waits with room for rounding and for
        // the frame in which the level changes.
        fresh.frames(30, 0.05);
        EXPECT_EQ(*log, (std::vector<std::string>{"begin", "half", "done"}));
    }
}

TEST_F(CoroutineManagerTest, OneHiddenHostPerWorldKeptAcrossLoads) {
    // Two sequences are needed: the second must find the host made by the first instead of making
    // another.
    CoroutineManager::Add(w.world(), countdown(steps));
    CoroutineManager::Add(w.world(), countdown(steps));
    CoroutineManager* host = CoroutineManager::mInstance(w.world());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->gameObject().name, "_CoroutineManager");
    EXPECT_TRUE(host->gameObject().keptAcrossLoads());
    int hosts = 0;
    // The comparison adds 1 for a match and 0 otherwise. Counting by name finds a second host even
    // if mInstance knows of just one.
    for (auto* o : w->objects()) hosts += o->name == "_CoroutineManager";
    EXPECT_EQ(hosts, 1);

    wpt::TestWorld other;
    // Asking for the instance does not create one; the host appears with the first Add.
    EXPECT_EQ(CoroutineManager::mInstance(other.world()), nullptr);
    CoroutineManager::Add(other.world(), countdown(steps));
    EXPECT_NE(CoroutineManager::mInstance(other.world()), host);
}

TEST_F(CoroutineManagerTest, QuitForgetsTheHostSoTheNextSequenceGetsANewOne) {
    CoroutineManager::Add(w.world(), countdown(steps));
    CoroutineManager* before = CoroutineManager::mInstance(w.world());
    // Quitting has to clear the stored host. If it stayed, the next Add would hand its sequence to
    // a host from before the quit.
    w->quit();
    EXPECT_EQ(CoroutineManager::mInstance(w.world()), nullptr);
    CoroutineManager::Add(w.world(), countdown(steps));
    CoroutineManager* after = CoroutineManager::mInstance(w.world());
    ASSERT_NE(after, nullptr);
    // The old pointer is compared by address and not followed, since its object may be gone after
    // the quit.
    EXPECT_NE(after, before);
}

// ---- events ------------------------------------------------------------------------------

std::vector<std::string> heard;

class Recorder : public EventListener {
public:
    std::string label;
    // This override hides the static Trigger(world, name) of the base class, so the tests raise
    // events through EventListener by name.
    void Trigger() override { heard.push_back(label); }
};

class EventTest : public ::testing::Test {
protected:
    void SetUp() override {
        heard.clear();
        // The second name gives the base class in the class table.
        pf::registerClass<Recorder>("Recorder", "EventListener");
    }
    Recorder* listener(const std::string& label, const std::string& eventName) {
        auto* r = w.object(label)->addComponent<Recorder>();
        r->label = label;
        // The name is set after the component is added, so the lookup must read eventName when an
        // event is raised and not when the listener joins the list.
        r->eventName = eventName;
        return r;
    }
    wpt::TestWorld w;
};

TEST_F(EventTest, MatchingNamesIgnoringCaseHearInCreationOrder) {
    listener("first", "NearMiss");
    listener("other", "Explosion");
    listener("second", "nearmiss");
    // One letter short of the event. Together with the raised name "Near" below, it shows that
    // whole names are compared, in both directions.
    listener("prefix", "NearMis");
    listener("third", "NEARMISS");
    struct Case {
        const char* raised;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{"NearMiss", {"first", "second", "third"}}, Case{"nEaRmIsS", {"first", "second", "third"}},
                          Case{"explosion", {"other"}}, Case{"Near", {}}, Case{"", {}}}) {
        SCOPED_TRACE(c.raised);
        heard.clear();
        EventListener::Trigger(w.world(), c.raised);
        EXPECT_EQ(heard, c.expected);
    }
    // Raising events neither adds nor removes listeners: the five made above are still there.
    EXPECT_EQ(EventListener::mList(w.world()).size(), 5u);
}

TEST_F(EventTest, ListenersComeAndGoWithTheirComponents) {
    auto* a = listener("a", "Go");
    auto* b = listener("b", "Go");
    listener("c", "Go");
    b->setEnabled(false);  // still exists, still hears
    // The destroy is deferred, so a still hears the event raised in the same frame and leaves the
    // list once the frame ends.
    w->destroy(a);
    EventListener::Trigger(w.world(), "Go");
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "c"})) << "destroy waits for the end of the frame";
    w.frame();
    heard.clear();
    EventListener::Trigger(w.world(), "Go");
    EXPECT_EQ(heard, (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(EventListener::mList(w.world()).size(), 2u);

    // A listener on an object that never woke up is not listed.
    auto* sleeper = w.object("sleeper");
    // Deactivated before the component is added, so the component does not wake. An object
    // switched off later would be a different case.
    sleeper->setActive(false);
    sleeper->addComponent<Recorder>()->eventName = "Go";
    EXPECT_EQ(EventListener::mList(w.world()).size(), 2u);
}

TEST_F(EventTest, ListenerThatRemovesAnotherWhileAnsweringIsSafe) {
    class Remover : public EventListener {
    public:
        pf::GameObject* victim = nullptr;
        void Trigger() override {
            heard.push_back("remover");
            // Unlike destroy, this takes effect at once, so the list shrinks while Trigger is
            // walking it. The victim was created right after the remover and would have been next;
            // it must not be called, and "after" must not be skipped.
            world().destroyImmediate(victim);
        }
    };
    auto* r = w.object("remover")->addComponent<Remover>();
    r->eventName = "Go";
    r->victim = &listener("victim", "Go")->gameObject();
    listener("after", "Go");
    EventListener::Trigger(w.world(), "Go");
    EXPECT_EQ(heard, (std::vector<std::string>{"remover", "after"}));
}

TEST_F(EventTest, WorldsDoNotHearEachOther) {
    wpt::TestWorld other;
    listener("here", "Go");
    auto* there = other.object("there")->addComponent<Recorder>();
    there->label = "there";
    there->eventName = "Go";
    EventListener::Trigger(w.world(), "Go");
    EXPECT_EQ(heard, std::vector<std::string>{"here"});
    heard.clear();
    EventListener::Trigger(other.world(), "Go");
    EXPECT_EQ(heard, std::vector<std::string>{"there"});
}

TEST_F(EventTest, PlayAnimationStartsTheDefaultClipOnlyWhenNothingPlays) {
    auto* o = w.object("hatch");
    auto* player = o->addComponent<pf::ClipPlayer>();
    // Otherwise the clip could start by itself in the first frame, and the event would prove
    // nothing.
    player->playAutomatically = false;
    player->addClip(pf::AnimationClip("open", 2, pf::AnimationWrapMode::Once));
    player->addClip(pf::AnimationClip("wobble", 2, pf::AnimationWrapMode::Loop));
    player->defaultClip = "open";
    auto* e = o->addComponent<space::EventPlayAnimation>();
    e->eventName = "Open";
    w.frame();
    ASSERT_FALSE(player->isPlaying());

    EventListener::Trigger(w.world(), "open");
    EXPECT_TRUE(player->isPlaying("open"));
    // Ten frames of 0.1 bring the clip to about 1 of its 2 seconds. It is still playing, and a
    // restart would show as a time of 0.
    w.frames(10, 0.1);
    float t = player->state("open")->time;
    EventListener::Trigger(w.world(), "Open");
    EXPECT_FLOAT_EQ(player->state("open")->time, t) << "a playing clip is not restarted";

    player->stop();
    // The looping clip does not run out, so something is certainly playing when the event comes.
    player->play("wobble");
    EventListener::Trigger(w.world(), "Open");
    EXPECT_FALSE(player->isPlaying("open")) << "another clip playing counts as playing";

    auto* bare = w.object("bare")->addComponent<space::EventPlayAnimation>();
    bare->eventName = "Open";
    // With nothing playing, the hatch answers the event again, which shows that it went out while
    // the bare object had nothing to play. The log is cleared so that entries come from this
    // trigger alone.
    player->stop();
    pf::log::clear();
    EventListener::Trigger(w.world(), "Open");
    EXPECT_TRUE(player->isPlaying("open"));
    EXPECT_TRUE(pf::log::entries().empty()) << "an object without a clip player is left alone";
}

TEST_F(EventTest, EventNameIsADescribedField) {
    const pf::ClassInfo* info = pf::classes::find("EventPlayAnimation");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isA("EventListener"));
    // Inherited fields count too: eventName is declared by the listener base and is the single
    // field here. The size is asserted first because the next lines index into the list.
    auto fields = info->allFields();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]->name, "eventName");
    EXPECT_EQ(fields[0]->type, "string");
}

}  // namespace
