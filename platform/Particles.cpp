/*
 * Ages, moves and spawns particles for two separate models and works out the bounds their
 * renderers report. In both, a simulate step walks the buffer once, dropping expired particles and
 * moving the rest, and only then emits, so a newborn first moves on the next step. ParticleSystem
 * keeps a playback state and clock that play, stop and pause set and simulate reads.
 * ParticleEmitter has no such state: each step it looks up a ParticleAnimator on its object for
 * forces, growth and colours. onEnable and onDisable register and unregister both with the
 * rendering service.
 */
#include "platform/Particles.h"

#include <algorithm>
#include <cmath>

#include "platform/Rendering.h"
#include "platform/World.h"

namespace pf {

namespace {
const Vec3 kGravity{0, -9.81f, 0};
}  // namespace

// ---- ParticleSystem ------------------------------------------------------------------------

Particle ParticleSystem::makeParticle() {
    // Draw order matters: adding, dropping or swapping a draw here changes what a seeded world
    // produces from then on.
    Random& rng = world().random();
    Particle p;
    p.lifetime = p.remainingLifetime = startLifetime;
    p.size = startSize;
    p.rotation = startRotation;
    p.color = startColor;
    // theta 0 points straight along +Z, and the clamp to 0..90 keeps directions from pointing
    // behind the disc.
    float phi = rng.range(0.f, 360.f) * kDeg2Rad;
    float theta = rng.range(0.f, std::clamp(shapeAngle, 0.f, 90.f)) * kDeg2Rad;
    Vec3 dir{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
    Vec3 offset{0, 0, 0};
    if (shapeRadius > 0) {
        // The square root spreads points evenly by area: a draw of 0.25 gives half the radius,
        // whose circle holds a quarter of the disc. Sharing phi with the direction makes particles
        // lean outwards.
        float r = shapeRadius * std::sqrt(rng.value());
        offset = {std::cos(phi) * r, std::sin(phi) * r, 0};
    }
    p.randomSeed = rng.next();
    if (simulationSpace == ParticleSimulationSpace::World) {
        const Transform& t = transform();
        p.position = t.position() + rotate(t.rotation(), offset);
        p.velocity = rotate(t.rotation(), dir) * startSpeed;
    } else {
        p.position = offset;
        p.velocity = dir * startSpeed;
    }
    return p;
}

void ParticleSystem::emit(int count) { emit(EmitParams{}, count); }

void ParticleSystem::emit(const EmitParams& e, int count) {
    for (int i = 0; i < count; ++i) {
        // The cap is tested before a particle is made, so a full buffer draws no random numbers.
        // state_ isn't consulted: direct calls emit even while stopped or paused.
        if (int(particles_.size()) >= std::max(0, maxParticles)) return;
        Particle p = makeParticle();
        if (e.position) p.position = *e.position;
        if (e.velocity) p.velocity = *e.velocity;
        if (e.size) p.size = *e.size;
        if (e.rotation) p.rotation = *e.rotation;
        if (e.angularVelocity) p.angularVelocity = *e.angularVelocity;
        if (e.color) p.color = *e.color;
        if (e.startLifetime) p.lifetime = p.remainingLifetime = *e.startLifetime;
        particles_.push_back(p);
    }
}

void ParticleSystem::emit(const Vec3& position, const Vec3& velocity, float size, float lifetime, const Color& color) {
    EmitParams e;
    e.position = position;
    e.velocity = velocity;
    e.size = size;
    e.startLifetime = lifetime;
    e.color = color;
    emit(e, 1);
}

int ParticleSystem::getParticles(std::vector<Particle>& out) const {
    out = particles_;
    return int(out.size());
}

void ParticleSystem::setParticles(const std::vector<Particle>& ps, int count) {
    // maxParticles isn't applied here; if the new buffer exceeds it, emit adds nothing until
    // enough particles have expired.
    size_t n = count < 0 ? ps.size() : std::min(ps.size(), size_t(count));
    particles_.assign(ps.begin(), ps.begin() + std::ptrdiff_t(n));
}

void ParticleSystem::play() {
    if (state_ == State::Paused) {
        state_ = State::Playing;
        return;
    }
    // A finished run still waiting for its last particles restarts from time 0, keeping those
    // particles; one under way is left alone.
    if (state_ == State::Playing && !finished_) return;
    state_ = State::Playing;
    time_ = 0;
    emitAccumulator_ = 0;
    finished_ = false;
}

void ParticleSystem::stop() { state_ = State::Stopped; }
void ParticleSystem::pause() { state_ = State::Paused; }
void ParticleSystem::clear() { particles_.clear(); }

float ParticleSystem::time() const {
    // Only the reported value wraps; simulate compares the raw time_ with startDelay. With
    // duration 5, a time_ of 12 reads as 2 when looping and 5 otherwise.
    if (loop && duration > 0) return std::fmod(time_, duration);
    return std::min(time_, duration);
}

void ParticleSystem::simulate(float dt) {
    if (state_ == State::Paused) return;
    dt *= playbackSpeed;
    // The negated test also turns NaN into 0.
    if (!(dt > 0)) dt = 0;

    Vec3 g = kGravity * gravityModifier * dt;
    // Local velocities are in the object's axes, so gravity is turned into them; otherwise it
    // would tilt with the object.
    if (simulationSpace == ParticleSimulationSpace::Local) g = rotate(inverse(transform().rotation()), g);
    // Survivors are copied down over the gaps, keeping their order without a second buffer; out
    // never passes i, so nothing unread is overwritten.
    size_t out = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.remainingLifetime -= dt;
        if (!(p.remainingLifetime > 0)) continue;
        p.velocity += g;
        p.position += p.velocity * dt;
        p.rotation += p.angularVelocity * dt;
        particles_[out++] = p;
    }
    particles_.resize(out);

    if (state_ == State::Playing && !finished_) {
        float before = time_;
        time_ += dt;
        // Only the part of the step inside the emission window counts. With startDelay 1 and
        // duration 5, a non-looping step from 5.9 to 6.1 is cut at 6.0 and emits for 0.1 seconds.
        float from = std::max(before, startDelay), to = time_;
        if (!loop && to >= startDelay + duration) {
            to = startDelay + duration;
            finished_ = true;
        }
        if (enableEmission && to > from && emissionRate > 0) {
            // The fraction is carried over so low rates work at short steps. At 10 per second a
            // step of 0.06 adds 0.6: the first emits nothing, the second reaches 1.2, emits one
            // and keeps 0.2.
            emitAccumulator_ += emissionRate * (to - from);
            int n = int(std::floor(emitAccumulator_));
            emitAccumulator_ -= float(n);
            emit(n);
        }
    }
    // A finished run stays Playing until its last particle has gone, and only then becomes
    // Stopped.
    if (finished_ && state_ == State::Playing && particles_.empty()) state_ = State::Stopped;
}

namespace {
// Where a particle is in its life, 0 at birth to 1 at death.
float lifeFraction(const Particle& p) {
    // A lifetime of 0 or less, or NaN, counts as fully aged, which avoids the division.
    if (!(p.lifetime > 0)) return 1;
    return clamp01(1.f - p.remainingLifetime / p.lifetime);
}
// Position t (0..1) along evenly spread keys, blended between neighbours.
template <class T>
T alongLife(const std::vector<T>& keys, float t) {
    // keys must not be empty; both callers check. One key is answered first because size() - 2
    // would wrap. The min lets t = 1 reach the last key: with three keys x is 2, i is held at 1
    // and the blend is 1.
    if (keys.size() == 1) return keys[0];
    const float x = t * float(keys.size() - 1);
    const size_t i = std::min(size_t(x), keys.size() - 2);
    return lerp(keys[i], keys[i + 1], x - float(i));
}
}  // namespace

float ParticleSystem::drawnSize(const Particle& p) const {
    if (sizeOverLifetime.empty()) return p.size;
    return p.size * alongLife(sizeOverLifetime, lifeFraction(p));
}

Color ParticleSystem::drawnColor(const Particle& p) const {
    if (colorOverLifetime.empty()) return p.color;
    return p.color * alongLife(colorOverLifetime, lifeFraction(p));
}

ParticleSystemRenderer* ParticleSystem::renderer() const { return getComponent<ParticleSystemRenderer>(); }

void ParticleSystem::awake() {
    if (playOnAwake) play();
}
void ParticleSystem::onEnable() { world().rendering().addSimulated(*this); }
void ParticleSystem::onDisable() { world().rendering().removeSimulated(*this); }

void ParticleSystem::describe(ClassBuilder<ParticleSystem>& c) {
    c.field("duration", &ParticleSystem::duration);
    c.field("loop", &ParticleSystem::loop);
    c.field("playOnAwake", &ParticleSystem::playOnAwake);
    c.field("startDelay", &ParticleSystem::startDelay);
    c.field("startLifetime", &ParticleSystem::startLifetime);
    c.field("startSpeed", &ParticleSystem::startSpeed);
    c.field("startSize", &ParticleSystem::startSize);
    c.field("startRotation", &ParticleSystem::startRotation);
    c.field("startColor", &ParticleSystem::startColor);
    c.field("gravityModifier", &ParticleSystem::gravityModifier);
    c.field("simulationSpace", &ParticleSystem::simulationSpace);
    c.field("playbackSpeed", &ParticleSystem::playbackSpeed);
    c.field("maxParticles", &ParticleSystem::maxParticles);
    c.field("enableEmission", &ParticleSystem::enableEmission);
    c.field("emissionRate", &ParticleSystem::emissionRate);
    c.field("shapeAngle", &ParticleSystem::shapeAngle);
    c.field("shapeRadius", &ParticleSystem::shapeRadius);
    c.field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime);
    c.field("colorOverLifetime", &ParticleSystem::colorOverLifetime);
}

