/*
 * Keeps the clip library and turns the live sources into a list of voices for a backend. A frame
 * starts with advance(), which moves playback on, and ends with submit(), which reads the listener
 * and the sources afresh and hands over the result; the mix itself is not kept in between. Sources
 * and listeners join through add() and drop out once their Ref is empty. Pause and volume are
 * shared by all Audio objects in the process, while the library, the records and the backend
 * belong to one.
 */
#include "platform/Audio.h"

#include <algorithm>
#include <cmath>

#include "platform/AudioSource.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace pf {

namespace {
// Application-wide: the listener's pause and volume outlive scene loads and worlds.
bool gPaused = false;
float gVolume = 1;

constexpr size_t kMaxSoundRecords = 4096;

template <class T>
void pushBounded(std::vector<T>& v, T x, size_t cap) {
    // At the cap the oldest half goes in one move, so the cost of shifting is not paid on each
    // push: 4096 entries become 2048, then 2049. Indices into the vector do not survive this.
    if (v.size() >= cap) v.erase(v.begin(), v.begin() + std::ptrdiff_t(cap / 2));
    v.push_back(std::move(x));
}

// Advances the sources at the start of each frame and hands the mix over at its end.
class AudioFrames : public WorldSystem {
public:
    explicit AudioFrames(Audio& a) : audio_(a) {}
    void beginFrame() override {
        const Time& t = audio_.world().time;
        // The clock is read each frame, so setClock() takes effect from the next beginFrame().
        audio_.advance(audio_.clock() == AudioClock::Game ? t.deltaTime : t.unscaledDeltaTime);
    }
    void endFrame() override { audio_.submit(); }

private:
    Audio& audio_;
};

bool validClip(const std::string& name, float length, int channels, int frequency) {
    // The finite test is needed beside length < 0, since NaN compares false and would pass. Zero
    // length is allowed.
    if (name.empty() || !std::isfinite(length) || length < 0 || channels < 1 || frequency < 1) {
        log::error("Audio: clip '" + name + "' needs a name, a length of 0 or more, 1 or more channels and a positive frequency");
        return false;
    }
    return true;
}
}  // namespace

// ---- clip references in data ------------------------------------------------------------------

void FieldCodec<AudioClipPtr>::read(AudioClipPtr& v, const Json& j, ReadContext&) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    World* w = World::current();
    if (j.is_string()) {
        // A plain name can only resolve through the current world's library; without a world it
        // ends in the FieldError below.
        AudioClipPtr c = w ? w->audio().findClip(j.get<std::string>()) : nullptr;
        if (!c) throw FieldError("no audio clip named \"" + j.get<std::string>() + "\"");
        v = std::move(c);
        return;
    }
    if (!j.is_object()) throw FieldError("expected an audio clip name or {\"name\": ..., \"length\": ...}, got " + jsonKind(j));
    AudioClip c;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const Json& x = it.value();
        if (k == "name") {
            if (!x.is_string()) throw FieldError("audio clip name must be a string");
            c.name = x.get<std::string>();
        } else if (k == "length") {
            if (!x.is_number() || !std::isfinite(x.get<double>()) || x.get<double>() < 0)
                throw FieldError("audio clip length must be a number of 0 or more");
            c.length = float(x.get<double>());
        } else if (k == "channels" || k == "frequency") {
            // The range is checked in 64 bits, before the cast to int could cut the value down.
            if (!x.is_number_integer() || x.get<int64_t>() < 1 || x.get<int64_t>() > 1000000)
                throw FieldError("audio clip " + k + " must be a positive integer");
            (k == "channels" ? c.channels : c.frequency) = int(x.get<int64_t>());
        } else {
            throw FieldError("audio clip: unknown key \"" + k + "\"");
        }
    }
    if (c.name.empty()) throw FieldError("audio clip: \"name\" is missing");
    if (w) {
        // The lookup comes first because registerClip() would replace a clip of that name. For a
        // known name the object's length, channels and frequency are therefore ignored.
        if (AudioClipPtr known = w->audio().findClip(c.name)) {
            v = std::move(known);
            return;
        }
        v = w->audio().registerClip(std::move(c));
        return;
    }
    // With no current world the clip is still usable by its holder, but findClip() will not find
    // it.
    v = std::make_shared<const AudioClip>(std::move(c));
}

void FieldCodec<AudioClipPtr>::write(const AudioClipPtr& v, Json& out) {
    // Only the name is written, so reading it back needs a clip of that name in the library.
    if (!v) out = nullptr;
    else out = v->name;
}

