#include "space/Classes.h"

#include "net/Classes.h"
#include "platform/ClassInfo.h"
#include "space/ChaseCamera.h"
#include "space/ChaseTarget.h"
#include "space/CopyCamera.h"
#include "space/DestroyByTime.h"
#include "space/DestroyWhenEmittersFinish.h"
#include "space/DistantObjects.h"
#include "space/FaceCamera.h"
#include "space/FaceTarget.h"
#include "space/HUDCamera.h"
#include "space/ImprovedTrail.h"
#include "space/LightFlicker.h"
#include "space/MeshSortingOrder.h"
#include "space/PerformanceMonitor.h"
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
#include "space/ShipExhibit.h"
#include "space/TrailController.h"
#include "space/WorkQueue.h"
#include "space/WorkerThread.h"
#include "space/core/Classes.h"

namespace space {

void registerClasses() {
    net::registerClasses();  // and the kit's core beneath it
    pf::registerClass<ChaseCamera>("ChaseCamera");
    pf::registerClass<ChaseTarget>("ChaseTarget");
    pf::registerClass<CopyCamera>("CopyCamera");
    pf::registerClass<DestroyByTime>("DestroyByTime");
    pf::registerClass<DestroyWhenEmittersFinish>("DestroyWhenEmittersFinish");
    pf::registerClass<DistantObjects>("DistantObjects");
    pf::registerClass<FaceCamera>("FaceCamera");
    pf::registerClass<FaceTarget>("FaceTarget");
    pf::registerClass<HUDCamera>("HUDCamera");
    pf::registerClass<ImprovedTrail>("ImprovedTrail");
    pf::registerClass<LightFlicker>("LightFlicker");
    pf::registerClass<MeshSortingOrder>("MeshSortingOrder");
    pf::registerClass<PerformanceMonitor>("PerformanceMonitor");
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
    pf::registerClass<ScrollDetailUV>("ScrollDetailUV", "ScrollUV");
    pf::registerClass<ScrollUV>("ScrollUV");
    pf::registerClass<SetAngularVelocity>("SetAngularVelocity");
    pf::registerClass<SetParticleSortingLayer>("SetParticleSortingLayer");
    pf::registerClass<SetShipColors>("SetShipColors");
    pf::registerClass<ShipExhibit>("ShipExhibit");
    pf::registerClass<TrailController>("TrailController");
    pf::registerClass<WorkQueue>("WorkQueue");
    pf::registerClass<WorkerThread>("WorkerThread");
}

}  // namespace space
