#pragma once
// A loading screen that stays hidden until a button asks for it.
#include "flow/FlowTypes.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace flow {

class loading : public pf::Component {
public:
    bool isloading = false;
    pf::Ref<pf::GameObject> screenload;  // the loading screen

    void start() override;
    void load();

    static void describe(pf::ClassBuilder<loading>& c);

private:
    MissingRefs missing_;
};

}  // namespace flow