// ---- null backend ---------------------------------------------------------------------------------

void NullAudioBackend::submit(const AudioListenerState& l, std::span<const AudioVoice> v) {
    listener = l;
    voices.assign(v.begin(), v.end());
    ++submissions;
    // New voices are judged against the old lastId_ for the whole loop, because ids need not
    // arrive in ascending order. With lastId_ 5 and voices 9 then 7, raising lastId_ at once would
    // lose 7.
    uint64_t maxId = lastId_;
    for (auto& x : voices)
        if (x.id > lastId_) {
            pushBounded(started, x, kMaxSoundRecords);
            maxId = std::max(maxId, x.id);
        }
    lastId_ = maxId;
}

// ---- the service ----------------------------------------------------------------------------------

Audio::Audio(World& w) : world_(w), backend_(std::make_unique<NullAudioBackend>()) {
    // The system holds a reference to this object, which must stay alive while the world runs
    // frames.
    w.addSystem(std::make_unique<AudioFrames>(*this));
}
Audio::~Audio() = default;

AudioClipPtr Audio::registerClip(std::string name, float length, int channels, int frequency) {
    AudioClip c;
    c.name = std::move(name);
    c.length = length;
    c.channels = channels;
    c.frequency = frequency;
    return registerClip(std::move(c));
}

AudioClipPtr Audio::registerClip(std::string name, std::vector<float> samples, int channels, int frequency) {
    // Checked before the division below, which needs channels and frequency above zero; the 0
    // stands in for a length not yet known. 88200 samples in 2 channels at 44100 give 1 second.
    if (!validClip(name, 0, channels, frequency)) return nullptr;
    AudioClip c;
    c.name = std::move(name);
    c.channels = channels;
    c.frequency = frequency;
    c.length = float(double(samples.size()) / (double(channels) * double(frequency)));
    c.samples = std::move(samples);
    return registerClip(std::move(c));
}

AudioClipPtr Audio::registerClip(AudioClip clip) {
    if (!validClip(clip.name, clip.length, clip.channels, clip.frequency)) return nullptr;
    auto c = std::make_shared<const AudioClip>(std::move(clip));
    for (auto& x : library_)
        if (x->name == c->name) {
            // The new clip takes the old one's slot, so names stay unique in the library.
            x = c;
            return c;
        }
    library_.push_back(c);
    return c;
}

AudioClipPtr Audio::findClip(std::string_view name) const {
    for (auto& c : library_)
        if (c->name == name) return c;
    return nullptr;
}

void Audio::setPaused(bool p) { gPaused = p; }
bool Audio::paused() { return gPaused; }
void Audio::setVolume(float v) {
    // std::clamp would let NaN through, so non-finite values are refused and the previous volume
    // stays.
    if (!std::isfinite(v)) {
        log::error("Audio: listener volume must be a finite number");
        return;
    }
    gVolume = std::clamp(v, 0.f, 1.f);
}
float Audio::volume() { return gVolume; }

void Audio::add(AudioSource* s) {
    // There is no check for duplicates: a source added twice would be advanced and mixed twice per
    // frame.
    if (s) sources_.emplace_back(s);
}
void Audio::add(AudioListener* l) {
    if (l) listeners_.emplace_back(l);
}

void Audio::record(AudioRecord r) {
    // The frame is stamped here, which is why callers pass 0 for it.
    r.frame = world_.time.frameCount;
    pushBounded(records_, std::move(r), kMaxSoundRecords);
}

AudioListener* Audio::listener() const {
    AudioListener* first = nullptr;
    size_t active = 0;
    for (auto& r : listeners_)
        if (AudioListener* l = r.get(); l && l->isActiveAndEnabled() && !l->destroyRequested()) {
            if (!first) first = l;
            ++active;
        }
    // Warns only when the active count changes, as this runs more than once per frame. Going from
    // 2 to 1 logs nothing but resets the memory, so a return to 2 warns again.
    if (active > 1 && warnedListeners_ != active)
        log::warning("Audio: " + std::to_string(active) + " audio listeners are active; only the first one is heard");
    warnedListeners_ = active;
    return first;
}

AudioListenerState Audio::listenerState() const {
    AudioListenerState s;
    s.volume = gVolume;
    s.paused = gPaused;
    if (AudioListener* l = listener()) {
        s.present = true;
        s.position = l->transform().position();
        s.rotation = l->transform().rotation();
    }
    return s;
}

