/*
 * Holds the playback state of one source: a main clip with position and delay, plus any number of
 * overlapping one-shots. The control methods only change that state and log a record; Audio calls
 * advance() to move it on and reads it to build voices. One paused_ flag covers the main clip and
 * the one-shots together. A source must have gone through awake() before Audio advances or mixes
 * it.
 */
#include "platform/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/World.h"

namespace pf {

namespace {
constexpr size_t kMaxHistory = 256;
}

void AudioSource::describe(ClassBuilder<AudioSource>& c) {
    c.field("clip", &AudioSource::clip);
    c.field("volume", &AudioSource::volume);
    c.field("pitch", &AudioSource::pitch);
    c.field("loop", &AudioSource::loop);
    c.field("playOnAwake", &AudioSource::playOnAwake);
    c.field("mute", &AudioSource::mute);
    c.field("spatialBlend", &AudioSource::spatialBlend);
    c.field("minDistance", &AudioSource::minDistance);
    c.field("maxDistance", &AudioSource::maxDistance);
    c.field("rolloff", &AudioSource::rolloff);
    c.field("ignoreListenerPause", &AudioSource::ignoreListenerPause);
    c.field("ignoreListenerVolume", &AudioSource::ignoreListenerVolume);
}

void AudioSource::awake() { world().audio().add(this); }

void AudioSource::onEnable() {
    // Runs on each enable, not just the first, so a source switched off and on starts over. The
    // clip test avoids play()'s warning.
    if (playOnAwake && clip) play();
}

// A disabled source falls silent, as its object would.
void AudioSource::onDisable() { stop(); }

bool AudioSource::usable(const char* what) const {
    if (isActiveAndEnabled()) return true;
    log::warning("Audio source on '" + gameObject().name + "' cannot " + what + " while it is disabled or inactive");
    return false;
}

void AudioSource::play() {
    if (!usable("play")) return;
    if (!clip) {
        log::warning("Audio source on '" + gameObject().name + "' has no clip to play");
        return;
    }
    playing_ = true;
    paused_ = false;
    time_ = 0;
    delay_ = 0;
    // A restart gets a new id too, which lets a backend tell it from the sound it replaces.
    voiceId_ = world().audio().nextVoiceId();
    world().audio().record({AudioRecord::Play, 0, transform().path(), clip->name, volume, pitch});
}

void AudioSource::playDelayed(float delay) {
    // play() must come first because it clears delay_. The Play record is thus logged now, not
    // when the delay ends.
    play();
    if (playing_ && std::isfinite(delay)) delay_ = std::max(0.f, delay);
}

void AudioSource::playOneShot(const AudioClipPtr& c, float volumeScale) {
    if (!usable("play a one-shot")) return;
    if (!c) {
        log::warning("Audio source on '" + gameObject().name + "': playOneShot was given no clip");
        return;
    }
    // The scale is stored unclamped; Audio::voices() limits the product. A one-shot added while
    // the source is paused waits for unPause() or play().
    if (!std::isfinite(volumeScale)) volumeScale = 1;
    OneShot o{world().audio().nextVoiceId(), c, volumeScale, 0};
    oneShots_.push_back(o);
    if (oneShotHistory_.size() >= kMaxHistory)
        oneShotHistory_.erase(oneShotHistory_.begin(), oneShotHistory_.begin() + kMaxHistory / 2);
    oneShotHistory_.push_back(o);
    world().audio().record({AudioRecord::OneShot, 0, transform().path(), c->name, volume * volumeScale, pitch});
}

void AudioSource::stop() {
    // Recorded before the state is cleared, and only if there was something to stop, so disabling
    // an idle source logs nothing.
    if (playing_ || !oneShots_.empty())
        world().audio().record({AudioRecord::Stop, 0, transform().path(), clip ? clip->name : "", volume, pitch});
    playing_ = false;
    paused_ = false;
    time_ = 0;
    delay_ = 0;
    oneShots_.clear();
}

void AudioSource::pause() {
    if (paused_ || (!playing_ && oneShots_.empty())) return;
    paused_ = true;
    world().audio().record({AudioRecord::Pause, 0, transform().path(), clip ? clip->name : "", volume, pitch});
}

void AudioSource::unPause() {
    if (!paused_) return;
    paused_ = false;
    world().audio().record({AudioRecord::UnPause, 0, transform().path(), clip ? clip->name : "", volume, pitch});
}

// True during a delay as well, before anything is heard. The listener's global pause is not
// considered.
bool AudioSource::isPlaying() const { return !paused_ && (playing_ || !oneShots_.empty()); }

void AudioSource::setTime(float t) {
    if (!std::isfinite(t)) return;
    // Without a clip the position becomes 0. play() resets it, so a start offset has to be set
    // after play().
    time_ = std::clamp(t, 0.f, clip ? clip->length : 0.f);
}

void AudioSource::advance(float dt) {
    if (paused_ || !(dt > 0)) return;
    // Timing follows the rate of playback; its direction does not change how long it lasts.
    const float rate = std::isfinite(pitch) ? std::fabs(pitch) : 0.f;
    if (playing_) {
        float run = dt;
        if (delay_ > 0) {
            delay_ -= dt;
            // The part of the frame left after the delay goes to playback: delay 0.01 with dt
            // 0.016 plays 0.006 seconds. The delay itself is not scaled by pitch.
            run = delay_ < 0 ? -delay_ : 0;
            if (delay_ < 0) delay_ = 0;
        }
        const float L = clip ? clip->length : 0.f;
        if (delay_ <= 0) {
            time_ += run * rate;
            // A missing or zero-length clip ends here even when looping, which also keeps fmod
            // from a zero divisor.
            if (L <= 0) {
                playing_ = false;
                time_ = 0;
            } else if (time_ >= L) {
                if (loop) {
                    // fmod copes with several loops in one long frame: position 2.3 in a 1 second
                    // clip becomes 0.3.
                    time_ = std::fmod(time_, L);
                } else {
                    playing_ = false;
                    time_ = 0;
                }
            }
        }
    }
    // One-shots do not wait for the main clip's delay and take the full dt. At pitch 0 they stand
    // still and remain until stop().
    for (auto& o : oneShots_) o.time += dt * rate;
    std::erase_if(oneShots_, [](const OneShot& o) { return !o.clip || o.time >= o.clip->length; });
}

void AudioListener::awake() { world().audio().add(this); }
void AudioListener::describe(ClassBuilder<AudioListener>&) {}

}  // namespace pf
