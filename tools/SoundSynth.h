#pragma once
// Our sound clips, synthesised from seeded noise and oscillators. Shared by tools/make_sounds
// (which writes them as WAV at build time) and the tests (which check they are reproducible and
// that the loops join without a click). Same seed, same samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Random.h"

namespace sounds {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

struct Clip {
    std::string name;
    bool loop = false;
    int frequency = kRate;
    std::vector<float> samples;  // mono
};

inline const std::vector<std::string>& clipNames() {
    static const std::vector<std::string> names = {"splash",    "water_ambient", "underwater_ambient",
                                                   "footstep",  "swim_stroke",   "sword_whoosh",
                                                   "engine",    "skid"};
    return names;
}

namespace detail {

// One stream per clip, so changing one clip never changes another.
inline uint32_t streamSeed(uint32_t seed, std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
    return seed ^ h;
}

inline float noise(pf::Random& r) { return r.value() * 2.f - 1.f; }

inline double coef(double cutoff) { return 1.0 - std::exp(-2.0 * kPi * cutoff / kRate); }

struct Lowpass {  // one pole
    double y = 0;
    double operator()(double x, double cutoff) { return y += coef(cutoff) * (x - y); }
};

// A resonant band-pass (state-variable filter).
struct Bandpass {
    double low = 0, band = 0;
    double operator()(double x, double centre, double q) {
        double f = 2.0 * std::sin(kPi * std::min(centre, kRate / 6.0) / kRate);
        double high = x - low - band / q;
        band += f * high;
        low += f * band;
        return band;
    }
};

inline void normalise(std::vector<float>& s, float peak) {
    float m = 0;
    for (float x : s) m = std::max(m, std::fabs(x));
    if (m > 0)
        for (float& x : s) x = x / m * peak;
}

inline size_t count(double seconds) { return size_t(seconds * kRate + 0.5); }

// One-shots start and end at silence, so they never click however they are cut in.
inline void fadeEnds(std::vector<float>& s) {
    const size_t in = std::min(s.size(), count(0.001)), out = std::min(s.size(), count(0.01));
    for (size_t i = 0; i < in; ++i) s[i] *= float(i) / float(in);
    for (size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= float(i) / float(out);
}

// Filtered noise a loop is cut from: `body(t)` is periodic in `seconds`, and the tail after the
// loop length is faded into the head with an equal-power crossfade, so the last sample leads
// into the first as any two neighbours do and the level does not dip across the join.
template <class Body>
std::vector<float> seamlessLoop(double seconds, double fade, Body body) {
    const size_t n = count(seconds), f = count(fade), warm = count(0.25);
    std::vector<float> raw;
    raw.reserve(warm + n + f);
    for (size_t i = 0; i < warm + n + f; ++i) {
        double t = (double(i) - double(warm)) / kRate;
        raw.push_back(float(body(t)));
    }
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        float x = raw[warm + i];
        if (i < f) {
            double a = 0.5 * kPi * double(i) / double(f);
            x = float(x * std::sin(a) + raw[warm + n + i] * std::cos(a));
        }
        out[i] = x;
    }
    return out;
}

inline std::vector<float> splash(pf::Random& r) {
    const size_t n = count(0.9);
    std::vector<float> s(n);
    Lowpass lp, hp;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double env = std::min(1.0, t / 0.004) * std::exp(-t / 0.16);
        double cutoff = 900 + 5000 * std::exp(-t / 0.12);
        double x = lp(noise(r), cutoff);
        x -= hp(x, 180);  // no rumble in a splash
        s[i] = float(x * env);
    }
    // Droplets: short falling chirps scattered after the impact.
    for (int k = 0; k < 9; ++k) {
        double start = 0.05 + 0.55 * r.value();
        double f0 = 900 + 1400 * r.value(), amp = 0.15 + 0.2 * r.value(), phase = 0;
        for (size_t i = count(start); i < std::min(n, count(start + 0.06)); ++i) {
            double u = double(i) / kRate - start;
            phase += 2 * kPi * f0 * (1 + 0.8 * u / 0.06) / kRate;
            s[i] += float(amp * std::sin(phase) * std::exp(-u / 0.015));
        }
    }
    normalise(s, 0.8f);
    return s;
}

inline std::vector<float> ambient(pf::Random& r, double cutoff, double rumbleHz, double rumble) {
    const double L = 4.0;
    Lowpass a, b;
    std::vector<float> phases(3);
    for (float& p : phases) p = float(2 * kPi * r.value());
    auto s = seamlessLoop(L, 0.5, [&](double t) {
        // Whole cycles per loop keep the modulation periodic.
        double swell = 0.7 + 0.2 * std::sin(2 * kPi * t / L + phases[0]) + 0.1 * std::sin(2 * kPi * 3 * t / L + phases[1]);
        double c = cutoff * (1 + 0.25 * std::sin(2 * kPi * 2 * t / L + phases[2]));
        double x = b(a(noise(r), c), c) * swell;
        return x + rumble * std::sin(2 * kPi * rumbleHz * t);
    });
    normalise(s, 0.6f);
    return s;
}

inline std::vector<float> footstep(pf::Random& r) {
    const size_t n = count(0.25);
    std::vector<float> s(n);
    Lowpass lp;
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        phase += 2 * kPi * (50 + 45 * std::exp(-t / 0.03)) / kRate;
        double thump = std::sin(phase) * std::min(1.0, t / 0.002) * std::exp(-t / 0.05);
        double scuff = lp(noise(r), 2500) * std::exp(-t / 0.02);
        s[i] = float(thump + 0.6 * scuff);
    }
    normalise(s, 0.8f);
    return s;
}

