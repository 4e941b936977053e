#pragma once
// The showcase's weapon templates, in weapon-table order.
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Scenes.h"

namespace flow {

class wpgroup : public pf::Component {
public:
    std::vector<pf::TemplateRef> weapons;
    static void describe(pf::ClassBuilder<wpgroup>& c) { c.field("weapons", &wpgroup::weapons); }
};

}  // namespace flow
