/*
 * Polls the key each frame, so playClip() is called repeatedly during a hold.
 */
#include "flow/Fighter.h"

#include "flow/PropTypes.h"
#include "platform/Input.h"
#include "platform/World.h"

namespace flow {

void Fighter::update() {
    if (world().input().getKey(pf::Key::L)) playClip(clipPlayerOf(*this), attack);
}

}  // namespace flow