Bounds ParticleSystemRenderer::bounds() const {
    auto* ps = getComponent<ParticleSystem>();
    if (!ps) return Renderer::bounds();
    std::vector<Vec3> pts;
    float pad = 0;
    bool local = ps->simulationSpace == ParticleSimulationSpace::Local;
    for (auto& p : ps->particles()) {
        // Points are gathered in world space, and pad is half the largest drawn size, so the
        // over-lifetime factors count too.
        pts.push_back(local ? transform().transformPoint(p.position) : p.position);
        pad = std::max(pad, ps->drawnSize(p) * 0.5f);
    }
    return boundsOfPoints(pts, pad, transform().position());
}

void ParticleSystemRenderer::describe(ClassBuilder<ParticleSystemRenderer>& c) {
    c.field("renderMode", &ParticleSystemRenderer::renderMode);
    c.field("lengthScale", &ParticleSystemRenderer::lengthScale);
    c.field("velocityScale", &ParticleSystemRenderer::velocityScale);
    c.field("maxParticleSize", &ParticleSystemRenderer::maxParticleSize);
    c.field("mesh", &ParticleSystemRenderer::mesh);
}

// ---- ParticleEmitter ---------------------------------------------------------------------------

void ParticleEmitter::emitParticle(const Vec3& position, const Vec3& velocity, float size, float energy,
                                   const Color& color) {
    // Values are stored as given, so position and velocity must already be in the space
    // useWorldSpace selects.
    LegacyParticle p;
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.energy = p.startEnergy = energy;
    p.color = color;
    particles_.push_back(p);
}

