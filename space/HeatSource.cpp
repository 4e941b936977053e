/*
 * Keeps a registry of heat sources in each world and picks the best-scoring one inside a cone.
 * awake adds a source and onDestroy removes it, but mTrans is set only in start, so Find passes
 * over a source that is listed and not yet started.
 */
#include "space/HeatSource.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/World.h"

namespace space {

namespace {
struct Registry {
    std::vector<pf::Ref<HeatSource>> list;
};
}  // namespace

const std::vector<pf::Ref<HeatSource>>& HeatSource::mList(pf::World& w) { return w.shared<Registry>().list; }

HeatSource* HeatSource::Find(pf::World& w, const pf::Vec3& pos, const pf::Vec3& dir, float maxRange, float maxAngle) {
    HeatSource* best = nullptr;
    float bestScore = 0;
    if (maxRange <= 0 || maxAngle <= 0) return nullptr;
    for (const auto& r : mList(w)) {
        HeatSource* h = r.get();
        if (!h || h->destroyRequested() || !h->mTrans) continue;
        const pf::Vec3 offset = h->mTrans->position() - pos;
        const float distance = pf::magnitude(offset);
        // The lower bound also keeps the division by distance below away from zero.
        if (distance > maxRange || distance < 0.01f) continue;
        const float angle = pf::angle(dir, offset / distance);
        if (!(angle < maxAngle)) continue;
        // Both factors fall from 1 to 0. A source 50 m away with range 150, 15 degrees off with
        // limit 60, scores 0.667 x 0.75 = 0.5.
        const float score = (maxRange - distance) / maxRange * (1 - angle / maxAngle);
        if (score > bestScore) {
            bestScore = score;
            best = h;
        }
    }
    return best;
}

void HeatSource::awake() { world().shared<Registry>().list.emplace_back(this); }

void HeatSource::start() { mTrans = &transform(); }

void HeatSource::onDestroy() {
    if (auto* r = world().findShared<Registry>())
        std::erase_if(r->list, [this](const pf::Ref<HeatSource>& e) { return !e || e.get() == this; });
}

}  // namespace space
