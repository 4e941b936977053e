/*
 * Plays weighted animation clips on an object and the bones below it. The public clips list is the
 * input; sync() turns it into one AnimationState per clip name, and the play, fade and stop calls
 * only change those states. Each frame step() advances times and fades and collects the events
 * passed, deliver() sends those events to the object's components, and pose() blends the sampled
 * curves into the transforms. step() has to come before pose(), since it leaves in ending_ the
 * clips that finished this frame and still need their last pose.
 */
#include "platform/ClipPlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/World.h"

namespace pf {

namespace {
// Bounds the event walk of one frame when a looping clip runs very fast.
constexpr int kMaxPieces = 1000;
// Slack for rounding, so that a fade whose last step falls a hair short still finishes in that
// step.
constexpr float kFadeEps = 1e-6f;

// Loop keeps forward time in [0, L) and backward time in (0, L], so that a frame landing
// exactly on a wrap point does not fire that point's events twice.
double wrapForward(double t, double period) {
    // fmod keeps the sign of t, so a negative time needs one period added: t = -0.25 with period 2
    // gives 1.75. For a tiny negative r that sum can round up to the period itself, which the last
    // test turns into 0 to keep the range half open.
    double r = std::fmod(t, period);
    if (r < 0) r += period;
    if (r >= period) r = 0;
    return r;
}
// The mirror case: a multiple of the period becomes the period and not 0, so t = 2 with period 2
// stays 2 and backward travel has the whole clip ahead of it.
double wrapBackward(double t, double period) {
    double r = std::fmod(t, period);
    if (r <= 0) r += period;
    return r;
}

// Events whose time lies between local times a and b, in the order of travel.
void firePiece(const AnimationClip& clip, double a, double b, bool inclA, bool inclB,
               std::vector<ClipPlayer::FiredEvent>& out) {
    auto push = [&](const AnimationEvent& e) { out.push_back({clip.name, e}); };
    // Both branches rely on clip.events being sorted by time. When a equals b, an event at that
    // point fires only if both ends are included.
    if (a <= b) {
        for (auto& e : clip.events) {
            double t = e.time;
            if ((t > a || (inclA && t == a)) && (t < b || (inclB && t == b))) push(e);
        }
    } else {
        for (auto it = clip.events.rbegin(); it != clip.events.rend(); ++it) {
            double t = it->time;
            if ((t < a || (inclA && t == a)) && (t > b || (inclB && t == b))) push(*it);
        }
    }
}

// Returns the clip-local point whose events fired at the end of the walk, or -1.
// skipStart: a local point whose events already fired (at the end of the previous step).
double collectEvents(const AnimationClip& clip, AnimationWrapMode wrap, double t0, double t1, double skipStart,
                     std::vector<ClipPlayer::FiredEvent>& out) {
    // Local times here are not negative, so -1 can stand for "no point" both in the result and in
    // skipStart.
    if (t0 == t1) return -1;
    const double L = clip.length;
    const bool forward = t1 > t0;
    double remaining = std::fabs(t1 - t0);
    double edge = -1;
    auto startIncl = [&](double a) { return a != skipStart; };

    // The walk is cut at each wrap. With L = 2, going from 1.5 to 4.5 fires 1.5 to 2, then 0 to 2,
    // then 0 up to but not including 0.5. The open end is left for the next frame, which includes
    // its start.
    if (wrap == AnimationWrapMode::Loop && L > 0) {
        if (forward) {
            double s = wrapForward(t0, L);
            bool incl = startIncl(s);
            // Reaching kMaxPieces drops the remaining events only; the new time is worked out
            // separately in applyWrap().
            for (int i = 0; i < kMaxPieces; ++i) {
                double room = L - s;
                if (remaining < room) {
                    firePiece(clip, s, s + remaining, incl, false, out);
                    break;
                }
                firePiece(clip, s, L, incl, true, out);
                remaining -= room;
                s = 0;
                incl = true;
                // The frame ended exactly on the wrap. The events at L have fired but those at 0
                // have not, so L is returned: the next forward step starts at 0, finds it differs
                // from L and fires them.
                if (remaining <= 0) {
                    edge = L;
                    break;
                }
            }
        } else {
            double s = wrapBackward(t0, L);
            bool incl = startIncl(s);
            for (int i = 0; i < kMaxPieces; ++i) {
                double room = s;
                if (remaining < room) {
                    firePiece(clip, s, s - remaining, incl, false, out);
                    break;
                }
                firePiece(clip, s, 0, incl, true, out);
                remaining -= room;
                s = L;
                incl = true;
                if (remaining <= 0) {
                    edge = 0;
                    break;
                }
            }
        }
        return edge;
    }

    if (wrap == AnimationWrapMode::PingPong && L > 0) {
        // Unwrapped time u runs over [0, 2L): up through the clip, then back down.
        const double P = 2 * L;
        // With L = 2, going from 1.5 to 2.5 climbs from 1.5 to 2, then descends from 2 to 1.5,
        // because u = 2.5 maps to 4 - 2.5. Events at the turn belong to the first piece alone.
        double u = forward ? wrapForward(t0, P) : wrapBackward(t0, P);
        auto local = [&](double x, bool firstHalf) { return firstHalf ? x : P - x; };
        bool first = true;
        (void)startIncl;
        for (int i = 0; i < kMaxPieces && remaining > 0; ++i) {
            if (forward) {
                bool firstHalf = u < L;
                double end = firstHalf ? L : P;
                double room = end - u;
                bool reached = remaining >= room;
                double take = reached ? room : remaining;
                double a = local(u, firstHalf), b = local(u + take, firstHalf);
                firePiece(clip, a, b, first ? startIncl(a) : false, reached, out);
                // The edge is remembered in clip time, not unwrapped time, so the next step can
                // compare it with its own start on either half.
                edge = reached ? b : -1;
                remaining -= take;
                u += take;
                if (u >= P) u -= P;
                if (!reached) break;
            } else {
                // Backward u lies in (0, 2L], so u = L already belongs to the first half here,
                // while forward it belongs to the second. This way a piece always has some length
                // to cover.
                bool firstHalf = u <= L;
                double startOfHalf = firstHalf ? 0 : L;
                double room = u - startOfHalf;
                bool reached = remaining >= room;
                double take = reached ? room : remaining;
                double a = local(u, firstHalf), b = local(u - take, firstHalf);
                firePiece(clip, a, b, first ? startIncl(a) : false, reached, out);
                edge = reached ? b : -1;
                remaining -= take;
                u -= take;
                if (u <= 0) u += P;
                if (!reached) break;
            }
            first = false;  // every later piece starts at a turn, whose events just fired
        }
        return edge;
    }

    // Once and ClampForever: one piece inside the clip.
    if (forward) {
        // Past the end nothing is left to pass. A clip of zero length at time 0 is let through,
        // otherwise its events could never fire.
        if (t0 >= L && !(L == 0 && t0 == 0)) return -1;
        double a = std::max(t0, 0.0);
        firePiece(clip, a, std::min(t1, L), startIncl(a), t1 >= L, out);
        return t1 >= L ? L : -1;
    }
    if (t0 <= 0 && !(L == 0 && t0 == 0)) return -1;
    double a = std::min(t0, L);
    firePiece(clip, a, std::max(t1, 0.0), startIncl(a), t1 <= 0, out);
    return t1 <= 0 ? 0 : -1;
}

// The keys start with "clip:", "event:" or "bone:", because one list serves all three kinds of
// message and equal names must not silence each other.
bool reportOnce(std::vector<std::string>& seen, std::string key) {
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) return false;
    seen.push_back(std::move(key));
    return true;
}

// q and -q are the same rotation, but summing them would cancel out. Flipping q towards the sum
// avoids that. The result is not of unit length; the caller normalises it after the last add.
Quat alignedAdd(const Quat& sum, const Quat& q, float w) {
    Quat a = q;
    if (glm::dot(sum, q) < 0) a = -q;
    return sum + a * w;
}
}  // namespace