void ParticleEmitter::emitParticles(int count) {
    Random& rng = world().random();
    auto* animator = getComponent<ParticleAnimator>();
    const Transform& t = transform();
    Quat rot = t.rotation();
    for (int i = 0; i < count; ++i) {
        LegacyParticle p;
        // ellipsoid holds full widths, hence the half: an x of 2 places particles up to 1 from the
        // centre.
        Vec3 offset = rng.insideUnitSphere() * ellipsoid * 0.5f;
        Vec3 rnd{rng.range(-1.f, 1.f) * rndVelocity.x, rng.range(-1.f, 1.f) * rndVelocity.y,
                 rng.range(-1.f, 1.f) * rndVelocity.z};
        // The velocity parts are summed in world axes first, so one inverse rotation below suits
        // local simulation. emitterVelocity_ comes from the latest simulate step.
        Vec3 worldVel = worldVelocity + rotate(rot, localVelocity) + rnd + emitterVelocity_ * emitterVelocityScale;
        if (useWorldSpace) {
            p.position = t.position() + rotate(rot, offset);
            p.velocity = worldVel;
        } else {
            p.position = offset;
            p.velocity = rotate(inverse(rot), worldVel);
        }
        p.energy = p.startEnergy = rng.range(minEnergy, maxEnergy);
        p.size = rng.range(minSize, maxSize);
        p.rotation = rndRotation ? rng.range(0.f, 360.f) : 0.f;
        p.angularVelocity = angularVelocity + rndAngularVelocity * rng.range(-1.f, 1.f);
        p.color = animator && animator->doesAnimateColor ? animator->colorAt(0) : Color(1, 1, 1, 1);
        particles_.push_back(p);
    }
}

