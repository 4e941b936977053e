#include "flow/PropTypes.h"

#include "platform/ClipPlayer.h"

namespace flow {

pf::ClipPlayer* clipPlayerOf(pf::Component& c) { return c.getComponentInChildren<pf::ClipPlayer>(true); }

namespace {
bool known(pf::ClipPlayer* player, const pf::AnimationClipPtr& clip) {
    if (!player || !clip) return false;
    // A clip the player already has under that name wins: a rig's own clips carry its bones.
    if (!player->state(clip->name)) player->addClip(clip);
    return true;
}
}  // namespace

bool crossFadeClip(pf::ClipPlayer* player, const pf::AnimationClipPtr& clip) {
    return known(player, clip) && player->crossFade(clip->name);
}

bool playClip(pf::ClipPlayer* player, const pf::AnimationClipPtr& clip) {
    return known(player, clip) && player->play(clip->name);
}

}  // namespace flow
