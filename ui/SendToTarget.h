#pragma once
// How the generic buttons deliver their message.
#include <string_view>

#include "platform/Component.h"
#include "platform/Value.h"

namespace ui {

// The message to `target` (the sender's own object when none); with includeChildren to every
// active object of its hierarchy, the target first, in hierarchy order.
void sendToTarget(pf::Component& sender, const pf::Ref<pf::GameObject>& target, bool includeChildren,
                  std::string_view message, const pf::Value& arg = {});

}  // namespace ui
