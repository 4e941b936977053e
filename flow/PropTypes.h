#pragma once
// Small helpers the creature props share: their clip player and playing a clip they hold.
#include "platform/Animation.h"

namespace pf {
class ClipPlayer;
class Component;
}  // namespace pf

namespace flow {

// The clip player on the component's object or below it; none without one.
pf::ClipPlayer* clipPlayerOf(pf::Component& c);

// Cross-fades (or plays) the clip by its name, adding it to the player first when the player
// has no clip of that name. False without a clip or player.
bool crossFadeClip(pf::ClipPlayer* player, const pf::AnimationClipPtr& clip);
bool playClip(pf::ClipPlayer* player, const pf::AnimationClipPtr& clip);

}  // namespace flow