// ---- AnimationState ------------------------------------------------------------------------

float AnimationState::normalizedTime() const {
    // Not limited to 0..1: a ClampForever clip of length 2 at time 5 gives 2.5.
    float L = length();
    return L > 0 ? time / L : 0.f;
}

// A time that is not finite would stick, as step() refuses to advance from it.
void AnimationState::setNormalizedTime(float t) {
    if (!std::isfinite(t)) return;
    time = t * length();
}

// The state's own mode wins, then the player's, then Once. sync() copies the clip's mode into a
// new state, so a clip with a mode of its own is not affected by the player's.
AnimationWrapMode AnimationState::effectiveWrapMode() const {
    if (wrapMode != AnimationWrapMode::Default) return wrapMode;
    if (player_ && player_->wrapMode != AnimationWrapMode::Default) return player_->wrapMode;
    return AnimationWrapMode::Once;
}

// ---- ClipPlayer ------------------------------------------------------------------------------

ClipPlayer::ClipPlayer() = default;
ClipPlayer::~ClipPlayer() = default;

// Only the set-up is described. Times, weights and fades live in the states, which sync() rebuilds
// from clips.
void ClipPlayer::describe(ClassBuilder<ClipPlayer>& c) {
    c.field("clips", &ClipPlayer::clips);
    c.field("defaultClip", &ClipPlayer::defaultClip);
    c.field("playAutomatically", &ClipPlayer::playAutomatically);
    c.field("wrapMode", &ClipPlayer::wrapMode);
}

