#include "flow/Swimmer.h"

#include "flow/FlowTypes.h"
#include "platform/Collider.h"
#include "platform/Rendering.h"
#include "platform/World.h"

namespace flow {

void Swimmer::start() {
    pf::FogSettings& fog = world().rendering().fog;
    fog.enabled = false;
    fog.color = kFogColor;
    fog.density = kFogDensity;
}

void Swimmer::onTriggerStay(pf::Collider& other) {
    // Nothing turns it off again in this scene.
    if (other.gameObject().compareTag(kFogTag)) world().rendering().fog.enabled = true;
}

}  // namespace flow
