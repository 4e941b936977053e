#include "space/Classes.h"

#include "platform/ClassInfo.h"
#include "space/SampleOverTime.h"
#include "space/core/Classes.h"

namespace space {

void registerClasses() {
    core::registerClasses();
    pf::registerClass<SampleOverTime>("SampleOverTime");
}

}  // namespace space
