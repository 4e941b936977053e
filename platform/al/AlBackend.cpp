/*
 * Mirrors each submitted list of voices onto OpenAL sources. submit places the listener, then for
 * each voice finds or uploads its clip's buffer, finds or takes a source, and sets gain, pitch,
 * distance and play state; voices left out of the list lose their source, and unused buffers are
 * deleted last. Between calls a source is either in voices_ or in free_. upload, takeSource,
 * release and pruneBuffers make AL calls without choosing a context, so their caller must have
 * called current() first.
 */
#include "platform/al/AlBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/AudioSource.h"
#include "platform/Log.h"
#include "platform/WavFile.h"

namespace pf {

namespace {
ALCdevice* dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* ctx(void* p) { return static_cast<ALCcontext*>(p); }

// The engine is left-handed (+Z forward), the device right-handed: only Z changes sign.
Vec3 toAl(const Vec3& v) { return {v.x, v.y, -v.z}; }

// NaN passes through std::clamp unchanged because its comparisons are false, so values are checked
// here before clamping.
float finiteOr(float x, float fallback) { return std::isfinite(x) ? x : fallback; }
}  // namespace

std::unique_ptr<AlBackend> AlBackend::open() {
    if (const char* e = std::getenv("WP_AUDIO"); e && std::strcmp(e, "null") == 0) {
        log::info("Audio: WP_AUDIO=null, sounds are mixed but not played");
        return nullptr;
    }
    ALCdevice* d = alcOpenDevice(nullptr);
    if (!d) {
        log::info("Audio: no sound device, sounds are mixed but not played");
        return nullptr;
    }
    ALCcontext* c = alcCreateContext(d, nullptr);
    // A context that was made but cannot be made current is destroyed before its device is closed,
    // since a device with a live context cannot be closed.
    if (!c || alcMakeContextCurrent(c) != ALC_TRUE) {
        if (c) alcDestroyContext(c);
        alcCloseDevice(d);
        log::info("Audio: the sound device gave no context, sounds are mixed but not played");
        return nullptr;
    }
    return std::unique_ptr<AlBackend>(new AlBackend(d, c));
}

AlBackend::AlBackend(void* device, void* context) : device_(device), context_(context) {
    current();
    // Linear and inverse rolloff per source needs the per-source model; without it every
    // source falls back to the inverse model.
    sourceDistanceModel_ = alIsExtensionPresent("AL_EXT_source_distance_model") == AL_TRUE;
    if (sourceDistanceModel_) alEnable(AL_SOURCE_DISTANCE_MODEL);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alListenerf(AL_GAIN, 1.f);  // the listener's volume goes into each source's gain
    log::info("Audio: playing on " + deviceName());
}

AlBackend::~AlBackend() {
    current();
    // Order matters: release detaches each buffer and moves the source to free_, the next loop
    // deletes the sources, and only then can the buffers go, since OpenAL refuses to delete a
    // buffer still attached to a source.
    for (auto& [id, v] : voices_) release(v);
    for (unsigned s : free_) alDeleteSources(1, &s);
    for (auto& b : buffers_) alDeleteBuffers(1, &b.buffer);
    if (alcGetCurrentContext() == ctx(context_)) alcMakeContextCurrent(nullptr);
    alcDestroyContext(ctx(context_));
    alcCloseDevice(dev(device_));
}

// OpenAL calls act on the current context, which the whole process shares, so a second backend may
// have switched it since the last call.
void AlBackend::current() const {
    if (alcGetCurrentContext() != ctx(context_)) alcMakeContextCurrent(ctx(context_));
}

std::string AlBackend::deviceName() const {
    const ALCchar* n = alcGetString(dev(device_), ALC_DEVICE_SPECIFIER);
    return n ? n : "an unnamed device";
}

unsigned AlBackend::sourceFor(uint64_t voiceId) const {
    auto it = voices_.find(voiceId);
    return it == voices_.end() ? 0 : it->second.source;
}

unsigned AlBackend::bufferFor(const AudioClip* clip) const {
    for (auto& b : buffers_)
        if (b.clip.get() == clip) return b.buffer;
    return 0;
}

unsigned AlBackend::upload(const AudioClipPtr& clip) {
    // Buffers are found by clip address, so samples changed after the first upload are not sent
    // again.
    if (unsigned b = bufferFor(clip.get())) return b;
    // Returns 0, which submit takes as no buffer. Only the log line is limited, by clip name; the
    // upload itself is tried again on the next submit.
    auto failOnce = [&](const std::string& why) {
        if (std::find(failedClips_.begin(), failedClips_.end(), clip->name) == failedClips_.end()) {
            failedClips_.push_back(clip->name);
            log::info("Audio: clip '" + clip->name + "' " + why + "; it is not heard");
        }
        return 0u;
    };
    if (clip->samples.empty()) return failOnce("has no samples");
    if (clip->channels != 1 && clip->channels != 2) return failOnce("has " + std::to_string(clip->channels) + " channels (1 or 2 play)");
    std::vector<int16_t> pcm;
    pcm.reserve(clip->samples.size());
    for (float x : clip->samples) pcm.push_back(toPcm16(x));
    // Drops a trailing partial frame: 7 stereo samples become 6, and a single one becomes 0 and
    // fails below.
    pcm.resize(pcm.size() - pcm.size() % size_t(clip->channels));
    if (pcm.empty()) return failOnce("has less than one frame");

    alGetError();
    ALuint b = 0;
    alGenBuffers(1, &b);
    if (alGetError() != AL_NO_ERROR) return failOnce("could not get a sound buffer");
    alBufferData(b, clip->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                 ALsizei(pcm.size() * sizeof(int16_t)), ALsizei(clip->frequency));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &b);
        return failOnce("could not be uploaded");
    }
    buffers_.push_back({clip, b});
    return b;
}

