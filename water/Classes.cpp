/*
 * Ties the water room's component types to the names by which scene data asks for them. One
 * function does it all: the engine's classes first, then the water components, then the shader
 * sources. A new component needs its header included above and a line of its own in the function.
 */
#include "water/Classes.h"

#include "platform/ClassInfo.h"
#include "platform/Classes.h"
#include "water/UndaraModule.h"
#include "water/UndaraModuleFX.h"
#include "water/UndaraModuleLib.h"
#include "water/UndaraObject.h"
#include "water/Undara_flowGenerator.h"
#include "water/WaterGlsl.h"
#include "water/WaterReflection.h"
#include "water/Waves.h"
#include "water/causticsProjector.h"
#include "water/fx_EffectObject.h"
#include "water/fx_buoyancy.h"
#include "water/fx_causticModule.h"
#include "water/fx_causticObject.h"
#include "water/fx_soundModule.h"
#include "water/guiFPS.h"
#include "water/und_demo_InputController.h"

namespace water {

void registerClasses() {
    pf::registerClasses();
    // The string is the name that data refers to, separate from the C++ type. Renaming a type must
    // leave its string alone, or scenes and templates that use the old name no longer find the
    // class.
    pf::registerClass<UndaraModule>("UndaraModule");
    pf::registerClass<UndaraModuleLib>("UndaraModuleLib");
    pf::registerClass<UndaraObject>("UndaraObject");
    pf::registerClass<fx_buoyancy>("fx_buoyancy");
    pf::registerClass<fx_soundModule>("fx_soundModule");
    pf::registerClass<UndaraModuleFX>("UndaraModuleFX");
    pf::registerClass<Undara_flowGenerator>("Undara_flowGenerator");
    pf::registerClass<WaterReflection>("WaterReflection");
    pf::registerClass<Waves>("Waves");
    pf::registerClass<causticsProjector>("causticsProjector");
    pf::registerClass<fx_EffectObject>("fx_EffectObject");
    pf::registerClass<fx_causticModule>("fx_causticModule");
    pf::registerClass<fx_causticObject>("fx_causticObject");
    pf::registerClass<guiFPS>("guiFPS");
    pf::registerClass<und_demo_InputController>("und_demo_InputController");
    // Shader sources are registered here too, so one call readies both the components and the GLSL
    // behind their shader names.
    registerWaterGlsl();
}

}  // namespace water