void ParticleEmitter::simulate(float dt) {
    if (!(dt > 0)) dt = 0;
    auto* animator = getComponent<ParticleAnimator>();
    Random& rng = world().random();
    Vec3 pos = transform().position();
    // The first step has no earlier position and a zero step can't be divided by, so both give 0.
    // Moving 0.5 in 0.02 seconds gives 25, of which a scale of 0.05 passes on 1.25.
    emitterVelocity_ = hasLastPosition_ && dt > 0 ? (pos - lastPosition_) / dt : Vec3(0);
    lastPosition_ = pos;
    hasLastPosition_ = true;

    Vec3 force{0, 0, 0};
    float dampingFactor = 1, grow = 0;
    if (animator) {
        force = animator->force;
        // Raising damping to the power dt makes it a per-second factor whatever the step: at 0.25,
        // two half-second steps give 0.5 each, 0.25 together. The clamp avoids NaN from a negative
        // base.
        dampingFactor = std::pow(std::max(0.f, animator->damping), dt);
        grow = animator->sizeGrow;
    }
    if (!useWorldSpace) force = rotate(inverse(transform().rotation()), force);
    size_t out = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        LegacyParticle p = particles_[i];
        p.energy -= dt;
        if (!(p.energy > 0)) continue;
        if (animator) {
            Vec3 rf = animator->rndForce;
            if (rf != Vec3(0)) rf *= Vec3(rng.range(-1.f, 1.f), rng.range(-1.f, 1.f), rng.range(-1.f, 1.f));
            p.velocity = (p.velocity + (force + rf) * dt) * dampingFactor;
            p.size += p.size * grow * dt;
            if (animator->doesAnimateColor)
                p.color = animator->colorAt(p.startEnergy > 0 ? 1 - p.energy / p.startEnergy : 1);
        }
        p.position += p.velocity * dt;
        p.rotation += p.angularVelocity * dt;
        particles_[out++] = p;
    }
    particles_.resize(out);

    if (emit) {
        if (oneShot) {
            // The burst fires only on a step where emit has gone from off to on, as wasEmitting_
            // is refreshed below each step. Continuous mode carries the fraction over as
            // ParticleSystem does.
            if (!wasEmitting_) emitParticles(int(std::nearbyint(rng.range(minEmission, maxEmission))));
        } else {
            accumulator_ += rng.range(minEmission, maxEmission) * dt;
            int n = int(std::floor(accumulator_));
            accumulator_ -= float(n);
            emitParticles(n);
        }
    }
    wasEmitting_ = emit;
    // hadParticles_ latches, so an emitter that hasn't produced anything yet isn't destroyed. The
    // check comes after emission, so a step that replaces its last particle doesn't trigger it.
    if (!particles_.empty()) hadParticles_ = true;
    if (animator && animator->autodestruct && hadParticles_ && particles_.empty() && !gameObject().destroyRequested())
        world().destroy(&gameObject());
}

