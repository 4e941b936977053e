#pragma once
// Sound clips, the clip library, the mix that sound sources make each frame, and the backend
// that plays it (a null backend that only records, when there is no device).
//
// Playback time: sources advance by the unscaled frame time x |pitch|, so a time scale of 0
// (or the pause menu's 0.00001) does not hold sounds; the listener's global pause does.
// setClock(AudioClock::Game) switches to scaled game time.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {
class World;
class AudioSource;
class AudioListener;

struct AudioClip {
    std::string name;
    float length = 0;  // seconds
    int channels = 1;
    int frequency = 44100;
    std::vector<float> samples;  // optional, interleaved; may be empty

    int sampleCount() const { return int(float(frequency) * length + 0.5f); }
};
using AudioClipPtr = std::shared_ptr<const AudioClip>;

// A clip in data: a registered clip name, or an object {"name": "splash", "length": 0.8,
// "channels": 1, "frequency": 44100} that registers the clip if its name is new. null = none.
template <>
struct FieldCodec<AudioClipPtr> {
    static constexpr const char* name = "AudioClip";
    static void read(AudioClipPtr& v, const Json& j, ReadContext& ctx);
    static void write(const AudioClipPtr& v, Json& out);
};

enum class AudioRolloff { Logarithmic, Linear, Custom };  // Custom is treated as Logarithmic
template <>
inline constexpr std::array enumNames<AudioRolloff> = {"Logarithmic", "Linear", "Custom"};

enum class AudioClock { Unscaled, Game };

// One sound that should be heard now: a source's clip or one of its one-shots.
struct AudioVoice {
    uint64_t id = 0;  // new for every play() and every one-shot
    Ref<AudioSource> source;
    std::string sourcePath;
    AudioClipPtr clip;
    bool oneShot = false;
    bool loop = false;
    bool paused = false;   // by the source or by the listener's global pause
    float volume = 1;      // source volume (x the one-shot's scale), 0..1, 0 when muted
    float gain = 0;        // volume x distance attenuation x listener volume
    float pitch = 1;
    float time = 0;        // play position in the clip, seconds
    Vec3 position{0, 0, 0};
    float spatialBlend = 1;
    float minDistance = 1;
    float maxDistance = 500;
    AudioRolloff rolloff = AudioRolloff::Logarithmic;
};

struct AudioListenerState {
    bool present = false;
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    float volume = 1;
    bool paused = false;
};

// Whatever plays the mix. submit() comes once per frame, at the end of the frame, with every
// voice that should sound; a backend tells new voices by their ids.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void submit(const AudioListenerState& listener, std::span<const AudioVoice> voices) = 0;
};

class NullAudioBackend : public AudioBackend {
public:
    void submit(const AudioListenerState& listener, std::span<const AudioVoice> voices) override;
    AudioListenerState listener;
    std::vector<AudioVoice> voices;   // last submission
    std::vector<AudioVoice> started;  // every voice when first seen (bounded)
    uint64_t submissions = 0;

private:
    uint64_t lastId_ = 0;
};

// What sources were asked to do, in order (bounded; readable by tests and debugging).
struct AudioRecord {
    enum Kind { Play, OneShot, Stop, Pause, UnPause } kind;
    uint64_t frame = 0;
    std::string sourcePath;
    std::string clip;
    float volume = 1;
    float pitch = 1;
};

class Audio {
public:
    explicit Audio(World& w);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // ---- clip library ----
    // Replaces a clip of the same name (holders of the old one keep it).
    AudioClipPtr registerClip(std::string name, float length, int channels = 1, int frequency = 44100);
    AudioClipPtr registerClip(AudioClip clip);
    // From samples (interleaved); the length follows from the count.
    AudioClipPtr registerClip(std::string name, std::vector<float> samples, int channels, int frequency);
    AudioClipPtr findClip(std::string_view name) const;

    // ---- application-wide listener values (they outlive worlds and scene loads) ----
    static void setPaused(bool p);
    static bool paused();
    static void setVolume(float v);  // clamped to 0..1
    static float volume();

    // ---- the listener and the mix ----
    // The effective listener: the first active and enabled one, or null.
    AudioListener* listener() const;
    AudioListenerState listenerState() const;
    // Every voice that should sound now, computed from the sources as they are.
    std::vector<AudioVoice> voices() const;
    // Distance attenuation of a 3D sound (0..1) for the given distance.
    static float attenuation(AudioRolloff r, float minDistance, float maxDistance, float distance);

    void setBackend(std::unique_ptr<AudioBackend> b);
    AudioBackend& backend() { return *backend_; }
    NullAudioBackend* nullBackend() { return dynamic_cast<NullAudioBackend*>(backend_.get()); }

    void setClock(AudioClock c) { clock_ = c; }
    AudioClock clock() const { return clock_; }

    const std::vector<AudioRecord>& records() const { return records_; }
    void clearRecords() { records_.clear(); }

    // ---- used by sources, listeners and the frame loop ----
    void add(AudioSource* s);
    void add(AudioListener* l);
    void record(AudioRecord r);
    uint64_t nextVoiceId() { return ++voiceIds_; }
    void advance(double dt);  // at the start of each frame
    void submit();            // at the end of each frame
    World& world() const { return world_; }

private:
    World& world_;
    std::vector<AudioClipPtr> library_;
    std::vector<Ref<AudioSource>> sources_;
    std::vector<Ref<AudioListener>> listeners_;
    std::unique_ptr<AudioBackend> backend_;
    std::vector<AudioRecord> records_;
    AudioClock clock_ = AudioClock::Unscaled;
    uint64_t voiceIds_ = 0;
    mutable size_t warnedListeners_ = 0;
};

}  // namespace pf
