#pragma once
// Particles as an ordered buffer: newly emitted particles go at the end, expired ones are
// removed keeping the order of the rest. Two models: the particle system, and the older
// emitter / animator / renderer trio.
//
// Both advance once per frame in Rendering::endFrame (after the GUI phase), by the frame's
// scaled time, in the order the components were enabled; randomness comes from the world's
// seeded generator, so a seeded world gives the same particles every run.
#include <array>
#include <optional>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/MeshRenderer.h"

namespace pf {

struct Particle {
    Vec3 position{0, 0, 0};
    Vec3 velocity{0, 0, 0};
    float size = 1;
    float rotation = 0;         // degrees
    float angularVelocity = 0;  // degrees per second
    Color color{1, 1, 1, 1};
    float lifetime = 5;           // start lifetime
    float remainingLifetime = 5;  // the particle is removed when this reaches 0
    uint32_t randomSeed = 0;
};

enum class ParticleSimulationSpace { Local, World };
template <>
inline constexpr std::array enumNames<ParticleSimulationSpace> = {"Local", "World"};

enum class ParticleRenderMode { Billboard, Stretch, HorizontalBillboard, VerticalBillboard, Mesh };
template <>
inline constexpr std::array enumNames<ParticleRenderMode> = {"Billboard", "Stretch", "HorizontalBillboard",
                                                             "VerticalBillboard", "Mesh"};

class ParticleSystemRenderer;

class ParticleSystem : public Component {
public:
    // Main settings.
    float duration = 5;
    bool loop = true;
    bool playOnAwake = true;
    float startDelay = 0;
    float startLifetime = 5;
    float startSpeed = 5;
    float startSize = 1;
    float startRotation = 0;  // degrees
    Color startColor{1, 1, 1, 1};
    float gravityModifier = 0;
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    float playbackSpeed = 1;
    int maxParticles = 1000;
    // Emission by rate while playing.
    bool enableEmission = true;
    float emissionRate = 10;  // per second
    // Shape: a cone around the object's +Z with this half angle, from a disc of this radius.
    float shapeAngle = 25;
    float shapeRadius = 0;
    // Over each particle's life, spread evenly from birth to death and blended between entries:
    // what its drawn size and colour are multiplied by. An empty list changes nothing.
    std::vector<float> sizeOverLifetime;
    std::vector<Color> colorOverLifetime;

    // Values an emit call may override; the rest come from the start settings and the shape.
    // Position and velocity are in the simulation space.
    struct EmitParams {
        std::optional<Vec3> position;
        std::optional<Vec3> velocity;
        std::optional<float> size;
        std::optional<float> rotation;
        std::optional<float> angularVelocity;
        std::optional<Color> color;
        std::optional<float> startLifetime;
    };

    // Appends count particles at the end of the buffer (fewer when maxParticles is reached).
    void emit(int count);
    void emit(const EmitParams& params, int count = 1);
    void emit(const Vec3& position, const Vec3& velocity, float size, float lifetime, const Color& color);