inline std::vector<float> swimStroke(pf::Random& r) {
    const size_t n = count(0.7);
    std::vector<float> s(n);
    Lowpass lp, hp;
    for (size_t i = 0; i < n; ++i) {
        double u = double(i) / double(n);
        double env = std::pow(std::sin(kPi * u), 2.0) * (1 - 0.5 * u);
        double cutoff = 400 + 1100 * std::sin(kPi * std::min(1.0, u * 1.4));
        double x = lp(noise(r), cutoff);
        x -= hp(x, 120);
        s[i] = float(x * env);
    }
    normalise(s, 0.7f);
    return s;
}

inline std::vector<float> swordWhoosh(pf::Random& r) {
    const size_t n = count(0.5);
    std::vector<float> s(n);
    Bandpass bp;
    for (size_t i = 0; i < n; ++i) {
        double u = double(i) / double(n);
        double env = std::exp(-std::pow((u - 0.4) / 0.18, 2.0));
        double centre = 300 + 2200 * std::exp(-std::pow((u - 0.4) / 0.22, 2.0));
        s[i] = float(bp(noise(r), centre, 4.0) * env);
    }
    normalise(s, 0.8f);
    return s;
}

// An engine at idle: firing pulses at 55 Hz with their harmonics and a little rasp, so pitching
// it up reads as revving. Whole cycles per loop keep the join clean.
inline std::vector<float> engine(pf::Random& r) {
    const double f0 = 55;
    Lowpass rasp;
    auto s = seamlessLoop(1.0, 0.1, [&](double t) {
        const double p = 2 * kPi * f0 * t;
        double x = 0.6 * std::sin(p) + 0.35 * std::sin(2 * p + 0.4) + 0.2 * std::sin(3 * p + 1.1) + 0.12 * std::sin(5 * p);
        // Each firing as a short pulse: the wave sharpened towards its peaks.
        x = std::tanh(1.6 * x);
        return x + 0.15 * rasp(noise(r), 900);
    });
    normalise(s, 0.6f);
    return s;
}

// Tyres scrubbing: band-limited noise round a squeal that wavers a little.
inline std::vector<float> skid(pf::Random& r) {
    const double L = 2.0;
    Bandpass bp;
    double phase = 0;
    auto s = seamlessLoop(L, 0.25, [&](double t) {
        const double f = 1150 + 60 * std::sin(2 * kPi * 3 * t / L);
        phase += 2 * kPi * f / kRate;
        return 0.6 * bp(noise(r), 1400, 3.0) + 0.25 * std::sin(phase);
    });
    normalise(s, 0.6f);
    return s;
}

}  // namespace detail

// The clip of that name, or one without samples when the name is unknown.
inline Clip make(std::string_view name, uint32_t seed) {
    pf::Random r(detail::streamSeed(seed, name));
    Clip c;
    c.name = std::string(name);
    if (name == "splash") c.samples = detail::splash(r);
    else if (name == "water_ambient") c.samples = detail::ambient(r, 700, 0, 0), c.loop = true;
    else if (name == "underwater_ambient") c.samples = detail::ambient(r, 220, 55, 0.05), c.loop = true;
    else if (name == "footstep") c.samples = detail::footstep(r);
    else if (name == "swim_stroke") c.samples = detail::swimStroke(r);
    else if (name == "sword_whoosh") c.samples = detail::swordWhoosh(r);
    else if (name == "engine") c.samples = detail::engine(r), c.loop = true;
    else if (name == "skid") c.samples = detail::skid(r), c.loop = true;
    if (!c.loop) detail::fadeEnds(c.samples);
    return c;
}

}  // namespace sounds
