/*
 * Fills the class registry for the space kit, tying each component type to the name under which
 * scene files and templates refer to it. One function does all the work in a single pass: the
 * networking classes go in first, then the kit's components in roughly alphabetical order, then
 * the arena's. A second string, where present, names the registered base class. No instances are
 * created here, and the only thing carried from one line to the next is the registry itself.
 */
#include "space/Classes.h"

#include "net/Classes.h"
#include "platform/ClassInfo.h"
#include "space/ApplyGravityWhileInside.h"
#include "space/ArcadeMovement.h"
#include "space/ChaseCamera.h"
#include "space/ChaseTarget.h"
#include "space/ControlScheme.h"
#include "space/CopyCamera.h"
#include "space/DamageReduction.h"
#include "space/DamageShield.h"
#include "space/DestroyByTime.h"
#include "space/DestroyWhenEmittersFinish.h"
#include "space/DistantObjects.h"
#include "space/Explosive.h"
#include "space/FaceCamera.h"
#include "space/FaceTarget.h"
#include "space/FiredObject.h"
#include "space/GameFaction.h"
#include "space/GameUnit.h"
#include "space/HUDCamera.h"
#include "space/HealWhileInside.h"
#include "space/HeatSource.h"
#include "space/ImprovedTrail.h"
#include "space/LightFlicker.h"
#include "space/MeshSortingOrder.h"
#include "space/Missile.h"
#include "space/MissileLauncher.h"
#include "space/PerformanceMonitor.h"
#include "space/PlasmaBeam.h"
#include "space/Player.h"
#include "space/PowerGenerator.h"
#include "space/ProximityManager.h"
#include "space/ProximityNearMiss.h"
#include "space/QualityRequirement.h"
#include "space/Randomizer.h"
#include "space/ResetTransform.h"
#include "space/SGLagPosition.h"
#include "space/SGLagRotation.h"
#include "space/SGOrthoCamera.h"
#include "space/SGSpin.h"
#include "space/SGSpinTransform.h"
#include "space/SGTiltCamera.h"
#include "space/SampleOverTime.h"
#include "space/ScrollUV.h"
#include "space/SetAngularVelocity.h"
#include "space/SetParticleSortingLayer.h"
#include "space/SetShipColors.h"
#include "space/ShipCollisionReaction.h"
#include "space/ShipDebug.h"
#include "space/ShipExhibit.h"
#include "space/ShipThrusterEmitter.h"
#include "space/ShipThrusterLight.h"
#include "space/ShipThrusterTrail.h"
#include "space/Spaceship.h"
#include "space/SpaceshipController.h"
#include "space/TrailController.h"
#include "space/Weapon.h"
#include "space/WeaponLauncher.h"
#include "space/WorkQueue.h"
#include "space/WorkerThread.h"
#include "space/arena/ArenaPilot.h"
#include "space/arena/ArenaScore.h"
#include "space/arena/DroneLauncher.h"
#include "space/arena/DronePilot.h"
#include "space/arena/ExplosionFlash.h"
#include "space/arena/HitShake.h"
#include "space/arena/Starfield.h"
#include "space/core/Classes.h"

