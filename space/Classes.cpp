#include "space/Classes.h"

#include "platform/ClassInfo.h"
#include "space/ApplyGravityWhileInside.h"
#include "space/ArcadeMovement.h"
#include "space/ControlScheme.h"
#include "space/DamageReduction.h"
#include "space/DamageShield.h"
#include "space/Explosive.h"
#include "space/FiredObject.h"
#include "space/GameFaction.h"
#include "space/GameUnit.h"
#include "space/HealWhileInside.h"
#include "space/HeatSource.h"
#include "space/Missile.h"
#include "space/MissileLauncher.h"
#include "space/PlasmaBeam.h"
#include "space/Player.h"
#include "space/PowerGenerator.h"
#include "space/ProximityManager.h"
#include "space/ProximityNearMiss.h"
#include "space/SampleOverTime.h"
#include "space/ShipCollisionReaction.h"
#include "space/ShipDebug.h"
#include "space/Spaceship.h"
#include "space/SpaceshipController.h"
#include "space/Weapon.h"
#include "space/WeaponLauncher.h"
#include "space/arena/ArenaCamera.h"
#include "space/arena/ArenaPilot.h"
#include "space/arena/ArenaScore.h"
#include "space/arena/DroneLauncher.h"
#include "space/arena/DronePilot.h"
#include "space/arena/ExplosionFlash.h"
#include "space/arena/Starfield.h"
#include "net/Classes.h"

namespace space {

void registerClasses() {
    net::registerClasses();
    pf::registerClass<ApplyGravityWhileInside>("ApplyGravityWhileInside");
    pf::registerClass<ArcadeMovement>("ArcadeMovement");
    pf::registerClass<ControlScheme>("ControlScheme");
    pf::registerClass<DamageReduction>("DamageReduction");
    pf::registerClass<DamageShield>("DamageShield", "DamageReduction");
    pf::registerClass<Explosive>("Explosive");
    pf::registerClass<FiredObject>("FiredObject");
    pf::registerClass<GameFaction>("GameFaction");
    pf::registerClass<GameUnit>("GameUnit", "GameFaction");
    pf::registerClass<HealWhileInside>("HealWhileInside");
    pf::registerClass<HeatSource>("HeatSource");
    pf::registerClass<Missile>("Missile");
    pf::registerClass<MissileLauncher>("MissileLauncher", "WeaponLauncher");
    pf::registerClass<PlasmaBeam>("PlasmaBeam");
    pf::registerClass<Player>("Player");
    pf::registerClass<PowerGenerator>("PowerGenerator");
    pf::registerClass<ProximityManager>("ProximityManager");
    pf::registerClass<ProximityNearMiss>("ProximityNearMiss");
    pf::registerClass<SampleOverTime>("SampleOverTime");
    pf::registerClass<ShipCollisionReaction>("ShipCollisionReaction");
    pf::registerClass<ShipDebug>("ShipDebug");
    pf::registerClass<Spaceship>("Spaceship");
    pf::registerClass<SpaceshipController>("SpaceshipController");
    pf::registerClass<Weapon>("Weapon");
    pf::registerClass<WeaponLauncher>("WeaponLauncher", "Weapon");
    // The arena's own parts.
    pf::registerClass<arena::ArenaCamera>("ArenaCamera");
    pf::registerClass<arena::ArenaPilot>("ArenaPilot");
    pf::registerClass<arena::ArenaScore>("ArenaScore");
    pf::registerClass<arena::DroneLauncher>("DroneLauncher", "WeaponLauncher");
    pf::registerClass<arena::DronePilot>("DronePilot");
    pf::registerClass<arena::ExplosionFlash>("ExplosionFlash");
    pf::registerClass<arena::Starfield>("Starfield");
}

}  // namespace space