float Audio::attenuation(AudioRolloff r, float minDistance, float maxDistance, float distance) {
    // The floor keeps lo / d from dividing by zero. With min 1 and max 500, distance 10 gives 0.1
    // and anything past 500 stays at 0.002, not 0.
    float lo = std::max(minDistance, 1e-4f);
    float hi = std::max(maxDistance, lo);
    float d = std::clamp(distance, lo, hi);
    // With min 1 and max 11, distance 6 gives 0.5. If the range is empty, the fade becomes a step
    // from 1 to 0.
    if (r == AudioRolloff::Linear) return hi > lo ? (hi - d) / (hi - lo) : (distance <= lo ? 1.f : 0.f);
    return lo / d;
}

std::vector<AudioVoice> Audio::voices() const {
    std::vector<AudioVoice> out;
    AudioListenerState l = listenerState();
    for (auto& r : sources_) {
        AudioSource* s = r.get();
        if (!s || s->destroyRequested() || !s->isActiveAndEnabled()) continue;
        // A source still waiting out its delay has no main voice yet, though its one-shots may
        // sound.
        bool mainSounds = s->playing_ && s->delay_ <= 0 && s->clip;
        if (!mainSounds && s->oneShots_.empty()) continue;

        AudioVoice base;
        base.source = s;
        base.sourcePath = s->transform().path();
        base.pitch = s->pitch;
        base.position = s->transform().position();
        base.spatialBlend = std::clamp(s->spatialBlend, 0.f, 1.f);
        base.minDistance = s->minDistance;
        base.maxDistance = s->maxDistance;
        base.rolloff = s->rolloff;
        // Paused voices stay in the list with this flag set, so a backend can tell a pause from a
        // stop.
        base.paused = s->paused_ || (gPaused && !s->ignoreListenerPause);
        float spatial = 1;
        if (l.present) {
            float a = attenuation(s->rolloff, s->minDistance, s->maxDistance, distance(base.position, l.position));
            spatial = lerp(1.f, a, base.spatialBlend);
        }
        // Without a listener the gain is 0 even for sources that ignore the listener's volume.
        float listenerGain = !l.present ? 0.f : s->ignoreListenerVolume ? 1.f : l.volume;
        float vol = s->mute ? 0.f : std::clamp(std::isfinite(s->volume) ? s->volume : 0.f, 0.f, 1.f);

        if (mainSounds) {
            AudioVoice v = base;
            v.id = s->voiceId_;
            v.clip = s->clip;
            v.loop = s->loop;
            v.time = s->time_;
            v.volume = vol;
            // Volume 0.5, attenuation 0.1 at blend 0.5 (spatial 0.55) and listener volume 0.8 give
            // a gain of 0.22.
            v.gain = vol * spatial * listenerGain;
            out.push_back(std::move(v));
        }
        for (auto& o : s->oneShots_) {
            AudioVoice v = base;
            v.id = o.id;
            v.clip = o.clip;
            v.oneShot = true;
            v.time = o.time;
            // A scale above 1 can lift a quiet source but not pass full volume: 0.4 x 2 gives 0.8,
            // 0.6 x 2 gives 1.
            v.volume = std::clamp(vol * o.volumeScale, 0.f, 1.f);
            v.gain = v.volume * spatial * listenerGain;
            out.push_back(std::move(v));
        }
    }
    return out;
}

void Audio::setBackend(std::unique_ptr<AudioBackend> b) {
    // Null brings back a fresh recording backend, so backend_ is never null and submit() needs no
    // check. References taken from backend() earlier end here.
    backend_ = b ? std::move(b) : std::make_unique<NullAudioBackend>();
}

void Audio::advance(double dt) {
    // Dead entries are removed before the time check, so they go even in frames where no time
    // passes.
    std::erase_if(sources_, [](const Ref<AudioSource>& r) { return !r; });
    std::erase_if(listeners_, [](const Ref<AudioListener>& r) { return !r; });
    // Written as !(dt > 0) so that NaN is refused too.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    for (auto& r : sources_) {
        AudioSource* s = r.get();
        if (!s || !s->isActiveAndEnabled()) continue;
        if (gPaused && !s->ignoreListenerPause) continue;
        s->advance(float(dt));
    }
}

// The voices are a temporary that ends with this call, so a backend that needs them later must
// copy them.
void Audio::submit() { backend_->submit(listenerState(), voices()); }

}  // namespace pf