unsigned AlBackend::takeSource() {
    if (!free_.empty()) {
        unsigned s = free_.back();
        free_.pop_back();
        return s;
    }
    // free_ is empty here, so sourcesMade() counts just the voices holding a source. The device
    // may refuse before kMaxSources is reached; both cases end in the warning, given once per
    // backend with the count really reached.
    if (sourcesMade() < kMaxSources) {
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() == AL_NO_ERROR) return s;
    }
    if (!warnedPool_) {
        warnedPool_ = true;
        log::warning("Audio: more than " + std::to_string(sourcesMade()) + " sounds at once; the rest are not heard");
    }
    return 0;
}

void AlBackend::release(Voice& v) {
    alSourceStop(v.source);
    // Detaching lets pruneBuffers delete the buffer later. The caller must still drop the voice
    // from voices_, or sourcesMade() would count the source twice.
    alSourcei(v.source, AL_BUFFER, 0);
    free_.push_back(v.source);
    v.source = 0;
}

// A buffer goes when only the cache still holds its clip and no voice plays it.
void AlBackend::pruneBuffers() {
    std::erase_if(buffers_, [&](Buffer& b) {
        if (b.clip.use_count() > 1) return false;
        // Voices hold a raw clip pointer that use_count does not see, and their sources still have
        // the buffer attached.
        for (auto& [id, v] : voices_)
            if (v.clip == b.clip.get()) return false;
        alDeleteBuffers(1, &b.buffer);
        return true;
    });
}