void ClipPlayer::awake() {
    world().animation().add(this);
    sync();
}

// An empty defaultClip is accepted silently here, whereas calling play() without a name logs an
// error.
void ClipPlayer::start() {
    if (playAutomatically && !defaultClip.empty()) play(defaultClip);
}

// Code may edit clips directly, so the methods that look at states call this first. The comparison
// is by clip pointer: adding, removing or swapping a clip is noticed, but renaming one in place is
// not.
void ClipPlayer::sync() {
    if (clips == synced_) return;
    std::vector<std::unique_ptr<AnimationState>> next;
    for (auto& c : clips) {
        if (!c) continue;
        // A later clip of the same name replaces an earlier one.
        auto dup = std::find_if(next.begin(), next.end(), [&](auto& s) { return s->name_ == c->name; });
        if (dup != next.end()) {
            (*dup)->clip_ = c;
            continue;
        }
        // A surviving name keeps its state object, and with it the time, weight and any pointer a
        // caller holds. The null test is needed because states already moved into next leave empty
        // slots behind.
        auto old = std::find_if(states_.begin(), states_.end(), [&](auto& s) { return s && s->name_ == c->name; });
        if (old != states_.end()) {
            (*old)->clip_ = c;
            next.push_back(std::move(*old));
            continue;
        }
        auto s = std::make_unique<AnimationState>();
        s->name_ = c->name;
        s->clip_ = c;
        s->wrapMode = c->wrapMode;
        s->player_ = this;
        next.push_back(std::move(s));
    }
    // States whose name is gone are destroyed here, even while playing, so pointers to them become
    // invalid.
    states_ = std::move(next);
    synced_ = clips;
}

AnimationState* ClipPlayer::findState(std::string_view name) {
    sync();
    for (auto& s : states_)
        if (s->name_ == name) return s.get();
    return nullptr;
}

AnimationState* ClipPlayer::require(std::string_view name, const char* what) {
    if (AnimationState* s = findState(name)) return s;
    log::error("Clip player on '" + gameObject().name + "': no clip named '" + std::string(name) + "' to " + what);
    return nullptr;
}

