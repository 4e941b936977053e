#pragma once
// A sound source at its object's position, and the listener that hears the scene.
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace pf {

class AudioSource : public Component {
public:
    // ---- fields ----
    AudioClipPtr clip;
    float volume = 1;  // 0..1 (clamped where it is used)
    float pitch = 1;   // playback rate; negative plays backwards
    bool loop = false;
    bool playOnAwake = true;  // plays the clip whenever the source becomes enabled
    bool mute = false;
    float spatialBlend = 1;  // 0 = flat, 1 = fully positioned
    float minDistance = 1;
    float maxDistance = 500;
    AudioRolloff rolloff = AudioRolloff::Logarithmic;
    bool ignoreListenerPause = false;
    bool ignoreListenerVolume = false;

    struct OneShot {
        uint64_t id = 0;
        AudioClipPtr clip;
        float volumeScale = 1;
        float time = 0;  // play position
    };

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    // Starts the clip from its beginning (also when it was playing or paused).
    void play();
    // Starts after `delay` seconds of audio time.
    void playDelayed(float delay);
    // Plays a clip once on top of whatever plays, at volume x volumeScale; stop() ends it.
    void playOneShot(const AudioClipPtr& c, float volumeScale = 1);
    void stop();
    void pause();
    void unPause();
    // The clip, or a one-shot, is sounding (paused sources are not; the listener's global
    // pause does not change this).
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    bool clipPlaying() const { return playing_ && !paused_; }
    float time() const { return time_; }
    void setTime(float t);

    const std::vector<OneShot>& oneShots() const { return oneShots_; }  // still sounding
    const std::vector<OneShot>& oneShotHistory() const { return oneShotHistory_; }  // every one asked (bounded)
    uint64_t voiceId() const { return voiceId_; }

    // Audio service: advances play positions by dt seconds of audio time.
    void advance(float dt);

    static void describe(ClassBuilder<AudioSource>& c);

private:
    friend class Audio;
    bool usable(const char* what) const;
    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0;
    float delay_ = 0;
    uint64_t voiceId_ = 0;
    std::vector<OneShot> oneShots_;
    std::vector<OneShot> oneShotHistory_;
};

class AudioListener : public Component {
public:
    void awake() override;

    // Global pause and volume; the same values as Audio::paused() / Audio::volume().
    static void setPause(bool p) { Audio::setPaused(p); }
    static bool pause() { return Audio::paused(); }
    static void setVolume(float v) { Audio::setVolume(v); }
    static float volume() { return Audio::volume(); }

    static void describe(ClassBuilder<AudioListener>& c);
};

}  // namespace pf
