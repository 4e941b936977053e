/*
 * Makes the hero's classes known to the platform by name. The platform's own classes are
 * registered first in the same call, so one call covers both sets.
 */
#include "hero/Classes.h"

#include "hero/HeroAnim.h"
#include "hero/HeroCamera.h"
#include "hero/HeroClimb.h"
#include "hero/HeroMotor.h"
#include "hero/HeroPhysic.h"
#include "hero/HeroSwim.h"
#include "hero/TrailFX.h"
#include "hero/UnderWaterFX.h"
#include "platform/ClassInfo.h"
#include "platform/Classes.h"

namespace hero {

void registerClasses() {
    pf::registerClasses();
    // Each string repeats the class name exactly; renaming a class does not change it.
    pf::registerClass<HeroAnim>("HeroAnim");
    pf::registerClass<HeroCamera>("HeroCamera");
    pf::registerClass<HeroClimb>("HeroClimb");
    pf::registerClass<HeroMotor>("HeroMotor");
    pf::registerClass<HeroPhysic>("HeroPhysic");
    pf::registerClass<HeroSwim>("HeroSwim");
    pf::registerClass<TrailFX>("TrailFX");
    pf::registerClass<UnderWaterFX>("UnderWaterFX");
    pf::registerClass<UnderWaterCamera>("UnderWaterCamera");
}

}  // namespace hero
