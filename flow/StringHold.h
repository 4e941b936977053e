#pragma once
// A string payload for other components to read (the showcase buttons' animation, creature,
// colour and weapon names).
#include <string>

#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class StringHold : public pf::Component {
public:
    std::string setString;
    static void describe(pf::ClassBuilder<StringHold>& c) { c.field("setString", &StringHold::setString); }
};

}  // namespace flow
