#pragma once
// Plays the audio service's mix on the default sound device. Each voice gets a source from a
// pool for as long as it is submitted; clip samples are uploaded once per clip.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Audio.h"

namespace pf {

class AlBackend : public AudioBackend {
public:
    // Nothing (one info line logged) when WP_AUDIO=null or no device or context can be opened.
    static std::unique_ptr<AlBackend> open();
    ~AlBackend() override;
    AlBackend(const AlBackend&) = delete;
    AlBackend& operator=(const AlBackend&) = delete;

    void submit(const AudioListenerState& listener, std::span<const AudioVoice> voices) override;

    // ---- readable state (tests, debugging) ----
    std::string deviceName() const;
    unsigned sourceFor(uint64_t voiceId) const;  // the source playing a voice, 0 when none
    size_t voicesPlaying() const { return voices_.size(); }
    size_t sourcesMade() const { return free_.size() + voices_.size(); }
    size_t buffersCached() const { return buffers_.size(); }
    unsigned bufferFor(const AudioClip* clip) const;  // 0 when not uploaded

    // What the device was told, read back from it (in its right-handed axes).
    struct SourceView {
        unsigned source = 0;  // 0: the voice has no source
        unsigned buffer = 0;
        bool playing = false, paused = false, stopped = false;
        bool looping = false, relative = false;
        float gain = 0, pitch = 0, referenceDistance = 0, maxDistance = 0, rolloff = 0;
        float offset = 0;  // seconds
        Vec3 position{0, 0, 0};
        bool linear = false;  // linear distance model, else inverse
    };
    SourceView inspect(uint64_t voiceId) const;
    struct ListenerView {
        Vec3 position{0, 0, 0}, at{0, 0, 0}, up{0, 0, 0};
        float gain = 0;
    };
    ListenerView inspectListener() const;

    static constexpr size_t kMaxSources = 64;

private:
    struct Voice {
        unsigned source = 0;
        const AudioClip* clip = nullptr;
        bool started = false;  // play was issued once; a stopped source is not restarted
    };
    struct Buffer {
        AudioClipPtr clip;  // keeps the address from being reused while the buffer lives
        unsigned buffer = 0;
    };
    AlBackend(void* device, void* context);
    unsigned upload(const AudioClipPtr& clip);
    unsigned takeSource();
    void release(Voice& v);
    void pruneBuffers();
    void current() const;

    void* device_ = nullptr;
    void* context_ = nullptr;
    bool sourceDistanceModel_ = false;
    std::unordered_map<uint64_t, Voice> voices_;
    std::vector<unsigned> free_;
    std::vector<Buffer> buffers_;
    std::vector<std::string> failedClips_;  // logged once each
    bool warnedPool_ = false;
};

// Puts a device backend on `audio` when one opens; otherwise the null backend stays.
bool useOpenAl(Audio& audio);

}  // namespace pf
