// The main-thread work queue: one step of the head job a frame, jobs in order, dropped owners,
// failing jobs, and the hidden host's life.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/Log.h"
#include "platform/Scenes.h"
#include "space/WorkQueue.h"
#include "support/TestWorld.h"

namespace {

using space::WorkQueue;

// The tests read the order of calls from trace, which the jobs fill as the queue runs them.
// Nothing runs until a test advances a frame.
class WorkQueueTest : public ::testing::Test {
protected:
    void SetUp() override { pf::log::clear(); }
    // Each owner sits on an object of its own, so destroying one leaves the other jobs' owners
    // alone.
    pf::Component* owner(const std::string& name) { return w.object(name)->addComponent<pf::Component>(); }
    // A job that needs `steps` calls, noting each call in `trace`.
    WorkQueue::DoWorkCallback job(const std::string& name, int steps) {
        // The counter lives in the closure, so each job counts for itself. Returning true means
        // finished: with steps = 3, calls 1 and 2 return false and call 3 returns true.
        return [this, name, steps, calls = 0]() mutable {
            trace.push_back(name + std::to_string(++calls));
            return calls >= steps;
        };
    }
    int hosts() {
        int n = 0;
        for (auto* o : w->objects()) n += o->name == "_WorkQueue" && !o->destroyRequested();
        return n;
    }
    wpt::TestWorld w;
    std::vector<std::string> trace;
};

TEST_F(WorkQueueTest, TwoThreeFrameJobsFinishAfterSixFramesOneAfterTheOther) {
    WorkQueue::Add(owner("A"), job("a", 3));
    WorkQueue::Add(owner("B"), job("b", 3));
    w.frames(5);
    EXPECT_EQ(trace, (std::vector<std::string>{"a1", "a2", "a3", "b1", "b2"}));
    w.frame();
    EXPECT_EQ(trace.back(), "b3");
    EXPECT_TRUE(WorkQueue::mInstance(w.world())->mList.empty());
    // The extra frames show that a finished job is not called again.
    w.frames(3);
    EXPECT_EQ(trace.size(), 6u);
}

TEST_F(WorkQueueTest, AJobWhoseOwnerIsDestroyedIsDroppedWithoutACall) {
    pf::Component* gone = owner("Gone");
    WorkQueue::Add(owner("A"), job("a", 2));
    WorkQueue::Add(gone, job("gone", 1));
    WorkQueue::Add(owner("C"), job("c", 1));
    // The job is still waiting behind a when its owner goes, so it must be checked when its turn
    // comes. If it stayed at the head, c would never run.
    w->destroy(&gone->gameObject());
    w.frames(5);
    EXPECT_EQ(trace, (std::vector<std::string>{"a1", "a2", "c1"}));
}

TEST_F(WorkQueueTest, OwnerDestroyedMidJobStopsIt) {
    pf::Component* a = owner("A");
    WorkQueue::Add(a, job("a", 10));
    WorkQueue::Add(owner("B"), job("b", 1));
    w.frames(2);
    // Only the component is destroyed here, not its object; that alone has to end the job.
    w->destroy(a);  // takes effect at the end of the next frame, which still calls it
    w.frames(3);
    EXPECT_EQ(trace, (std::vector<std::string>{"a1", "a2", "a3", "b1"}));
}

TEST_F(WorkQueueTest, AddingWithoutAnOwnerIsIgnored) {
    WorkQueue::Add(nullptr, job("x", 1));
    WorkQueue::Add(owner("A"), nullptr);
    w.frame();
    // Either outcome is accepted, no queue at all or an empty one, because only the missing entry
    // matters.
    EXPECT_EQ(WorkQueue::mInstance(w.world()) ? WorkQueue::mInstance(w.world())->mList.size() : 0u, 0u);
    EXPECT_TRUE(trace.empty());
}

TEST_F(WorkQueueTest, AFailingJobIsReportedAndTheQueueGoesOn) {
    // A job that throws counts as done. If it were kept, it would throw again each frame and block
    // b.
    WorkQueue::Add(owner("Bad"), [] () -> bool { throw std::runtime_error("out of tiles"); });
    WorkQueue::Add(owner("B"), job("b", 1));
    w.frames(3);
    EXPECT_TRUE(pf::log::contains("out of tiles"));
    EXPECT_TRUE(pf::log::contains("\"Bad\""));
    EXPECT_EQ(trace, (std::vector<std::string>{"b1"}));
}

TEST_F(WorkQueueTest, AJobMayQueueMoreBehindItself) {
    pf::Component* a = owner("A");
    WorkQueue::Add(a, [this, a] {
        trace.push_back("a");
        // The list grows while its head job is still being called, so the queue must remove the
        // right entry afterwards and leave the new one for a later frame.
        WorkQueue::Add(a, job("follow", 1));
        return true;
    });
    w.frames(3);
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "follow1"}));
}

TEST_F(WorkQueueTest, OneHiddenHostKeptAcrossLoadsAndMadeAgainAfterItGoes) {
    WorkQueue::Add(owner("A"), job("a", 100));
    WorkQueue::Add(owner("B"), job("b", 1));
    EXPECT_EQ(hosts(), 1);
    EXPECT_TRUE(WorkQueue::mInstance(w.world())->gameObject().keptAcrossLoads());
    // The waiting jobs go with the host. The long job a had 100 steps, so c1 after a single frame
    // shows that the new queue started empty.
    w->destroy(&WorkQueue::mInstance(w.world())->gameObject());
    w.frame();
    EXPECT_EQ(WorkQueue::mInstance(w.world()), nullptr);
    WorkQueue::Add(owner("C"), job("c", 1));
    EXPECT_EQ(hosts(), 1);
    w.frame();
    EXPECT_EQ(trace.back(), "c1");
}

TEST_F(WorkQueueTest, EachWorldHasItsOwnQueue) {
    wpt::TestWorld other;
    WorkQueue::Add(owner("A"), job("a", 1));
    WorkQueue::Add(other.object("B")->addComponent<pf::Component>(), job("b", 1));
    // Only the world whose frame runs works on its queue; the other job waits for its own world.
    w.frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"a1"}));
    other.frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"a1", "b1"}));
}

}  // namespace
