/*
 * Makes one local copy of a template if a condition holds. Update waits for the local player's
 * unit, asks holds() once, places and scales the copy, tells the subclass and switches the
 * component off.
 */
#include "net/ConditionalInstantiate.h"

#include "net/NetworkManager.h"
#include "net/PlayerUnits.h"
#include "platform/ClassInfo.h"
#include "platform/Object.h"
#include "platform/World.h"

template <>
inline constexpr std::array pf::enumNames<net::ConditionalInstantiate::Condition> = {"None", "IfOwned", "IfNotOwned",
                                                                                      "IfPlayer", "IfNotPlayer"};

namespace net {

bool ConditionalInstantiate::holds() {
    switch (condition) {
        case Condition::None: return true;
        case Condition::IfOwned: return NetworkManager::IsMine(this);
        case Condition::IfNotOwned: return !NetworkManager::IsMine(this);
        case Condition::IfPlayer: return PlayerUnits::of(world()).isLocalPlayers(transform());
        case Condition::IfNotPlayer: return !PlayerUnits::of(world()).isLocalPlayers(transform());
    }
    return false;
}

void ConditionalInstantiate::update() {
    // The wait applies to None and the ownership conditions as well.
    if (mGO || !PlayerUnits::of(world()).local()) return;
    if (!prefab.empty() && holds()) {
        if (pf::GameObject* copy = world().scenes().instantiate(prefab, transform().position(), pf::identity())) {
            const pf::Vec3& own = transform().localScale();
            float mean = (own.x + own.y + own.z) / 3;
            // The copy keeps its template's proportions, since a single factor scales it: with an
            // own scale of (1, 2, 3) the mean is 2, and a scale of 2 makes the factor 4.
            copy->transform().setLocalScale(copy->transform().localScale() * (scale * mean));
            mGO = copy;
            OnInstantiated(copy);
        }
    }
    // A failed condition or an empty prefab ends here too, so the question is not asked again.
    setEnabled(false);
}

void ConditionalInstantiate::describe(pf::ClassBuilder<ConditionalInstantiate>& c) {
    c.field("prefab", &ConditionalInstantiate::prefab);
    c.field("condition", &ConditionalInstantiate::condition);
    c.field("scale", &ConditionalInstantiate::scale);
}


}  // namespace net