namespace space {

// A component that should be usable by name from a scene or template needs its line here, in
// addition to its header among the includes above. The two strings are data rather than C++
// identifiers, so they have to be kept in step by hand with the class declarations when a class is
// renamed or given another base.
void registerClasses() {
    net::registerClasses();  // and the kit's core beneath it
    // The template argument selects the C++ type and the string is the name it is looked up by.
    // Changing only the string breaks scenes that use the old name, even though the code still
    // builds.
    pf::registerClass<ApplyGravityWhileInside>("ApplyGravityWhileInside");
    pf::registerClass<ArcadeMovement>("ArcadeMovement");
    pf::registerClass<ChaseCamera>("ChaseCamera");
    pf::registerClass<ChaseTarget>("ChaseTarget");
    // A class need not declare a describe of its own to be registered: this one has no fields to
    // set, and DestroyWhenEmittersFinish below is in the same position.
    pf::registerClass<ControlScheme>("ControlScheme");
    pf::registerClass<CopyCamera>("CopyCamera");
    // This type is abstract, since OnAbsorbDamage is pure virtual, so it can't be instantiated
    // itself. It is registered so that concrete layers have a base to name.
    pf::registerClass<DamageReduction>("DamageReduction");
    // The base name mirrors the C++ inheritance. DamageShield::describe lists just powerPerDamage
    // and generator, while the inherited layer field is described by DamageReduction, so this
    // string is what links the two descriptions.
    pf::registerClass<DamageShield>("DamageShield", "DamageReduction");
    pf::registerClass<DestroyByTime>("DestroyByTime");
    pf::registerClass<DestroyWhenEmittersFinish>("DestroyWhenEmittersFinish");
    pf::registerClass<DistantObjects>("DistantObjects");
    pf::registerClass<Explosive>("Explosive");
    pf::registerClass<FaceCamera>("FaceCamera");
    pf::registerClass<FaceTarget>("FaceTarget");
    pf::registerClass<FiredObject>("FiredObject");
    pf::registerClass<GameFaction>("GameFaction");
    pf::registerClass<GameUnit>("GameUnit", "GameFaction");
    pf::registerClass<HUDCamera>("HUDCamera");
    pf::registerClass<HealWhileInside>("HealWhileInside");
    pf::registerClass<HeatSource>("HeatSource");
    pf::registerClass<ImprovedTrail>("ImprovedTrail");
    pf::registerClass<LightFlicker>("LightFlicker");
    pf::registerClass<MeshSortingOrder>("MeshSortingOrder");
    pf::registerClass<Missile>("Missile");
    // The base is given by name and gets its own registration further down, so a derived class may
    // come before its base. That is what lets the list stay alphabetical instead of following the
    // inheritance order.
    pf::registerClass<MissileLauncher>("MissileLauncher", "WeaponLauncher");
    pf::registerClass<PerformanceMonitor>("PerformanceMonitor");
    pf::registerClass<PlasmaBeam>("PlasmaBeam");
    pf::registerClass<Player>("Player");
    pf::registerClass<PowerGenerator>("PowerGenerator");
    pf::registerClass<ProximityManager>("ProximityManager");
    pf::registerClass<ProximityNearMiss>("ProximityNearMiss");
    pf::registerClass<QualityRequirement>("QualityRequirement");
    pf::registerClass<Randomizer>("Randomizer");
    pf::registerClass<ResetTransform>("ResetTransform");
    pf::registerClass<SGLagPosition>("SGLagPosition");
    pf::registerClass<SGLagRotation>("SGLagRotation");
    pf::registerClass<SGOrthoCamera>("SGOrthoCamera");
    pf::registerClass<SGSpin>("SGSpin");
    pf::registerClass<SGSpinTransform>("SGSpinTransform");
    pf::registerClass<SGTiltCamera>("SGTiltCamera");
    pf::registerClass<SampleOverTime>("SampleOverTime");
    // ScrollDetailUV has no include under its own name above. Its base ScrollUV is registered on
    // the next line, another case of the derived class coming first.
    pf::registerClass<ScrollDetailUV>("ScrollDetailUV", "ScrollUV");
    pf::registerClass<ScrollUV>("ScrollUV");
    pf::registerClass<SetAngularVelocity>("SetAngularVelocity");
    pf::registerClass<SetParticleSortingLayer>("SetParticleSortingLayer");
    pf::registerClass<SetShipColors>("SetShipColors");
    pf::registerClass<ShipCollisionReaction>("ShipCollisionReaction");
    pf::registerClass<ShipDebug>("ShipDebug");
    pf::registerClass<ShipExhibit>("ShipExhibit");
    pf::registerClass<ShipThrusterEmitter>("ShipThrusterEmitter");
    pf::registerClass<ShipThrusterLight>("ShipThrusterLight");
    pf::registerClass<ShipThrusterTrail>("ShipThrusterTrail");
    pf::registerClass<Spaceship>("Spaceship");
    pf::registerClass<SpaceshipController>("SpaceshipController");
    pf::registerClass<TrailController>("TrailController");
    pf::registerClass<Weapon>("Weapon");
    // The middle of a chain of names: MissileLauncher and DroneLauncher name WeaponLauncher, which
    // names Weapon. Changing this string therefore affects how those launchers relate to Weapon as
    // well.
    pf::registerClass<WeaponLauncher>("WeaponLauncher", "Weapon");
    pf::registerClass<WorkQueue>("WorkQueue");
    pf::registerClass<WorkerThread>("WorkerThread");
    // The arena's own parts.
    pf::registerClass<arena::ArenaPilot>("ArenaPilot");
    // The registered names leave out the arena namespace, so these classes share one set of names
    // with the rest of the kit. A new arena class must not reuse a name from the list above, even
    // though C++ would allow it.
    pf::registerClass<arena::ArenaScore>("ArenaScore");
    pf::registerClass<arena::DroneLauncher>("DroneLauncher", "WeaponLauncher");
    pf::registerClass<arena::DronePilot>("DronePilot");
    pf::registerClass<arena::ExplosionFlash>("ExplosionFlash");
    pf::registerClass<arena::HitShake>("HitShake");
    pf::registerClass<arena::Starfield>("Starfield");
}

}  // namespace space