// Adds a clip, or replaces the one of the same name, and returns its state. Null is returned, with
// an error logged, when there is no clip or no name.
AnimationState* ClipPlayer::addClip(AnimationClipPtr clip, std::string newName) {
    if (!clip) {
        log::error("Clip player on '" + gameObject().name + "': addClip was given no clip");
        return nullptr;
    }
    if (!newName.empty() && newName != clip->name) {
        // The clip may be shared with other players, so the new name goes on a copy.
        auto copy = std::make_shared<AnimationClip>(*clip);
        copy->name = std::move(newName);
        clip = std::move(copy);
    }
    if (clip->name.empty()) {
        log::error("Clip player on '" + gameObject().name + "': a clip needs a name");
        return nullptr;
    }
    std::string name = clip->name;
    // There must be no sync() between this removal and the push_back. As it stands, sync() sees
    // only the finished list, so a state of this name lives on with its time and weight and simply
    // takes the new clip.
    std::erase_if(clips, [&](const AnimationClipPtr& c) { return c && c->name == name; });
    clips.push_back(std::move(clip));
    return findState(name);
}

AnimationState* ClipPlayer::addClip(AnimationClip clip) {
    return addClip(std::make_shared<AnimationClip>(std::move(clip)));
}

void ClipPlayer::removeClip(std::string_view name) {
    std::erase_if(clips, [&](const AnimationClipPtr& c) { return c && c->name == name; });
    sync();
}

size_t ClipPlayer::clipCount() {
    sync();
    return states_.size();
}

AnimationState* ClipPlayer::state(std::string_view name) { return findState(name); }

// Unlike state(), this gives a usable object for an unknown name. The placeholder is not in
// states_, so nothing written to it is played, and one object serves every unknown name: a second
// lookup resets what the first returned.
AnimationState& ClipPlayer::operator[](std::string_view name) {
    if (AnimationState* s = findState(name)) return *s;
    if (reportOnce(reported_, "clip:" + std::string(name)))
        log::error("Clip player on '" + gameObject().name + "': no clip named '" + std::string(name) + "'");
    if (!placeholder_) {
        placeholder_ = std::make_unique<AnimationState>();
        placeholder_->clip_ = std::make_shared<AnimationClip>();
        placeholder_->player_ = this;
    }
    // Whatever a caller wrote into it last time is forgotten.
    AnimationState& p = *placeholder_;
    p.time = 0;
    p.speed = 1;
    p.weight = 0;
    p.enabled = false;
    p.wrapMode = AnimationWrapMode::Default;
    p.layer = 0;
    p.blendMode = AnimationBlendMode::Blend;
    p.name_ = std::string(name);
    return p;
}

std::vector<AnimationState*> ClipPlayer::states() {
    sync();
    std::vector<AnimationState*> out;
    for (auto& s : states_) out.push_back(s.get());
    return out;
}

// forgetEdge() is needed because the time set here, 0, may equal the remembered edgeTime_; step()
// would then take the restart for a continued run and skip events at the start.
void ClipPlayer::stopState(AnimationState& s) {
    s.enabled = false;
    s.time = 0;
    s.weight = 0;
    s.fading_ = false;
    s.stopWhenFaded_ = false;
    s.forgetEdge();
}

// Stops the other clips of the same layer at once and leaves other layers alone. A clip that is
// already running keeps its time, so calling this every frame does not restart it.
bool ClipPlayer::play(std::string_view name) {
    AnimationState* s = require(name, "play");
    if (!s) return false;
    for (auto& o : states_)
        if (o.get() != s && o->layer == s->layer && o->enabled) stopState(*o);
    if (!s->enabled) s->forgetEdge();
    s->enabled = true;
    s->weight = 1;
    s->fading_ = false;
    s->stopWhenFaded_ = false;
    return true;
}

bool ClipPlayer::play() {
    if (defaultClip.empty()) {
        log::error("Clip player on '" + gameObject().name + "': no default clip to play");
        return false;
    }
    return play(defaultClip);
}

bool ClipPlayer::crossFade(std::string_view name, float fadeLength) {
    AnimationState* s = require(name, "cross-fade to");
    if (!s) return false;
    // Written as a negation so that NaN also takes this path and never reaches the division.
    if (!(fadeLength > 0)) return play(name);
    float rate = 1.f / fadeLength;
    for (auto& o : states_) {
        if (o.get() == s || o->layer != s->layer || !o->enabled) continue;
        o->fading_ = true;
        o->fadeTarget_ = 0;
        o->fadeRate_ = rate;
        // The old clips stay enabled, and keep firing events, until step() finishes their fade and
        // stops them.
        o->stopWhenFaded_ = true;
    }
    if (!s->enabled) s->forgetEdge();
    s->enabled = true;
    s->fading_ = true;
    s->fadeTarget_ = 1;
    s->fadeRate_ = rate;
    s->stopWhenFaded_ = false;
    return true;
}

