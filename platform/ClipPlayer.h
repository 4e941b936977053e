#pragma once
// The "animation" component of an object: named clips, each with its playback state, played,
// cross-faded and blended by weight; advanced by the Animation service once per frame.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Animation.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace pf {

class ClipPlayer;

// Playback state of one clip on one player. Plain fields can be set at any time; setting
// `time` moves the play head without firing the events in between.
class AnimationState {
public:
    float time = 0;    // seconds; Loop keeps it in 0..length, ClampForever lets it grow
    float speed = 1;   // may be negative (plays backwards) or large
    float weight = 0;  // blend weight; play() sets 1, stop() sets 0
    bool enabled = false;  // playing (advanced and posed)
    AnimationWrapMode wrapMode = AnimationWrapMode::Default;
    int layer = 0;
    AnimationBlendMode blendMode = AnimationBlendMode::Blend;

    const std::string& name() const { return name_; }
    float length() const { return clip_ ? clip_->length : 0.f; }
    float normalizedTime() const;
    void setNormalizedTime(float t);
    const AnimationClip& clip() const { return *clip_; }
    AnimationClipPtr clipPtr() const { return clip_; }
    // The mode in force: own, else the player's, else Once.
    AnimationWrapMode effectiveWrapMode() const;
    bool isPlaying() const { return enabled; }
    bool fading() const { return fading_; }
    float fadeTarget() const { return fadeTarget_; }

private:
    friend class ClipPlayer;
    std::string name_;
    AnimationClipPtr clip_;
    const ClipPlayer* player_ = nullptr;
    bool fading_ = false;
    float fadeTarget_ = 0;
    float fadeRate_ = 0;  // weight per second
    bool stopWhenFaded_ = false;
    // The clip-local point whose events fired at the very end of the last step, and the time
    // that step left; a step starting there must not fire them again.
    double edgeLocal_ = -1;
    float edgeTime_ = -1;
    void forgetEdge() { edgeLocal_ = -1, edgeTime_ = -1; }
};

class ClipPlayer : public Component {
public:
    // ---- fields (scene and template files) ----
    std::vector<AnimationClipPtr> clips;  // "clips": clip objects or registered clip names
    std::string defaultClip;              // played by play() without a name and by playAutomatically
    bool playAutomatically = true;
    AnimationWrapMode wrapMode = AnimationWrapMode::Default;  // for clips whose own mode is Default

    ClipPlayer();
    ~ClipPlayer() override;

    void awake() override;
    void start() override;

    // ---- clips ----
    // Adds (or replaces) the clip under its own name or under newName.
    AnimationState* addClip(AnimationClipPtr clip, std::string newName = {});
    AnimationState* addClip(AnimationClip clip);
    void removeClip(std::string_view name);
    size_t clipCount();
    // The state of a clip, or null. Pointers stay valid until the clip is removed or replaced.
    AnimationState* state(std::string_view name);
    AnimationState* clip(std::string_view name) { return state(name); }
    // Never null: a missing name logs an error once and gives a detached placeholder state
    // that never plays, so a typo in clip data does not bring the game down.
    AnimationState& operator[](std::string_view name);
    // In clip order.
    std::vector<AnimationState*> states();
    AnimationState* defaultState() { return defaultClip.empty() ? nullptr : state(defaultClip); }

    // ---- playback ----
    // Starts the clip at weight 1 and stops the others in its layer; a clip already playing is
    // not rewound. False (and an error logged) when there is no such clip.
    bool play(std::string_view name);
    bool play();  // the default clip
    // Fades the clip in to weight 1 and every other clip of its layer out over fadeLength
    // seconds; a clip that fades out to 0 is stopped and rewound. A clip already playing keeps
    // its time. A fade of 0 switches at once.
    bool crossFade(std::string_view name, float fadeLength = 0.3f);
    // Fades one clip towards targetWeight without touching the others; it starts playing if it
    // was not (a blend to 0 does not stop it).
    bool blend(std::string_view name, float targetWeight = 1.f, float fadeLength = 0.3f);
    void stop(std::string_view name);
    void stop();  // every clip
    bool isPlaying(std::string_view name);
    bool isPlaying();  // any clip
    void rewind(std::string_view name);
    void rewind();
    // Poses the bones for the current times now, without advancing.
    void sample();

    // ---- used by the Animation service ----
    struct FiredEvent {
        std::string clip;
        AnimationEvent event;
    };
    // Advances times, wraps and fades by dt; the events crossed are appended to `events`.
    void step(float dt, std::vector<FiredEvent>& events);
    void deliver(const std::vector<FiredEvent>& events);
    void pose();

    static void describe(ClassBuilder<ClipPlayer>& c);

private:
    struct Contribution {
        const AnimationState* state;
        float time;
        float weight;
    };
    void sync();
    AnimationState* findState(std::string_view name);
    AnimationState* require(std::string_view name, const char* what);
    void stopState(AnimationState& s);
    void applyWrap(AnimationState& s, AnimationWrapMode wrap, double L, double delta, double t1);
    void poseWith(const std::vector<Contribution>& parts);
    Transform* bone(const std::string& path);
    float sampleTime(const AnimationState& s, float t) const;

    std::vector<std::unique_ptr<AnimationState>> states_;
    std::vector<AnimationClipPtr> synced_;  // `clips` as the states were last built from
    std::vector<Contribution> ending_;      // Once clips that ended this step: posed at their end
    std::map<std::string, Ref<GameObject>, std::less<>> bones_;
    std::vector<std::string> reported_;  // missing clip names and receivers already logged
    std::unique_ptr<AnimationState> placeholder_;
};

}  // namespace pf
