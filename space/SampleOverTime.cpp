/*
 * Keys both splines with absolute game times, so playback samples them at the current clock and
 * needs no timer of its own. Position and rotation share the same key times and so stay in step.
 * Rebuilding reads the markers where they are now, so moved markers change the path.
 */
#include "space/SampleOverTime.h"

#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/World.h"

namespace space {

void SampleOverTime::start() {
    mTrans = &transform();
    build();
}

void SampleOverTime::build() {
    // An empty list returns before clearing, leaving the splines as they were.
    if (controlPoints.empty()) return;
    mPos.Clear();
    mRot.Clear();
    float t0 = float(world().time.time);
    // A marker removed from the scene leaves its time slot empty; the others keep theirs.
    for (size_t k = 0; k < controlPoints.size(); ++k) {
        pf::GameObject* marker = controlPoints[k].get();
        if (!marker) continue;
        // With 1 second per point, the third marker is reached at t0 + 2.
        float t = t0 + float(k) * timePerPoint;
        mPos.AddKey(t, marker->transform().position());
        mRot.AddKey(t, marker->transform().rotation());
    }
}

void SampleOverTime::update() {
    if (world().input().getKeyDown(pf::Key::R)) build();
    // Also covers a list whose markers are all gone, which yields no keys.
    if (controlPoints.empty() || !mPos.isValid()) return;
    float now = float(world().time.time);
    mTrans->setPosition(mPos.Sample(now, true));
    mTrans->setRotation(mRot.Sample(now, true));
}

void SampleOverTime::describe(pf::ClassBuilder<SampleOverTime>& c) {
    c.field("timePerPoint", &SampleOverTime::timePerPoint);
    c.field("controlPoints", &SampleOverTime::controlPoints);
}

}  // namespace space
