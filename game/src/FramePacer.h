#pragma once
// Keeps a window's game time in step with the wall clock. Frames always advance the game by the
// same fixed time; when drawing is slower than that, frames are simulated without being shown
// until the game has caught up, so the game never runs in slow motion, only with fewer pictures.
// When the game runs ahead (a fast screen), the caller waits.
#include <functional>

namespace game {

class FramePacer {
public:
    using Clock = std::function<double()>;  // seconds, steadily increasing

    FramePacer(double frameTime, Clock clock);

    struct Step {
        bool present = false;  // draw this frame
        double wait = 0;       // seconds to wait before the next frame
    };
    // After each simulated frame: `gameSeconds` is the game time the frames have covered.
    Step afterFrame(double gameSeconds);

    // Pictures shown per wall-clock second so far, and how many frames went undrawn.
    double presentsPerSecond() const;
    long skipped() const { return skipped_; }
    // Seconds of game time given up because even the simulation alone could not keep up.
    double lostSeconds() const { return lost_; }
    // True once frames have been skipped to keep up (so it can be said once).
    bool catchingUp() const { return skipped_ > 0; }

    // Drawing at least this often keeps the picture alive even while catching up, unless one
    // picture costs more than a third of that: then a third of the time at most goes to drawing.
    static constexpr double kMaxPresentGap = 0.25;
    // Behind by more than this, the simulation itself is too slow; the rest is dropped.
    static constexpr double kMaxLag = 0.5;

private:
    double frameTime_;
    Clock clock_;
    double start_ = -1;
    double lastPresent_ = -1;
    double lastCall_ = -1;
    double presentCost_ = 0;  // measured: from the frame that was drawn to the next call
    bool presentedLast_ = false;
    double lost_ = 0;
    long presents_ = 0;
    long skipped_ = 0;
    double firstPresent_ = -1;
};

}  // namespace game
