// The background worker: passes, removal, failures, results back on the main thread; the
// thread-safe log; the main-thread check. Run under ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/ClassInfo.h"
#include "platform/Worker.h"
#include "support/TestWorld.h"

namespace {

class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::log::clear();
        // With no pause between passes, waiting for several of them takes hardly any time.
        worker().setPause(0);
    }
    pf::Worker& worker() { return w->worker(); }
    wpt::TestWorld w;
};

TEST_F(WorkerTest, AJobRunsUntilItSaysItIsFinished) {
    std::atomic<int> calls{0};
    auto id = worker().add([&] { return ++calls < 3; });
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(worker().running());
    // Three passes would do to finish the job. The others are there so that a wrong fourth call
    // would show in the count.
    worker().waitForPasses(6);
    EXPECT_EQ(calls.load(), 3) << "false on the third call ends it";
    EXPECT_FALSE(worker().contains(id));
    EXPECT_EQ(worker().jobCount(), 0u);
}

TEST_F(WorkerTest, APassCallsTheNewestJobFirstAndRemoveTakesOnlyTheOneNamed) {
    std::mutex m;
    std::vector<int> order;
    auto job = [&](int tag) {
        // The tag is copied because job's parameter is gone once job returns, while the mutex and
        // the vector belong to the test and are shared by reference.
        return [&, tag] {
            std::lock_guard l(m);
            order.push_back(tag);
            return true;
        };
    };
    pf::Worker::JobId first, second;
    {
        // All three land before any pass sees them.
        auto lock = worker().lock();
        first = worker().add(job(1));
        second = worker().add(job(1));
        worker().add(job(2));
    }
    EXPECT_NE(first, second) << "the same work added twice is two jobs";
    worker().waitForPasses(1);
    {
        // The worker goes on appending while the test looks, so the vector is read under the same
        // mutex that the jobs take.
        std::lock_guard l(m);
        ASSERT_GE(order.size(), 3u);
        // Only the first three entries are compared, since later passes may already have added
        // more.
        EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3), (std::vector<int>{2, 1, 1}));
    }
    EXPECT_FALSE(worker().remove(12345)) << "never added";
    EXPECT_EQ(worker().jobCount(), 3u);
    EXPECT_TRUE(worker().remove(first));
    // An id is used up by its removal, so a second attempt reports false and leaves the other job
    // alone.
    EXPECT_FALSE(worker().remove(first));
    EXPECT_TRUE(worker().contains(second));
    EXPECT_EQ(worker().jobCount(), 2u);
    worker().stop();  // the jobs use this frame's locals
}

TEST_F(WorkerTest, AFailingJobIsLoggedAndDroppedWhileTheOthersGoOn) {
    std::atomic<int> steady{0};
    worker().add([&] {
        ++steady;
        return true;
    });
    // The exception is thrown on the worker thread. It must be caught there, or it would end the
    // process.
    auto bad = worker().add([]() -> bool { throw std::runtime_error("disk on fire"); });
    worker().waitForPasses(3);
    EXPECT_FALSE(worker().contains(bad));
    EXPECT_GE(steady.load(), 3);
    // Exactly one line after three passes shows that the job was not tried again.
    EXPECT_EQ(pf::log::count("disk on fire"), 1u);
    EXPECT_TRUE(pf::log::contains("it is dropped"));
    worker().stop();
}

TEST_F(WorkerTest, JobsCannotChangeTheListDuringAPass) {
    // Both variables start with values the test does not expect, so the checks below can pass only
    // if the job ran and stored its results.
    std::atomic<pf::Worker::JobId> added{99};
    std::atomic<bool> removed{true};
    worker().add([&] {
        // Calling add from inside a job gives the id 0, which the first test shows is not what a
        // successful add returns.
        added = worker().add([] { return false; });
        removed = worker().remove(1);
        return false;
    });
    worker().waitForPasses(2);
    EXPECT_EQ(added.load(), 0u);
    EXPECT_FALSE(removed.load());
    EXPECT_EQ(pf::log::count("cannot add jobs"), 1u);
    EXPECT_EQ(pf::log::count("cannot remove jobs"), 1u);
}

