#include "water/Classes.h"

#include "platform/ClassInfo.h"
#include "platform/Classes.h"
#include "water/UndaraModule.h"
#include "water/UndaraModuleLib.h"
#include "water/UndaraObject.h"
#include "water/WaterGlsl.h"
#include "water/fx_buoyancy.h"
#include "water/fx_soundModule.h"

namespace water {

void registerClasses() {
    pf::registerClasses();
    pf::registerClass<UndaraModule>("UndaraModule");
    pf::registerClass<UndaraModuleLib>("UndaraModuleLib");
    pf::registerClass<UndaraObject>("UndaraObject");
    pf::registerClass<fx_buoyancy>("fx_buoyancy");
    pf::registerClass<fx_soundModule>("fx_soundModule");
    registerWaterGlsl();
}

}  // namespace water