void ParticleEmitter::onEnable() { world().rendering().addSimulated(*this); }
void ParticleEmitter::onDisable() { world().rendering().removeSimulated(*this); }

void ParticleEmitter::describe(ClassBuilder<ParticleEmitter>& c) {
    c.field("emit", &ParticleEmitter::emit);
    c.field("minSize", &ParticleEmitter::minSize);
    c.field("maxSize", &ParticleEmitter::maxSize);
    c.field("minEnergy", &ParticleEmitter::minEnergy);
    c.field("maxEnergy", &ParticleEmitter::maxEnergy);
    c.field("minEmission", &ParticleEmitter::minEmission);
    c.field("maxEmission", &ParticleEmitter::maxEmission);
    c.field("emitterVelocityScale", &ParticleEmitter::emitterVelocityScale);
    c.field("worldVelocity", &ParticleEmitter::worldVelocity);
    c.field("localVelocity", &ParticleEmitter::localVelocity);
    c.field("rndVelocity", &ParticleEmitter::rndVelocity);
    c.field("useWorldSpace", &ParticleEmitter::useWorldSpace);
    c.field("rndRotation", &ParticleEmitter::rndRotation);
    c.field("angularVelocity", &ParticleEmitter::angularVelocity);
    c.field("rndAngularVelocity", &ParticleEmitter::rndAngularVelocity);
    c.field("oneShot", &ParticleEmitter::oneShot);
    c.field("ellipsoid", &ParticleEmitter::ellipsoid);
}

// ---- ParticleAnimator, ParticleRenderer ------------------------------------------------------------

Color ParticleAnimator::colorAt(float f) const {
    if (colorAnimation.empty()) return {1, 1, 1, 1};
    if (colorAnimation.size() == 1) return colorAnimation[0];
    float x = clamp01(f) * float(colorAnimation.size() - 1);
    // Same limit as in alongLife: with five keys, f = 0.3 gives x = 1.2, so keys 1 and 2 are
    // blended by 0.2, and f = 1 lands on the last.
    size_t i = std::min(size_t(x), colorAnimation.size() - 2);
    return lerp(colorAnimation[i], colorAnimation[i + 1], x - float(i));
}

void ParticleAnimator::describe(ClassBuilder<ParticleAnimator>& c) {
    c.field("doesAnimateColor", &ParticleAnimator::doesAnimateColor);
    c.field("colorAnimation", &ParticleAnimator::colorAnimation);
    c.field("worldRotationAxis", &ParticleAnimator::worldRotationAxis);
    c.field("localRotationAxis", &ParticleAnimator::localRotationAxis);
    c.field("sizeGrow", &ParticleAnimator::sizeGrow);
    c.field("rndForce", &ParticleAnimator::rndForce);
    c.field("force", &ParticleAnimator::force);
    c.field("damping", &ParticleAnimator::damping);
    c.field("autodestruct", &ParticleAnimator::autodestruct);
}

Bounds ParticleRenderer::bounds() const {
    auto* pe = getComponent<ParticleEmitter>();
    if (!pe) return Renderer::bounds();
    std::vector<Vec3> pts;
    float pad = 0;
    for (auto& p : pe->particles()) {
        // The emitter's flag decides whether positions still need the object's transform.
        pts.push_back(pe->useWorldSpace ? p.position : transform().transformPoint(p.position));
        pad = std::max(pad, p.size * 0.5f);
    }
    return boundsOfPoints(pts, pad, transform().position());
}

void ParticleRenderer::describe(ClassBuilder<ParticleRenderer>& c) {
    c.field("particleRenderMode", &ParticleRenderer::particleRenderMode);
    c.field("lengthScale", &ParticleRenderer::lengthScale);
    c.field("velocityScale", &ParticleRenderer::velocityScale);
    c.field("maxParticleSize", &ParticleRenderer::maxParticleSize);
}

}  // namespace pf
