/*
 * Hides an object's children at creation and shows them again if a check on ownership or on the
 * local player passes. Start settles a passed ownership check at once; everything else waits in
 * the per-frame update for the local player's unit.
 */
#include "net/Condition.h"

#include "net/NetworkManager.h"
#include "net/PlayerUnits.h"
#include "platform/ClassInfo.h"
#include "platform/Object.h"
#include "platform/World.h"

template <>
inline constexpr std::array pf::enumNames<net::Condition::Check> = {"IsOwned", "IsNotOwned", "IsPlayer", "IsNotPlayer"};

namespace net {

namespace {
// Inactive branches are left out, so showing the list later cannot switch on a child that was off
// from the start.
void collectActive(pf::GameObject& o, std::vector<pf::Ref<pf::GameObject>>& out) {
    out.emplace_back(&o);
    for (pf::GameObject* c : o.transform().children())
        if (c->activeSelf()) collectActive(*c, out);
}
}  // namespace

void Condition::awake() {
    if (!enabled()) return;
    collectActive(gameObject(), mTransforms);
    // Entry 0 is the object itself, which has to stay active for start and update to run.
    for (size_t i = 1; i < mTransforms.size(); ++i)
        if (pf::GameObject* o = mTransforms[i].get()) o->setActive(false);
}

void Condition::start() {
    bool mine = NetworkManager::IsMine(this);
    if ((condition == Check::IsOwned && mine) || (condition == Check::IsNotOwned && !mine)) {
        showAll();
        finish();
        return;
    }
    checkPlayer();
}

void Condition::update() { checkPlayer(); }

void Condition::checkPlayer() {
    if (mDecided) return;
    PlayerUnits& units = PlayerUnits::of(world());
    if (!units.local()) return;  // again next frame
    bool player = units.isLocalPlayers(transform());
    // IsOwned and IsNotOwned match neither case, so after a failed ownership check the children
    // stay hidden.
    if ((condition == Check::IsPlayer && player) || (condition == Check::IsNotPlayer && !player)) showAll();
    finish();
}

void Condition::finish() {
    mDecided = true;
    world().destroy(this);
}

void Condition::showAll() {
    for (auto& r : mTransforms)
        if (pf::GameObject* o = r.get()) o->setActive(true);
}

void Condition::describe(pf::ClassBuilder<Condition>& c) { c.field("condition", &Condition::condition); }


}  // namespace net