// Changes this clip only. Because stopWhenFaded_ is off, a clip blended to weight 0 stays enabled:
// its time runs on and its events still fire.
bool ClipPlayer::blend(std::string_view name, float targetWeight, float fadeLength) {
    AnimationState* s = require(name, "blend");
    if (!s) return false;
    if (!std::isfinite(targetWeight)) targetWeight = 1;
    s->enabled = true;
    s->stopWhenFaded_ = false;
    if (!(fadeLength > 0)) {
        s->weight = targetWeight;
        s->fading_ = false;
    } else {
        s->fading_ = true;
        s->fadeTarget_ = targetWeight;
        s->fadeRate_ = 1.f / fadeLength;
    }
    return true;
}

void ClipPlayer::stop(std::string_view name) {
    if (AnimationState* s = findState(name)) stopState(*s);
}

void ClipPlayer::stop() {
    sync();
    for (auto& s : states_) stopState(*s);
}

// Tells whether the state is enabled, whatever its weight; a clip at weight 0 counts as playing.
bool ClipPlayer::isPlaying(std::string_view name) {
    AnimationState* s = findState(name);
    return s && s->enabled;
}

bool ClipPlayer::isPlaying() {
    sync();
    for (auto& s : states_)
        if (s->enabled) return true;
    return false;
}

// Moves the time only; a playing clip goes on from the start and a stopped one stays stopped.
void ClipPlayer::rewind(std::string_view name) {
    if (AnimationState* s = findState(name)) {
        s->time = 0;
        s->forgetEdge();
    }
}

void ClipPlayer::rewind() {
    sync();
    for (auto& s : states_) {
        s->time = 0;
        s->forgetEdge();
    }
}

// Poses from the states as they stand, without moving time or firing events. Clips that ended in
// the last step are dropped first, so they do not show again.
void ClipPlayer::sample() {
    ending_.clear();
    pose();
}

// ---- advancing ------------------------------------------------------------------------------

void ClipPlayer::applyWrap(AnimationState& s, AnimationWrapMode wrap, double L, double delta, double t1) {
    // The direction picks the wrap function, to agree with the ranges collectEvents() walks: with
    // L = 2, reaching exactly 2 forward stores 0, and reaching exactly 0 backward stores 2.
    switch (wrap) {
        case AnimationWrapMode::Loop:
            s.time = L > 0 ? float(delta < 0 ? wrapBackward(t1, L) : wrapForward(t1, L)) : 0.f;
            break;
        case AnimationWrapMode::PingPong:
            s.time = L > 0 ? float(delta < 0 ? wrapBackward(t1, 2 * L) : wrapForward(t1, 2 * L)) : 0.f;
            break;
        // Time runs on past the end, and sampleTime() holds the pose: time 3 on a clip of length 2
        // samples at 2.
        case AnimationWrapMode::ClampForever: s.time = float(t1); break;
        default:
            if ((delta > 0 && t1 >= L) || (delta < 0 && t1 <= 0)) {
                // Posed at its end this frame, then stopped and rewound.
                if (s.clip_->hasCurves() && s.weight > 0) ending_.push_back({&s, float(std::clamp(t1, 0.0, L)), s.weight});
                // The end time and weight had to be copied into ending_ first, since this clears
                // both.
                stopState(s);
                return;
            }
            s.time = float(t1);
            break;
    }
}

