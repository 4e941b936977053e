/*
 * Registers the vehicle components listed here after the platform's own classes, so one call to
 * registerClasses() covers both sets.
 */
#include "vehicles/Classes.h"

#include "platform/ClassInfo.h"
#include "platform/Classes.h"
#include "vehicles/CarController.h"
#include "vehicles/Drivetrain.h"
#include "vehicles/KartScript.h"
#include "vehicles/LapCounter.h"
#include "vehicles/RoadDriver.h"
#include "vehicles/SoundController.h"
#include "vehicles/VehicleCamera.h"
#include "vehicles/Wheel.h"

namespace vehicles {

void registerClasses() {
    pf::registerClasses();
    // The name is given apart from the type, so renaming a class in C++ leaves its registered name
    // alone until the string changes too.
    pf::registerClass<CarController>("CarController");
    pf::registerClass<Drivetrain>("Drivetrain");
    pf::registerClass<KartScript>("KartScript");
    pf::registerClass<LapCounter>("LapCounter");
    pf::registerClass<RoadDriver>("RoadDriver");
    pf::registerClass<SoundController>("SoundController");
    pf::registerClass<VehicleCamera>("VehicleCamera");
    pf::registerClass<Wheel>("Wheel");
}

}  // namespace vehicles
