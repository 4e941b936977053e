// The kit's worker thread on the engine's worker: callbacks called pass after pass until they
// finish, registration and removal by (target, method), failing callbacks, the hidden host and
// the stop on quit. Passes are awaited with the worker's own pass counter, never with sleeps.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/Log.h"
#include "platform/Worker.h"
#include "space/WorkerThread.h"
#include "support/TestWorld.h"

namespace {

using space::WorkerThread;

// A worker callback's target: counts its calls and finishes (returns false) on call `finishOn`
// (never when 0); notes the parameter of each call.
struct Counter {
    // Atomic because the worker thread counts while the test reads. finishOn is a plain int and
    // must be set before the counter is registered.
    std::atomic<int> calls{0};
    int finishOn = 0;
    // Guards params, which the worker may be extending while a test looks at it.
    std::mutex m;
    std::vector<int> params;
    bool step(std::any& param) {
        const int n = ++calls;
        {
            std::lock_guard l(m);
            // -1 stands for a call without a parameter. A parameter that is not an int would make
            // any_cast throw.
            params.push_back(param.has_value() ? std::any_cast<int>(param) : -1);
        }
        // True asks for another call, the reverse of a WorkQueue job. With finishOn = 3, calls 1
        // and 2 return true and call 3 returns false.
        return finishOn == 0 || n < finishOn;
    }
    // Gives the same target a second method, so Remove can be seen to compare both parts of a
    // registration.
    bool other(std::any&) { return true; }
    bool fail(std::any&) { throw std::runtime_error("sensor offline"); }
};

class WorkerThreadTest : public ::testing::Test {
protected:
    void SetUp() override { pf::log::clear(); }
    // Stops the worker thread before the world is destroyed, even when a test leaves callbacks
    // that never finish.
    void TearDown() override { w->quit(); }
    void passes(uint64_t n) { w->worker().waitForPasses(n); }
    size_t entries() {
        // The worker changes mActive during its passes, so it is read under the lock. One test
        // calls this while already holding that lock, so the same thread must be able to take it
        // twice.
        auto lock = w->worker().lock();
        WorkerThread* t = WorkerThread::mInstance(w.world());
        return t ? t->mActive.size() : 0;
    }
    wpt::TestWorld w;
};

TEST_F(WorkerThreadTest, ACallbackThatFinishesOnItsThirdCallIsCalledThreeTimes) {
    auto c = std::make_shared<Counter>();
    c->finishOn = 3;
    WorkerThread::Add(w.world(), {c, &Counter::step}, 7);
    // Six passes are more than the three calls needed, so a callback that was not dropped would
    // show up as extra calls.
    passes(6);
    EXPECT_EQ(c->calls.load(), 3);
    EXPECT_EQ(entries(), 0u);
    EXPECT_EQ(c->params, (std::vector<int>{7, 7, 7}));
}

TEST_F(WorkerThreadTest, APassCallsTheLatestRegistrationFirst) {
    auto order = std::make_shared<std::vector<int>>();
    struct Tag {
        std::shared_ptr<std::vector<int>> out;
        int id;
        bool step(std::any&) {
            out->push_back(id);
            return false;  // one call each, so one pass shows the order
        }
    };
    auto a = std::make_shared<Tag>(Tag{order, 1});
    auto b = std::make_shared<Tag>(Tag{order, 2});
    auto c = std::make_shared<Tag>(Tag{order, 3});
    {
        // Registered together, so one pass sees all three.
        auto lock = w->worker().lock();
        WorkerThread::Add(w.world(), {a, &Tag::step});
        WorkerThread::Add(w.world(), {b, &Tag::step});
        WorkerThread::Add(w.world(), {c, &Tag::step});
    }
    passes(3);
    // The vector has no mutex of its own; holding the worker's lock keeps passes out while it is
    // compared.
    auto lock = w->worker().lock();
    EXPECT_EQ(*order, (std::vector<int>{3, 2, 1}));
}

TEST_F(WorkerThreadTest, RemoveTakesOnlyTheFirstEqualRegistration) {
    auto c = std::make_shared<Counter>();
    auto stranger = std::make_shared<Counter>();
    WorkerThread::Add(w.world(), {c, &Counter::step}, 1);
    WorkerThread::Add(w.world(), {c, &Counter::step}, 2);  // the same callback again: twice
    WorkerThread::Add(w.world(), {c, &Counter::other}, 3);
    EXPECT_EQ(entries(), 3u);
    // The method is the same but the target differs, so nothing may match.
    WorkerThread::Remove(w.world(), {stranger, &Counter::step});  // never added: nothing
    EXPECT_EQ(entries(), 3u);
    // Two entries match, with parameters 1 and 2. Only the first goes, which the parameters seen
    // afterwards confirm.
    WorkerThread::Remove(w.world(), {c, &Counter::step});
    EXPECT_EQ(entries(), 2u);
    {
        // Clears what was noted before the removal. The lock ends before the wait below, because
        // step needs the same mutex and a pass could not finish while the test held it.
        std::lock_guard l(c->m);
        c->params.clear();
    }
    const int before = c->calls.load();
    passes(3);
    std::lock_guard l(c->m);
    ASSERT_FALSE(c->params.empty());
    for (int p : c->params) EXPECT_EQ(p, 2);  // the later registration stayed
    EXPECT_GT(c->calls.load(), before);
}

TEST_F(WorkerThreadTest, RemovingWithoutAServiceDoesNothing) {
    auto c = std::make_shared<Counter>();
    // Removing must not create the service or start its thread just to find nothing there.
    WorkerThread::Remove(w.world(), {c, &Counter::step});
    EXPECT_EQ(WorkerThread::mInstance(w.world()), nullptr);
    EXPECT_FALSE(w->worker().running());
}

TEST_F(WorkerThreadTest, AFailingCallbackIsLoggedAndDroppedWhileTheOthersGoOn) {
    auto bad = std::make_shared<Counter>();
    auto good = std::make_shared<Counter>();
    WorkerThread::Add(w.world(), {good, &Counter::step});
    // Registered last, so it is called first in a pass; its exception must not keep the good one
    // from its turn.
    WorkerThread::Add(w.world(), {bad, &Counter::fail});
    passes(3);
    const int after = good->calls.load();
    passes(3);
    EXPECT_GT(good->calls.load(), after);
    EXPECT_EQ(entries(), 1u);
    // A single message after six passes shows that the failing callback was dropped at its first
    // throw.
    EXPECT_EQ(pf::log::count("sensor offline"), 1u);
    EXPECT_TRUE(w->worker().running());
}

TEST_F(WorkerThreadTest, TheRegistrationKeepsItsTargetAliveUntilItFinishes) {
    auto c = std::make_shared<Counter>();
    c->finishOn = 2;
    std::weak_ptr<Counter> watch = c;
    WorkerThread::Add(w.world(), {c, &Counter::step});
    // From here the registration is the only owner of the counter.
    c.reset();
    {
        auto lock = w->worker().lock();  // no pass can finish it meanwhile
        // The callback may have finished before the lock was taken, and then there is nothing to
        // check.
        if (entries() > 0) {
            EXPECT_FALSE(watch.expired());
        }
    }
    passes(4);
    EXPECT_TRUE(watch.expired());
}

TEST_F(WorkerThreadTest, OneHiddenHostKeptAcrossLoadsWithItsPauseOnTheWorker) {
    auto c = std::make_shared<Counter>();
    WorkerThread::Add(w.world(), {c, &Counter::step});
    WorkerThread::Add(w.world(), {c, &Counter::other});
    int hosts = 0;
    for (auto* o : w->objects()) hosts += o->name == "_WorkerThread";
    EXPECT_EQ(hosts, 1);
    WorkerThread* t = WorkerThread::mInstance(w.world());
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->gameObject().keptAcrossLoads());
    EXPECT_EQ(w->worker().pause(), 10);
    // The new pause reaches the worker with the next frame, not at the moment the field is set.
    t->sleepMilliseconds = 2;
    w.frame();
    EXPECT_EQ(w->worker().pause(), 2);
}

