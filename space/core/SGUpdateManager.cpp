#include "space/core/SGUpdateManager.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/World.h"
#include "space/core/HiddenHost.h"
#include "space/core/Tools.h"

namespace space {

namespace {
constexpr const char* kManagerHostName = "_SGUpdateManager";

void sortByLevel(std::vector<SGUpdateManager::Entry>& list) {
    // Higher levels first; a backward walk then runs the lowest level first. Stable, so that
    // equal levels keep one order from frame to frame.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.level > b.level; });
}

SGUpdateManager::Entry* findPair(std::vector<SGUpdateManager::Entry>& list, pf::Component* mb,
                                 const UpdateCallback& cb) {
    for (auto& e : list)
        if (e.mb.get() == mb && e.callback == cb) return &e;
    return nullptr;
}
}  // namespace

SGUpdateManager* SGUpdateManager::mInstance(pf::World& world) {
    // The hidden object is the world's own record of its manager; one that is on its way out
    // no longer counts, so a registration in that frame goes to a fresh manager.
    return detail::findHiddenHost<SGUpdateManager>(world, kManagerHostName,
                                                   [](const SGUpdateManager& m) { return !m.mRetiring; });
}

SGUpdateManager& SGUpdateManager::CreateInstance(pf::World& world) {
    if (SGUpdateManager* m = mInstance(world)) return *m;
    return detail::makeHiddenHost<SGUpdateManager>(world, kManagerHostName);
}

void SGUpdateManager::add(bool late, int32_t level, pf::Component* mb, UpdateCallback callback) {
    pf::World& w = mb->world();
    if (!w.isPlaying()) return;
    SGUpdateManager& m = CreateInstance(w);
    if (late)
        m.insert(m.mLate, m.mPendingLate, Entry{level, mb, callback});
    else
        m.insert(m.mUpdate, m.mPendingUpdate, Entry{level, mb, callback});
}

void SGUpdateManager::insert(std::vector<Entry>& list, std::vector<Entry>& pending, Entry e) {
    if (Entry* same = findPair(list, e.mb.get(), e.callback)) {
        same->level = e.level;  // re-sorted when the next new pair arrives
        return;
    }
    if (Entry* same = findPair(pending, e.mb.get(), e.callback)) {
        same->level = e.level;
        return;
    }
    if (mWalking == &list) {
        pending.push_back(std::move(e));
        return;
    }
    list.push_back(std::move(e));
    sortByLevel(list);
}

void SGUpdateManager::runPass(std::vector<Entry>& list, std::vector<Entry>& pending) {
    mWalking = &list;
    // Last to first: the lowest levels run first, and removing the entry at hand leaves the
    // ones still to visit where they are.
    for (size_t i = list.size(); i-- > 0;) {
        pf::Component* c = list[i].mb.get();
        if (!c) {
            list.erase(list.begin() + long(i));
            continue;
        }
        if (!c->isActiveAndEnabled()) continue;
        if (!list[i].callback()) list.erase(list.begin() + long(i));
    }
    mWalking = nullptr;
    if (!pending.empty()) {
        for (auto& e : pending) list.push_back(std::move(e));
        pending.clear();
        sortByLevel(list);
    }
    if (mUpdate.empty() && mLate.empty() && !mRetiring) {
        mRetiring = true;
        world().destroy(&gameObject());
    }
}

void SGUpdateManager::update() {
    if (!mRetiring) runPass(mUpdate, mPendingUpdate);
}

void SGUpdateManager::lateUpdate() {
    if (!mRetiring) runPass(mLate, mPendingLate);
}

void SGUpdateManager::onApplicationQuit() { Tools::Broadcast(world(), "End"); }

void SGUpdateManager::describe(pf::ClassBuilder<SGUpdateManager>& c) {
    // Before ordinary after-frame work, so that what batches the screen (and reads the
    // markers placed here) comes after the ordered passes.
    c.executionRank(-100);
}

}  // namespace space
