#include "ui/SendToTarget.h"

#include <vector>

#include "platform/Object.h"

namespace ui {

void sendToTarget(pf::Component& sender, const pf::Ref<pf::GameObject>& target, bool includeChildren,
                  std::string_view message, const pf::Value& arg) {
    pf::GameObject* to = target ? target.get() : &sender.gameObject();
    if (!includeChildren) {
        to->sendMessage(message, arg);
        return;
    }
    std::vector<pf::GameObject*> all;
    to->transform().descendants(all);
    // Handles, so that a receiver removing objects of the hierarchy ends their turn.
    std::vector<pf::Ref<pf::GameObject>> refs(all.begin(), all.end());
    for (const auto& r : refs)
        if (pf::GameObject* o = r.get(); o && o->activeInHierarchy()) o->sendMessage(message, arg);
}

}  // namespace ui