void AlBackend::submit(const AudioListenerState& listener, std::span<const AudioVoice> voices) {
    current();
    if (listener.present) {
        Vec3 p = toAl(listener.position);
        Vec3 at = toAl(rotate(listener.rotation, Vec3(0, 0, 1)));
        Vec3 up = toAl(rotate(listener.rotation, Vec3(0, 1, 0)));
        alListener3f(AL_POSITION, p.x, p.y, p.z);
        ALfloat orient[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
        alListenerfv(AL_ORIENTATION, orient);
    }

    // Ids that have a source after this pass; whatever is in voices_ but not here is released at
    // the end. A voice skipped by a continue below therefore loses a source it held.
    std::vector<uint64_t> seen;
    seen.reserve(voices.size());
    for (const AudioVoice& v : voices) {
        if (!v.clip) continue;
        unsigned buffer = upload(v.clip);
        if (!buffer) continue;
        auto it = voices_.find(v.id);
        if (it != voices_.end() && it->second.clip != v.clip.get()) {
            // The source's clip was swapped under a playing voice: start the new one in place.
            alSourceStop(it->second.source);
            // A buffer can only be changed on a stopped source. Clearing started makes the play
            // step below run again for the new clip.
            alSourcei(it->second.source, AL_BUFFER, ALint(buffer));
            it->second.clip = v.clip.get();
            it->second.started = false;
        }
        if (it == voices_.end()) {
            unsigned s = takeSource();
            // The voice is tried again on the next submit; sources of ended voices return to the
            // pool only after this loop.
            if (!s) continue;
            alSourcei(s, AL_BUFFER, ALint(buffer));
            it = voices_.emplace(v.id, Voice{s, v.clip.get(), false}).first;
        }
        seen.push_back(v.id);
        Voice& m = it->second;
        const ALuint s = m.source;

        const AudioSource* src = v.source.get();
        const bool ownVolume = src && src->ignoreListenerVolume;
        // No listener mutes everything. A voice at 0.8 with the listener at 0.5 gets gain 0.4, or
        // 0.8 when its source ignores the listener's volume.
        const float listenerGain = !listener.present ? 0.f : ownVolume ? 1.f : listener.volume;
        alSourcef(s, AL_GAIN, std::max(0.f, finiteOr(v.volume, 0.f) * listenerGain));
        alSourcef(s, AL_PITCH, std::fabs(finiteOr(v.pitch, 1.f)));
        alSourcei(s, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
        // With linear rolloff from 1 to 11, a voice at distance 6 has gain 0.5; a blend of 0.5
        // gives 1 - 0.5 * 5 / 10 = 0.75, halfway between flat and full fall-off.
        const float blend = std::clamp(finiteOr(v.spatialBlend, 1.f), 0.f, 1.f);
        if (blend <= 0) {
            alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(s, AL_POSITION, 0, 0, 0);
            alSourcef(s, AL_ROLLOFF_FACTOR, 0);
        } else {
            Vec3 p = toAl(v.position);
            // ref stays above zero because the inverse model multiplies by it, and the maximum
            // below is never less than ref, so the clamped range cannot be reversed.
            const float ref = std::max(finiteOr(v.minDistance, 1.f), 1e-4f);
            alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
            alSource3f(s, AL_POSITION, p.x, p.y, p.z);
            alSourcef(s, AL_REFERENCE_DISTANCE, ref);
            alSourcef(s, AL_MAX_DISTANCE, std::max(finiteOr(v.maxDistance, 500.f), ref));
            // Exact for a full blend; a partial blend scales the fall-off (exact when linear).
            alSourcef(s, AL_ROLLOFF_FACTOR, blend);
            if (sourceDistanceModel_)
                alSourcei(s, AL_DISTANCE_MODEL,
                          v.rolloff == AudioRolloff::Linear ? AL_LINEAR_DISTANCE_CLAMPED : AL_INVERSE_DISTANCE_CLAMPED);
        }

        ALint state = AL_INITIAL;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        // A voice first submitted while paused is not started; once it is unpaused, the play step
        // below starts it at the time it then carries.
        if (v.paused) {
            if (state == AL_PLAYING) alSourcePause(s);
        } else if (!m.started) {
            if (v.time > 0 && v.time < v.clip->length) alSourcef(s, AL_SEC_OFFSET, v.time);
            alSourcePlay(s);
            // Once this is set, a source that ended matches none of these branches, so a finished
            // sound is not played again while its voice is still submitted with the same clip.
            m.started = true;
        } else if (state == AL_PAUSED) {
            alSourcePlay(s);
        }
    }

    std::sort(seen.begin(), seen.end());
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (std::binary_search(seen.begin(), seen.end(), it->first)) {
            ++it;
            continue;
        }
        release(it->second);
        it = voices_.erase(it);
    }
    pruneBuffers();
}

AlBackend::SourceView AlBackend::inspect(uint64_t voiceId) const {
    SourceView r;
    r.source = sourceFor(voiceId);
    // A voice without a source gives the default view, with no call to the device.
    if (!r.source) return r;
    current();
    ALint i = 0;
    alGetSourcei(r.source, AL_BUFFER, &i);
    r.buffer = unsigned(i);
    alGetSourcei(r.source, AL_SOURCE_STATE, &i);
    r.playing = i == AL_PLAYING;
    r.paused = i == AL_PAUSED;
    r.stopped = i == AL_STOPPED;
    alGetSourcei(r.source, AL_LOOPING, &i);
    r.looping = i == AL_TRUE;
    alGetSourcei(r.source, AL_SOURCE_RELATIVE, &i);
    r.relative = i == AL_TRUE;
    if (sourceDistanceModel_) {
        alGetSourcei(r.source, AL_DISTANCE_MODEL, &i);
        r.linear = i == AL_LINEAR_DISTANCE_CLAMPED;
    }
    alGetSourcef(r.source, AL_GAIN, &r.gain);
    alGetSourcef(r.source, AL_PITCH, &r.pitch);
    alGetSourcef(r.source, AL_REFERENCE_DISTANCE, &r.referenceDistance);
    alGetSourcef(r.source, AL_MAX_DISTANCE, &r.maxDistance);
    alGetSourcef(r.source, AL_ROLLOFF_FACTOR, &r.rolloff);
    alGetSourcef(r.source, AL_SEC_OFFSET, &r.offset);
    alGetSource3f(r.source, AL_POSITION, &r.position.x, &r.position.y, &r.position.z);
    return r;
}

AlBackend::ListenerView AlBackend::inspectListener() const {
    current();
    ListenerView r;
    alGetListener3f(AL_POSITION, &r.position.x, &r.position.y, &r.position.z);
    ALfloat o[6] = {};
    alGetListenerfv(AL_ORIENTATION, o);
    r.at = {o[0], o[1], o[2]};
    r.up = {o[3], o[4], o[5]};
    alGetListenerf(AL_GAIN, &r.gain);
    return r;
}

bool useOpenAl(Audio& audio) {
    std::unique_ptr<AlBackend> b = AlBackend::open();
    if (!b) return false;
    audio.setBackend(std::move(b));
    return true;
}

}  // namespace pf
