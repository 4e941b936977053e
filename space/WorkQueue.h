#pragma once
// Jobs run on the main thread one at a time: the job at the head of the queue gets one call a
// frame until it reports that it is done, so long work is spread over frames and frame times
// stay even. A job whose owner is destroyed before it finishes is dropped without another call.
//
//   space::WorkQueue::Add(this, [this] { return buildNextChunk(); });  // true: done
//
// The queue lives on a hidden object "_WorkQueue" of each world, made on first use and kept
// across level loads.
#include <deque>
#include <functional>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace pf {
class World;
}

namespace space {

class WorkQueue : public pf::Component {
public:
    using DoWorkCallback = std::function<bool()>;  // true: the job is done
    struct Entry {
        pf::Ref<pf::Component> mb;  // the job's owner
        DoWorkCallback callback;
    };

    std::deque<Entry> mList;  // pending jobs, oldest first

    // The world's live queue, or null.
    static WorkQueue* mInstance(pf::World& world);
    // Appends a job owned by mb (ignored without an owner or a callback); makes the queue if
    // there is none.
    static void Add(pf::Component* mb, DoWorkCallback callback);

    void update() override;
};

}  // namespace space
