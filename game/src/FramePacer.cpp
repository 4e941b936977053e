/*
 * Compares the game time covered with the wall time elapsed and decides, frame by frame, whether
 * to draw and how long to wait.
 */
#include "game/src/FramePacer.h"

#include <algorithm>
#include <utility>

namespace game {

FramePacer::FramePacer(double frameTime, Clock clock) : frameTime_(frameTime), clock_(std::move(clock)) {}

FramePacer::Step FramePacer::afterFrame(double gameSeconds) {
    const double now = clock_();
    // The first call sets wall equal to gameSeconds, so loading time before it is no lag.
    if (start_ < 0) start_ = now - gameSeconds;
    if (presentedLast_ && lastCall_ >= 0) presentCost_ = now - lastCall_;
    lastCall_ = now;
    double wall = now - start_ - lost_;
    if (wall - gameSeconds > kMaxLag) {
        // Not even the simulation keeps up: give up the debt beyond the lag, rather than racing
        // frames without pictures for ever.
        lost_ += wall - gameSeconds - kMaxLag;
        wall = gameSeconds + kMaxLag;
    }
    Step s;
    const bool behind = wall - gameSeconds > frameTime_;
    // A picture costing 0.05 s leaves the gap at 0.25 s; one costing 0.1 s widens it to 0.3 s.
    const double gap = std::max(kMaxPresentGap, 3 * presentCost_);
    s.present = !behind || lastPresent_ < 0 || now - lastPresent_ >= gap;
    presentedLast_ = s.present;
    if (s.present) {
        lastPresent_ = now;
        if (firstPresent_ < 0) firstPresent_ = now;
        ++presents_;
    } else {
        ++skipped_;
    }
    s.wait = std::max(0.0, gameSeconds - wall);
    return s;
}

double FramePacer::presentsPerSecond() const {
    // Pictures bound intervals, hence the minus one: 31 pictures over 1 s make 30 per second.
    const double span = lastPresent_ - firstPresent_;
    return span > 0 ? double(presents_ - 1) / span : 0;
}

}  // namespace game