    int particleCount() const { return int(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Copies the buffer into out (resized to fit); returns the count.
    int getParticles(std::vector<Particle>& out) const;
    // Replaces the buffer with the first count (all when negative) of the given particles.
    // Particles with no remaining lifetime are removed at the next simulation step.
    void setParticles(const std::vector<Particle>& ps, int count = -1);

    void play();
    // Stops emitting; live particles keep ageing and moving until they expire.
    void stop();
    // Freezes emission and simulation.
    void pause();
    void clear();
    bool isPlaying() const { return state_ == State::Playing; }
    bool isPaused() const { return state_ == State::Paused; }
    bool isStopped() const { return state_ == State::Stopped; }
    // Playing, or any particle still alive.
    bool isAlive() const { return isPlaying() || !particles_.empty(); }
    // Playback time since play() (wraps by duration when looping).
    float time() const;

    // One simulation step of dt seconds (scaled by playbackSpeed): every particle ages and
    // moves, expired ones go, then emission by rate appends new ones. Rendering calls this each
    // frame; tests may call it directly.
    void simulate(float dt);

    // A particle's size and colour as drawn: its own times the over-lifetime factors.
    float drawnSize(const Particle& p) const;
    Color drawnColor(const Particle& p) const;

    // The renderer component on the same object, if any.
    ParticleSystemRenderer* renderer() const;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    static void describe(ClassBuilder<ParticleSystem>& c);

private:
    enum class State { Stopped, Playing, Paused };
    Particle makeParticle();
    State state_ = State::Stopped;
    std::vector<Particle> particles_;
    float time_ = 0;
    float emitAccumulator_ = 0;
    bool finished_ = false;  // a non-looping run reached its duration
};

class ParticleSystemRenderer : public Renderer {
public:
    ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
    float lengthScale = 2;
    float velocityScale = 0;
    float maxParticleSize = 0.5f;  // fraction of the screen height
    MeshPtr mesh;
    Bounds bounds() const override;
    static void describe(ClassBuilder<ParticleSystemRenderer>& c);
};

// ---- the older model ------------------------------------------------------------------

struct LegacyParticle {
    Vec3 position{0, 0, 0};
    Vec3 velocity{0, 0, 0};
    float energy = 0;       // remaining life, seconds
    float startEnergy = 0;  // life at birth
    float size = 1;
    float rotation = 0;
    float angularVelocity = 0;
    Color color{1, 1, 1, 1};
};

// Emits from an ellipsoid around its object while `emit` is on. Animated by a ParticleAnimator
// and drawn by a ParticleRenderer on the same object.
class ParticleEmitter : public Component {
public:
    bool emit = true;
    float minSize = 0.1f, maxSize = 0.1f;
    float minEnergy = 3, maxEnergy = 3;
    float minEmission = 50, maxEmission = 50;  // particles per second
    float emitterVelocityScale = 0.05f;
    Vec3 worldVelocity{0, 0, 0};
    Vec3 localVelocity{0, 0, 0};
    Vec3 rndVelocity{0, 0, 0};  // random box, per axis +-
    bool useWorldSpace = true;
    bool rndRotation = false;
    float angularVelocity = 0;
    float rndAngularVelocity = 0;
    bool oneShot = false;  // emits a burst of minEmission..maxEmission when emit turns on
    Vec3 ellipsoid{1, 1, 1};

    int particleCount() const { return int(particles_.size()); }
    const std::vector<LegacyParticle>& particles() const { return particles_; }
    void setParticles(std::vector<LegacyParticle> ps) { particles_ = std::move(ps); }
    void clearParticles() { particles_.clear(); }
    // Appends count particles (random within the ranges) at the end.
    void emitParticles(int count);
    void emitParticle(const Vec3& position, const Vec3& velocity, float size, float energy, const Color& color);

    // One step: ageing, the animator's forces and colours, removal, then emission.
    void simulate(float dt);

    void onEnable() override;
    void onDisable() override;
    static void describe(ClassBuilder<ParticleEmitter>& c);

private:
    float accumulator_ = 0;
    bool wasEmitting_ = false;
    bool hadParticles_ = false;
    bool hasLastPosition_ = false;
    Vec3 lastPosition_{0, 0, 0};
    Vec3 emitterVelocity_{0, 0, 0};
    std::vector<LegacyParticle> particles_;
};

class ParticleAnimator : public Component {
public:
    bool doesAnimateColor = true;
    // Five colours spread evenly over a particle's life.
    std::vector<Color> colorAnimation{Color(1, 1, 1, 1), Color(1, 1, 1, 1), Color(1, 1, 1, 1), Color(1, 1, 1, 1),
                                      Color(1, 1, 1, 1)};
    Vec3 worldRotationAxis{0, 0, 0};
    Vec3 localRotationAxis{0, 0, 0};
    float sizeGrow = 0;  // relative growth per second
    Vec3 rndForce{0, 0, 0};
    Vec3 force{0, 0, 0};
    float damping = 1;  // velocity factor per second
    // Destroys the object once the emitter had particles and has none left.
    bool autodestruct = false;

    // Colour at a life fraction 0 (birth) .. 1 (death).
    Color colorAt(float lifeFraction) const;
    static void describe(ClassBuilder<ParticleAnimator>& c);
};

class ParticleRenderer : public Renderer {
public:
    ParticleRenderMode particleRenderMode = ParticleRenderMode::Billboard;
    float lengthScale = 2;
    float velocityScale = 0;
    float maxParticleSize = 0.25f;
    Bounds bounds() const override;
    static void describe(ClassBuilder<ParticleRenderer>& c);
};

}  // namespace pf