TEST_F(WorkerThreadTest, QuitStopsTheServiceAndALaterAddStartsAFreshOne) {
    auto c = std::make_shared<Counter>();
    std::weak_ptr<Counter> watch = c;
    WorkerThread::Add(w.world(), {c, &Counter::step});
    passes(1);
    // Gives up the test's own share, so the weak pointer expires only if quit really clears the
    // entries.
    c.reset();
    w->quit();
    EXPECT_FALSE(w->worker().running());
    EXPECT_EQ(WorkerThread::mInstance(w.world()), nullptr);
    EXPECT_TRUE(watch.expired());  // the entries were cleared
    auto again = std::make_shared<Counter>();
    again->finishOn = 2;
    WorkerThread::Add(w.world(), {again, &Counter::step});
    passes(4);
    EXPECT_EQ(again->calls.load(), 2);
}

TEST_F(WorkerThreadTest, ResultsHandedBackReachTheMainThreadInTheNextFrame) {
    struct Job {
        pf::Worker* worker;
        pf::Ref<pf::Component> owner;
        std::shared_ptr<std::vector<int>> got;
        int n = 0;
        bool step(std::any&) {
            const int v = ++n;
            auto out = got;
            // Runs on the worker thread but only hands the work over. The lambda copies out and v,
            // so it does not depend on the job, which may be gone by the time the main thread runs
            // it.
            worker->post([out, v] { out->push_back(v); }, owner);
            return v < 3;
        }
    };
    auto got = std::make_shared<std::vector<int>>();
    auto* owner = w.object("Receiver")->addComponent<pf::Component>();
    auto job = std::make_shared<Job>(Job{&w->worker(), owner, got});
    WorkerThread::Add(w.world(), {job, &Job::step});
    // The job finishes on its third call, so all three results are waiting before the frame. Since
    // only the main thread touches the vector, it needs no lock.
    passes(5);
    EXPECT_TRUE(got->empty());  // nothing runs on the main thread until its frame
    w.frame();
    EXPECT_EQ(*got, (std::vector<int>{1, 2, 3}));
}

}  // namespace
