/*
 * Binds the asset slots of the library component to the names the platform knows them by; the
 * class adds no logic of its own, and other components read and write its fields directly.
 */
#include "water/UndaraModuleLib.h"

namespace water {

void UndaraModuleLib::describe(pf::ClassBuilder<UndaraModuleLib>& c) {
    c.field("texDisplace", &UndaraModuleLib::texDisplace);
    c.field("texHeight1", &UndaraModuleLib::texHeight1);
    c.field("texHeight2", &UndaraModuleLib::texHeight2);
    c.field("texFoam", &UndaraModuleLib::texFoam);
    c.field("texRampWave", &UndaraModuleLib::texRampWave);
    c.field("texRampDepth", &UndaraModuleLib::texRampDepth);
    c.field("texRampBlur", &UndaraModuleLib::texRampBlur);
    c.field("texRampFoam", &UndaraModuleLib::texRampFoam);
    c.field("texWave", &UndaraModuleLib::texWave);
    c.field("texCube1", &UndaraModuleLib::texCube1);
    c.field("texBlank", &UndaraModuleLib::texBlank);
    // UndaraObject::chooseShaders overwrites these four whenever it runs, so a stored value lasts
    // only until then. The order there is surface, under water, refraction effect, scaled surface.
    c.field("shader1", &UndaraModuleLib::shader1);
    c.field("shader2", &UndaraModuleLib::shader2);
    c.field("shader3", &UndaraModuleLib::shader3);
    c.field("shader4", &UndaraModuleLib::shader4);
    c.field("materialSurface", &UndaraModuleLib::materialSurface);
    c.field("materialSurfaceScale", &UndaraModuleLib::materialSurfaceScale);
    c.field("materialSurfaceShadow", &UndaraModuleLib::materialSurfaceShadow);
    c.field("shaderRepository", &UndaraModuleLib::shaderRepository);
    c.field("presetRepository", &UndaraModuleLib::presetRepository);
}

}  // namespace water
