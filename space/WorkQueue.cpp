#include "space/WorkQueue.h"

#include <exception>

#include "platform/Log.h"
#include "platform/World.h"
#include "space/core/HiddenHost.h"

namespace space {

namespace {
constexpr const char* kHostName = "_WorkQueue";
}

WorkQueue* WorkQueue::mInstance(pf::World& world) {
    return detail::findHiddenHost<WorkQueue>(world, kHostName, [](const WorkQueue&) { return true; });
}

void WorkQueue::Add(pf::Component* mb, DoWorkCallback callback) {
    if (!mb || !callback) return;
    pf::World& w = mb->world();
    WorkQueue* q = mInstance(w);
    if (!q) q = &detail::makeHiddenHost<WorkQueue>(w, kHostName);
    q->mList.push_back({mb, std::move(callback)});
}

void WorkQueue::update() {
    if (mList.empty()) return;
    bool done = true;
    if (pf::Component* owner = mList.front().mb.get()) {
        // A failing job must not stop the queue (or the frame): it is reported and dropped.
        try {
            done = mList.front().callback();
        } catch (const std::exception& e) {
            pf::log::error("WorkQueue: a job of \"" + owner->gameObject().name + "\" failed and was dropped: " + e.what());
        } catch (...) {
            pf::log::error("WorkQueue: a job of \"" + owner->gameObject().name + "\" failed and was dropped");
        }
    }
    // A job may queue more behind itself while it runs; the head is still its own.
    if (done) mList.pop_front();
}

}  // namespace space