class ResultSink : public pf::Component {
public:
    std::vector<std::string> got;
    bool startedFlag = false;
    void start() override { startedFlag = true; }
};

TEST_F(WorkerTest, ResultsRunOnTheMainThreadInTheNextFrameUnlessTheirOwnerIsGone) {
    auto* keep = w.object("Keep")->addComponent<ResultSink>();
    auto* gone = w.object("Gone")->addComponent<ResultSink>();
    // The owner references are made on the main thread and captured by value, so the job holds
    // copies of its own.
    pf::Ref<pf::Component> keepRef = keep, goneRef = gone;
    std::thread::id mainId = std::this_thread::get_id();
    std::atomic<bool> posted{false};
    std::thread::id ranOn;
    bool startedBefore = true;
    worker().add([&, keepRef, goneRef] {
        worker().post([&, keep] {
            ranOn = std::this_thread::get_id();
            startedBefore = keep->startedFlag;
            keep->got.push_back("kept");
        }, keepRef);
        // The callback uses a raw pointer to a component that is destroyed before the frame.
        // Passing goneRef as owner is what keeps it from running on a dead object.
        worker().post([gone] { gone->got.push_back("lost"); }, goneRef);
        // Without an owner nothing ties the result to an object's life, so it runs in any case;
        // here keep is still alive.
        worker().post([keep] { keep->got.push_back("ownerless"); });
        posted = true;
        return false;
    });
    worker().waitForPasses(2);
    ASSERT_TRUE(posted.load());
    EXPECT_TRUE(keep->got.empty()) << "results wait for the frame";
    // The owner goes after the result was posted but before the frame delivers it, which is the
    // case the owner check exists for.
    w->destroyImmediate(&gone->gameObject());
    w.frame();
    // The surviving results arrive in the order they were posted.
    EXPECT_EQ(keep->got, (std::vector<std::string>{"kept", "ownerless"}));
    EXPECT_EQ(ranOn, mainId);
    EXPECT_FALSE(startedBefore) << "the results phase comes before components start";
}

TEST_F(WorkerTest, QuitStopsTheThreadAndALaterJobStartsItAgain) {
    std::atomic<int> calls{0};
    worker().add([&] {
        ++calls;
        return true;
    });
    worker().waitForPasses(1);
    w->quit();
    EXPECT_FALSE(worker().running());
    EXPECT_EQ(worker().jobCount(), 0u);
    // The thread has stopped, so the count can no longer move and serves as a fixed base.
    int after = calls.load();
    worker().add([&] {
        ++calls;
        return false;
    });
    worker().waitForPasses(2);
    // Exactly one more call shows that the new job ran and that the old one, which never ends by
    // itself, did not come back.
    EXPECT_EQ(calls.load(), after + 1);
}

TEST(LogThreads, LinesFromManyThreadsAreAllKept) {
    pf::log::clear();
    pf::log::setEcho(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) pf::log::info("thread " + std::to_string(t) + " line");
        });
    // These reads run while the other threads are still writing, so reading and appending overlap.
    // The results are dropped because the counts are settled only after the joins.
    for (int i = 0; i < 200; ++i) (void)pf::log::contains("thread 0");
    for (auto& t : threads) t.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(pf::log::count("thread " + std::to_string(t) + " line"), 500u);
}

#ifndef NDEBUG
TEST(WorldThreadDeathTest, UsingAWorldOffItsThreadStopsDebugBuilds) {
    // In this style the child process runs the test binary afresh instead of carrying on from a
    // fork, which suits a statement that starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The world is created inside the statement, so it belongs to the child's thread, and
    // createObject is then called from another one.
    EXPECT_DEATH(
        {
            pf::World w;
            std::thread([&] { w.createObject("stray"); }).join();
        },
        "off the world's main thread");
}
#endif

}  // namespace
