/*
 * Starts the object's clip player on the event; without one, nothing happens.
 */
#include "space/core/EventPlayAnimation.h"

#include "platform/ClassInfo.h"
#include "platform/ClipPlayer.h"

namespace space {

void EventPlayAnimation::Trigger() {
    if (auto* anim = getComponent<pf::ClipPlayer>(); anim && !anim->isPlaying()) anim->play();
}

}  // namespace space