// Advances every enabled state by dt and appends the events it passes to `events`, whatever its
// weight. Nothing is sent from here, so no handler can change states_ during the loop.
void ClipPlayer::step(float dt, std::vector<FiredEvent>& events) {
    sync();
    ending_.clear();
    for (auto& sp : states_) {
        AnimationState& s = *sp;
        if (!s.enabled) continue;
        const AnimationWrapMode wrap = s.effectiveWrapMode();
        const double L = s.length();
        const double t0 = s.time;
        const double delta = double(dt) * double(s.speed);
        const double t1 = t0 + delta;
        if (delta == 0 || !std::isfinite(t1)) {
            // Nothing moves; fades still run.
        } else {
            // The remembered edge counts only if the time is still what the last step left. If a
            // caller has moved it, the skip is void and events at the new point fire.
            double skip = s.time == s.edgeTime_ ? s.edgeLocal_ : -1;
            double edge = s.clip_->events.empty() ? -1 : collectEvents(*s.clip_, wrap, t0, t1, skip, events);
            applyWrap(s, wrap, L, delta, t1);
            // stopState() has already cleared the edge, and storing one below would bring it back.
            if (!s.enabled) continue;  // a Once clip that ended
            s.edgeLocal_ = edge;
            // Must follow applyWrap(), because the next step compares against the wrapped time.
            s.edgeTime_ = s.time;
        }

        if (s.fading_ && dt > 0) {
            float stepW = s.fadeRate_ * dt;
            float diff = s.fadeTarget_ - s.weight;
            // The last step lands exactly on the target: at weight 0.95 going to 1 with a step of
            // 0.1, the weight becomes 1 and not 1.05.
            if (std::fabs(diff) <= stepW + kFadeEps) {
                s.weight = s.fadeTarget_;
                s.fading_ = false;
                if (s.fadeTarget_ <= 0 && s.stopWhenFaded_) stopState(s);
            } else {
                s.weight += diff > 0 ? stepW : -stepW;
            }
        }
    }
}

// A handler may destroy or deactivate the object, so this is checked before each event and the
// rest are dropped once it happens.
void ClipPlayer::deliver(const std::vector<FiredEvent>& events) {
    for (auto& f : events) {
        if (destroyRequested() || !gameObject().activeInHierarchy()) return;
        bool handled = false;
        // Receivers are looked up beforehand so that an event nobody handles gives one warning per
        // clip and function, not one on every loop.
        for (auto& c : gameObject().components())
            if (c->classInfo().findMessage(f.event.function)) handled = true;
        if (!handled) {
            if (reportOnce(reported_, "event:" + f.clip + "/" + f.event.function))
                log::warning("Animation event '" + f.event.function + "' of clip '" + f.clip + "' on '" +
                             gameObject().name + "' has no receiver");
            continue;
        }
        gameObject().sendMessage(f.event.function, f.event.argument);
    }
}

// Maps a state's running time to a point on its curves. PingPong folds the second half back: with
// L = 2, time 2.5 gives 4 - 2.5 = 1.5. A Loop time of exactly L, which backward play can leave,
// samples at 0.
float ClipPlayer::sampleTime(const AnimationState& s, float t) const {
    const float L = s.length();
    if (L <= 0) return 0;
    switch (s.effectiveWrapMode()) {
        case AnimationWrapMode::Loop: return float(wrapForward(t, L));
        case AnimationWrapMode::PingPong: {
            float u = float(wrapForward(t, 2.0 * L));
            return u <= L ? u : 2 * L - u;
        }
        default: return std::clamp(t, 0.f, L);
    }
}

// Finds a bone by its path below this object, the empty path being the object itself. A failed
// search is not cached, so a bone added later is found, though the warning comes only once.
Transform* ClipPlayer::bone(const std::string& path) {
    if (path.empty()) return &transform();
    auto it = bones_.find(path);
    if (it != bones_.end()) {
        // A cached bone is used only while its object exists and is still under this transform;
        // otherwise the path is searched again.
        if (GameObject* o = it->second.get(); o && o->transform().isChildOf(transform())) return &o->transform();
    }
    Transform* t = transform().find(path);
    if (!t) {
        if (reportOnce(reported_, "bone:" + path))
            log::warning("Clip player on '" + gameObject().name + "': no bone at '" + path + "'");
        return nullptr;
    }
    bones_[path] = &t->gameObject();
    return t;
}

void ClipPlayer::pose() {
    std::vector<Contribution> parts;
    // Event handlers may have removed a clip that ended this step.
    for (auto& e : ending_)
        if (std::any_of(states_.begin(), states_.end(), [&](auto& s) { return s.get() == e.state; })) parts.push_back(e);
    for (auto& s : states_)
        if (s->enabled && s->weight > 0 && s->clip_->hasCurves()) parts.push_back({s.get(), s->time, s->weight});
    // Emptied so that another pose() before the next step does not apply the ended clips twice.
    // With no contributions at all, the bones are left where they are.
    ending_.clear();
    if (!parts.empty()) poseWith(parts);
}

// Works in two passes. The first samples every clip and stores its values per bone, split into
// position, rotation and scale; the second combines them and writes the bones. Writing during the
// first pass would spoil it, since later clips fill the axes they lack from the bone's present
// values.
void ClipPlayer::poseWith(const std::vector<Contribution>& parts) {
    enum Group { Pos, Rot, Scl };
    struct Entry {
        int layer;
        float weight;
        Vec3 v;
        Quat q;
    };
    struct Additive {
        float weight;
        Vec3 dv;
        Quat dq;
    };
    struct BoneAcc {
        std::vector<Entry> blend[3];
        std::vector<Additive> add[3];
    };
    std::map<std::string, BoneAcc> acc;

    for (const Contribution& part : parts) {
        const AnimationState& s = *part.state;
        const AnimationClip& clip = *s.clip_;
        const float t = sampleTime(s, part.time);
        const bool additive = s.blendMode == AnimationBlendMode::Additive;

        // Gather this clip's bones in first-seen order.
        std::vector<std::string> paths;
        for (auto& c : clip.curves)
            if (std::find(paths.begin(), paths.end(), c.path) == paths.end()) paths.push_back(c.path);

        for (const std::string& path : paths) {
            Transform* b = bone(path);
            if (!b) continue;
            // Values the clip does not animate come from the bone as it stands.
            Vec3 pos = b->localPosition(), pos0 = pos;
            Vec3 scl = b->localScale(), scl0 = scl;
            Quat rq = b->localRotation(), rq0 = rq;
            Vec3 eul = b->localEulerAngles(), eul0 = eul;
            bool hasPos = false, hasScl = false, hasQuat = false, hasEuler = false;
            for (auto& c : clip.curves) {
                if (c.path != path) continue;
                float v = c.curve.evaluate(t);
                // The value at time 0 is the reference for additive clips, which contribute only
                // their difference from it.
                float v0 = c.curve.evaluate(0);
                int p = int(c.property);
                // These tests depend on the order of CurveProperty: position, quaternion, Euler
                // angles, then scale, each group in axis order. Position has to start at 0,
                // because p is used directly as the index.
                if (c.property <= CurveProperty::PositionZ) {
                    pos[p] = v, pos0[p] = v0, hasPos = true;
                } else if (c.property <= CurveProperty::RotationW) {
                    int k = p - int(CurveProperty::RotationX);
                    // glm stores w first only in its constructor; members are x, y, z, w.
                    float* dst[4] = {&rq.x, &rq.y, &rq.z, &rq.w};
                    float* dst0[4] = {&rq0.x, &rq0.y, &rq0.z, &rq0.w};
                    *dst[k] = v, *dst0[k] = v0, hasQuat = true;
                } else if (c.property <= CurveProperty::EulerZ) {
                    int k = p - int(CurveProperty::EulerX);
                    eul[k] = v, eul0[k] = v0, hasEuler = true;
                } else {
                    int k = p - int(CurveProperty::ScaleX);
                    scl[k] = v, scl0[k] = v0, hasScl = true;
                }
            }
            // A quaternion of almost no length cannot be normalised, so it becomes the identity.
            auto unit = [](Quat q) {
                float len = glm::length(q);
                return len > 1e-6f ? q / len : identity();
            };
            // If a clip has both quaternion and Euler curves for a bone, the quaternion wins.
            Quat rot = hasQuat ? unit(rq) : euler(eul);
            Quat rot0 = hasQuat ? unit(rq0) : euler(eul0);
            BoneAcc& a = acc[path];
            if (additive) {
                if (hasPos) a.add[Pos].push_back({part.weight, pos - pos0, identity()});
                // The turn from the reference to the sampled rotation, to be multiplied on the
                // right: a bone standing at rot0 ends up exactly at rot.
                if (hasQuat || hasEuler) a.add[Rot].push_back({part.weight, {}, inverse(rot0) * rot});
                if (hasScl) a.add[Scl].push_back({part.weight, scl - scl0, identity()});
            } else {
                if (hasPos) a.blend[Pos].push_back({s.layer, part.weight, pos, identity()});
                if (hasQuat || hasEuler) a.blend[Rot].push_back({s.layer, part.weight, {}, rot});
                if (hasScl) a.blend[Scl].push_back({s.layer, part.weight, scl, identity()});
            }
        }
    }

    for (auto& [path, a] : acc) {
        Transform* b = bone(path);
        if (!b) continue;
        for (int g = 0; g < 3; ++g) {
            auto& entries = a.blend[g];
            bool wrote = false;
            Vec3 v{0, 0, 0};
            Quat q = g == Rot ? b->localRotation() : identity();
            if (!entries.empty()) {
                // Higher layers take weight first; what is left goes to the lower ones.
                std::stable_sort(entries.begin(), entries.end(), [](auto& x, auto& y) { return x.layer > y.layer; });
                // Say layer 1 has one clip of weight 0.7 and layer 0 two of 0.5. Layer 1 takes
                // 0.7, leaving 0.3; layer 0 sums to 1, so k is 0.3 and each of its clips counts
                // 0.15.
                float remaining = 1, total = 0;
                Vec3 vs{0, 0, 0};
                Quat qs(0, 0, 0, 0);
                size_t i = 0;
                while (i < entries.size() && remaining > 0) {
                    size_t j = i;
                    float layerW = 0;
                    while (j < entries.size() && entries[j].layer == entries[i].layer) layerW += entries[j++].weight;
                    float take = std::min(layerW, remaining);
                    // Weights are scaled down only when a layer asks for more than is left; a
                    // layer summing to 0.8 with 1 remaining keeps k at 1.
                    float k = layerW > 0 ? take / layerW : 0;
                    for (size_t n = i; n < j; ++n) {
                        float w = entries[n].weight * k;
                        vs += entries[n].v * w;
                        qs = alignedAdd(qs, entries[n].q, w);
                    }
                    total += take;
                    remaining -= take;
                    i = j;
                }
                if (total > 0) {
                    // Dividing by the weight handed out means a lone clip at weight 0.25 still
                    // sets the full pose. Weights decide the shares between clips, not how far the
                    // bone moves from where it stood.
                    v = vs / total;
                    float len = glm::length(qs);
                    // Rotations that nearly cancel have no usable direction, so the bone keeps its
                    // present rotation.
                    q = len > 1e-6f ? qs / len : q;
                    wrote = true;
                }
            }
            if (!a.add[g].empty()) {
                // Additive clips go on top of the blended value, or of the bone's present one when
                // no blended clip set this part. For rotation v is filled too, but only q gets
                // written.
                if (!wrote) {
                    v = g == Pos ? b->localPosition() : b->localScale();
                    q = b->localRotation();
                }
                for (auto& d : a.add[g]) {
                    v += d.dv * d.weight;
                    // Slerp from the identity scales the turn by the weight: 90 degrees at weight
                    // 0.5 adds 45.
                    q = q * slerp(identity(), d.dq, d.weight);
                }
                wrote = true;
            }
            // Parts that no clip animates are not written, so values set by other code stay.
            if (!wrote) continue;
            if (g == Pos) b->setLocalPosition(v);
            else if (g == Rot) b->setLocalRotation(q);
            else b->setLocalScale(v);
        }
    }
}

}  // namespace pf
