// Particle systems, the older emitter model, trails and lines.
#include <gtest/gtest.h>

#include "platform/Particles.h"
#include "platform/Rendering.h"
#include "platform/Trail.h"
#include "support/TestWorld.h"

namespace {

using pf::Particle;
using pf::Vec3;

// Steps particle systems, the emitter and animator pair, trails and lines through known time spans
// and compares counts, order, ages and positions with values worked out by hand. Tests either call
// simulate() with an exact step or run whole world frames, where rendering does the advancing.
// Particle lists keep emission order, oldest first, so an index identifies a particle, and sizes()
// reads the size field that tests use as a label. The autodestruct tests watch their object
// through a pf::Ref, which turns false once it is destroyed.
std::vector<float> sizes(const pf::ParticleSystem& ps) {
    std::vector<float> out;
    for (auto& p : ps.particles()) out.push_back(p.size);
    return out;
}

class RenderParticles : public ::testing::Test {
protected:
    pf::ParticleSystem* system(bool play = false) {
        auto* ps = w.object("FX")->addComponent<pf::ParticleSystem>();
        // A new system plays by itself; stopping it leaves explicit emit calls as the only source
        // of particles.
        if (!play) ps->stop();
        return ps;
    }
    wpt::TestWorld w;
};

TEST_F(RenderParticles, EmitAppendsAtTheEndAndWrittenValuesStay) {
    auto* ps = system();
    ps->emit(3);
    std::vector<Particle> buf;
    // The particles are copied into buf, so edits there take effect only after setParticles.
    ASSERT_EQ(ps->getParticles(buf), 3);
    for (size_t i = 0; i < buf.size(); ++i) buf[i].size = float(i + 1);
    ps->setParticles(buf);
    // Fields left unset in the parameters take the system's start values, as the lifetime and
    // colour checks below show.
    pf::ParticleSystem::EmitParams e;
    e.size = 9;
    e.position = Vec3(1, 2, 3);
    ps->emit(e, 2);
    EXPECT_EQ(sizes(*ps), (std::vector<float>{1, 2, 3, 9, 9}));
    EXPECT_EQ(ps->particles()[4].position, Vec3(1, 2, 3));
    EXPECT_EQ(ps->particles()[4].remainingLifetime, ps->startLifetime);
    EXPECT_EQ(ps->particles()[3].color, ps->startColor);

    // Five particles are alive, so of the five requested next only one fits.
    ps->maxParticles = 6;
    ps->emit(5);
    EXPECT_EQ(ps->particleCount(), 6) << "emission stops at the particle budget";
    // buf still holds the three from before; the count of 2 takes the first two and replaces all
    // six live ones.
    ps->setParticles(buf, 2);
    EXPECT_EQ(sizes(*ps), (std::vector<float>{1, 2}));
}

TEST_F(RenderParticles, ExpiredParticlesLeaveAndTheRestKeepOrderAndMove) {
    auto* ps = system();
    ps->gravityModifier = 1;
    std::vector<Particle> buf(5);
    // With a step of 0.2 the lives 0.1 and 0.05 run out, at indices 1 and 3. The survivors must
    // stay in the order 0, 2, 4, which filling a gap with the last particle would break.
    const float life[] = {0.5f, 0.1f, 0.3f, 0.05f, 1.0f};
    for (size_t i = 0; i < buf.size(); ++i) {
        buf[i].size = float(i);
        buf[i].remainingLifetime = life[i];
        buf[i].velocity = {1, 0, 0};
        buf[i].angularVelocity = 90;
    }
    ps->setParticles(buf);
    ps->simulate(0.2f);
    EXPECT_EQ(sizes(*ps), (std::vector<float>{0, 2, 4}));
    const Particle& p = ps->particles()[0];
    EXPECT_NEAR(p.remainingLifetime, 0.3f, 1e-6f);
    // Gravity gives y velocity -1.962, and the same step moves the particle by that new velocity:
    // -1.962 * 0.2 = -0.3924.
    EXPECT_NEAR(p.velocity.y, -9.81f * 0.2f, 1e-5f);
    EXPECT_NEAR(p.position.x, 0.2f, 1e-6f);
    EXPECT_NEAR(p.position.y, -9.81f * 0.2f * 0.2f, 1e-5f) << "velocity first, then position";
    EXPECT_NEAR(p.rotation, 18.f, 1e-4f);
}

TEST_F(RenderParticles, RateEmissionFollowsPlayStopPauseAndDuration) {
    auto* ps = system(true);
    // Steps of exact binary fractions, so the rate accumulator never sits a hair below 1.
    ps->emissionRate = 8;
    // Long enough that nothing expires, so the count shows emission alone: 8 * 0.125 is one
    // particle per step, 16 in all.
    ps->startLifetime = 100;
    for (int i = 0; i < 16; ++i) ps->simulate(0.125f);
    EXPECT_EQ(ps->particleCount(), 16);
    ps->pause();
    ps->simulate(1);
    EXPECT_EQ(ps->particleCount(), 16);
    // The first particle appears in the first step and is aged only by the 15 after it.
    EXPECT_FLOAT_EQ(ps->particles()[0].remainingLifetime, 100 - 15 * 0.125f) << "paused particles do not age";
    ps->play();
    ps->simulate(0.5f);
    EXPECT_EQ(ps->particleCount(), 20);
    ps->stop();
    // Stopping ends emission but not simulation, so the 20 existing particles live on.
    ps->simulate(0.5f);
    EXPECT_EQ(ps->particleCount(), 20);
    EXPECT_TRUE(ps->isAlive()) << "stopped but particles remain";
    EXPECT_FALSE(ps->isPlaying());
    ps->clear();
    EXPECT_FALSE(ps->isAlive());

    // A non-looping run emits for its duration only, then ends once its particles are gone.
    ps->loop = false;
    ps->duration = 1;
    ps->startLifetime = 0.5f;
    ps->play();
    // Ten seconds in total, well past the 1 s of emission plus the 0.5 s the last particle lives.
    for (int i = 0; i < 100; ++i) ps->simulate(0.1f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(RenderParticles, WorldSpaceEmissionStartsAtTheObjectAndFramesAdvanceIt) {
    auto* ps = system();
    ps->simulationSpace = pf::ParticleSimulationSpace::World;
    // A zero angle removes the random spread, so the velocity is exactly the object's forward
    // direction times startSpeed.
    ps->shapeAngle = 0;
    ps->startSpeed = 2;
    ps->transform().setPosition({5, 0, 0});
    ps->transform().setEulerAngles({0, 90, 0});  // +Z turns to +X
    ps->emit(1);
    ASSERT_EQ(ps->particleCount(), 1);
    EXPECT_TRUE(pf::approx(ps->particles()[0].position, {5, 0, 0}));
    EXPECT_TRUE(pf::approx(ps->particles()[0].velocity, {2, 0, 0}, 1e-5f));
    // The system is stopped, yet the frame still moves its particle: 5 + 2 * 0.1 = 5.2.
    w.frame(0.1);  // Rendering advances systems once per frame
    EXPECT_NEAR(ps->particles()[0].position.x, 5.2f, 1e-5f);
    EXPECT_NEAR(ps->particles()[0].remainingLifetime, ps->startLifetime - 0.1f, 1e-5f);
    ps->gameObject().setActive(false);
    w.frame(0.1);
    EXPECT_NEAR(ps->particles()[0].position.x, 5.2f, 1e-5f) << "inactive systems do not advance";
}

TEST_F(RenderParticles, SameSeedSameParticles) {
    auto run = [](uint32_t seed) {
        // Each run gets its own world, so its random numbers depend on the seed and not on earlier
        // runs.
        wpt::TestWorld tw(seed);
        auto* ps = tw.object("FX")->addComponent<pf::ParticleSystem>();
        ps->emissionRate = 30;
        ps->shapeRadius = 1;
        tw.frames(20);
        // The lambda's deduced return type makes this a copy, which stays valid after the world is
        // destroyed.
        return ps->particles();
    };
    auto a = run(7), b = run(7), c = run(8);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position);
        EXPECT_EQ(a[i].randomSeed, b[i].randomSeed);
    }
    EXPECT_NE(a[0].randomSeed, c[0].randomSeed);
}

// ---- the older model ----

TEST_F(RenderParticles, SizeAndColourOverLifetimeScaleWhatIsDrawnNotTheParticle) {
    auto* ps = system();
    ps->startLifetime = 2;
    ps->startSize = 0.5f;
    ps->emit(1);
    // A reference into the system's list; it stays good because nothing below emits or simulates.
    const Particle& p = ps->particles()[0];
    // Nothing configured: drawn as stored.
    EXPECT_FLOAT_EQ(ps->drawnSize(p), 0.5f);
    EXPECT_EQ(ps->drawnColor(p), pf::Color(1, 1, 1, 1));

    // The keys are spread evenly over the 2 s life and multiply the stored size. Age 0.5 is a
    // quarter of the life, half way from 1 to 3, so 0.5 * 2 = 1.
    ps->sizeOverLifetime = {1, 3, 5};
    ps->colorOverLifetime = {pf::Color(1, 1, 1, 0), pf::Color(1, 1, 1, 1), pf::Color(0.5f, 0.5f, 0.5f, 0)};
    struct Case {
        float age, size, alpha;
    };
    for (const Case& c : {Case{0, 0.5f, 0}, Case{0.5f, 1.f, 0.5f}, Case{1, 1.5f, 1}, Case{1.5f, 2.f, 0.5f}}) {
        Particle q = p;
        q.remainingLifetime = q.lifetime - c.age;
        EXPECT_NEAR(ps->drawnSize(q), c.size, 1e-5f) << c.age;
        EXPECT_NEAR(ps->drawnColor(q).a, c.alpha, 1e-5f) << c.age;
        EXPECT_FLOAT_EQ(q.size, 0.5f) << "the particle keeps its own size";
    }
    Particle old = p;
    old.remainingLifetime = -1;  // past its end: the last key
    EXPECT_FLOAT_EQ(ps->drawnSize(old), 2.5f);
    // The fraction of life used cannot be computed by dividing by zero; such a particle uses the
    // last key, 0.5 * 5 = 2.5.
    old.lifetime = 0;  // no life to speak of
    EXPECT_FLOAT_EQ(ps->drawnSize(old), 2.5f);
    ps->sizeOverLifetime = {2};
    EXPECT_FLOAT_EQ(ps->drawnSize(p), 1.f) << "one key holds for the whole life";
}

TEST_F(RenderParticles, EmitterEmitsAtItsRateAndAnimatorColoursByLife) {
    auto* o = w.object("Thruster");
    auto* em = o->addComponent<pf::ParticleEmitter>();
    auto* an = o->addComponent<pf::ParticleAnimator>();
    // Equal minimum and maximum take the randomness out: 16 per second gives one particle per
    // 0.0625 s step.
    em->minEmission = em->maxEmission = 16;
    em->minEnergy = em->maxEnergy = 1;
    em->ellipsoid = {0, 0, 0};
    an->colorAnimation = {pf::Color(1, 0, 0, 1), pf::Color(0, 1, 0, 1), pf::Color(0, 0, 1, 1),
                          pf::Color(1, 1, 1, 1), pf::Color(0, 0, 0, 0)};
    EXPECT_EQ(an->colorAt(0), pf::Color(1, 0, 0, 1));
    EXPECT_EQ(an->colorAt(0.5f), pf::Color(0, 0, 1, 1));
    EXPECT_EQ(an->colorAt(1), pf::Color(0, 0, 0, 0));
    // Five keys sit at 0, 0.25, 0.5, 0.75 and 1, so 0.125 is half way between red and green.
    EXPECT_EQ(an->colorAt(0.125f), pf::Color(0.5f, 0.5f, 0, 1));

    for (int i = 0; i < 10; ++i) em->simulate(0.0625f);
    EXPECT_EQ(em->particleCount(), 10);
    const auto& first = em->particles()[0];
    EXPECT_FLOAT_EQ(first.energy, 1 - 9 * 0.0625f) << "oldest first, aged by the nine later steps";
    // The age is 0.5625 of a 1 s life, a quarter of the way from blue to white, so green is 0.25.
    pf::Color expect = an->colorAt(9 * 0.0625f);
    EXPECT_NEAR(first.color.g, expect.g, 1e-5f);

    em->emit = false;
    // The oldest particle has 0.4375 s left and runs out in this step, with no new ones to replace
    // it.
    em->simulate(0.5f);
    EXPECT_LT(em->particleCount(), 10);
    // An explicit call emits even while emit is false.
    em->emitParticles(3);
    EXPECT_NEAR(em->particles().back().energy, 1, 1e-6f) << "new particles at the end";
}

TEST_F(RenderParticles, AutodestructRemovesTheObjectOnceParticlesAreGone) {
    auto* o = w.object("Burst");
    auto* em = o->addComponent<pf::ParticleEmitter>();
    o->addComponent<pf::ParticleAnimator>()->autodestruct = true;
    em->oneShot = true;
    em->minEmission = em->maxEmission = 5;
    em->minEnergy = em->maxEnergy = 0.1f;
    pf::Ref<pf::GameObject> ref = o;
    w.frame(0.02);
    EXPECT_EQ(em->particleCount(), 5) << "a one-shot emitter bursts once";
    w.frame(0.02);
    EXPECT_EQ(em->particleCount(), 5);
    // 0.2 s outlasts the 0.1 s life. The emitter pointer must not be used after this, since the
    // object is destroyed with it.
    w.frames(10, 0.02);
    EXPECT_FALSE(ref);
}

// ---- trails and lines ----

TEST(RenderTrail, KeepsPositionsForItsTimeWithStamps) {
    wpt::TestWorld w;
    auto* o = w.object("Sword");
    auto* t = o->addComponent<pf::TrailRenderer>();
    t->time = 0.1f;
    for (int i = 0; i < 20; ++i) {
        o->transform().setPosition({float(i), 0, 0});
        w.frame(0.02);
    }
    double now = w->time.time;
    ASSERT_FALSE(t->positions().empty());
    for (auto& p : t->positions()) EXPECT_LE(now - p.time, 0.1 + 1e-9);
    // The newest point has age 0 and the sixth newest 5 * 0.02 = 0.1, which still counts, hence x
    // from 14 to 19.
    EXPECT_EQ(t->positionCount(), 6) << "points of the last 0.1 s, both ends included";
    EXPECT_EQ(t->positions().back().position, Vec3(19, 0, 0));
    EXPECT_EQ(t->positions().front().position, Vec3(14, 0, 0));

    // Standing still adds nothing; the old points run out.
    w.frames(3, 0.02);
    // After 0.06 s the points at x 17, 18 and 19 have ages 0.10, 0.08 and 0.06; older ones are
    // dropped. However long the wait, the newest point stays.
    EXPECT_EQ(t->positionCount(), 3);
    w.frames(10, 0.02);
    EXPECT_EQ(t->positionCount(), 1);
}

TEST(RenderTrail, AutodestructTrailGoesWhenIdleForItsTime) {
    wpt::TestWorld w;
    auto* o = w.object("Spark");
    auto* t = o->addComponent<pf::TrailRenderer>();
    t->time = 0.05f;
    t->autodestruct = true;
    pf::Ref<pf::GameObject> ref = o;
    // The object never moves, so it is idle from the start; it outlasts these three frames and is
    // gone within the next three.
    w.frames(3, 0.02);
    EXPECT_TRUE(ref);
    w.frames(3, 0.02);
    EXPECT_FALSE(ref);
}

TEST(RenderTrail, LineRendererPositionsInLocalOrWorldSpace) {
    wpt::TestWorld w;
    auto* o = w.object("Line");
    o->transform().setPosition({0, 10, 0});
    auto* l = o->addComponent<pf::LineRenderer>();
    l->setVertexCount(2);
    l->setPosition(1, {1, 0, 0});
    pf::log::clear();
    // With two vertices only indices 0 and 1 exist; the write is refused with one message.
    l->setPosition(2, {5, 5, 5});
    EXPECT_EQ(pf::log::count("out of range"), 1u);
    EXPECT_EQ(l->worldPositions()[1], Vec3(1, 0, 0));
    // The stored position is unchanged but now read relative to the object, so its y of 10 is
    // added.
    l->useWorldSpace = false;
    EXPECT_EQ(l->worldPositions()[1], Vec3(1, 10, 0));
    l->setWidth(1, 0);
    // Width runs linearly from 1 at the start to 0 at the end, so a quarter of the way along it is
    // 0.75.
    EXPECT_FLOAT_EQ(l->widthAt(0.25f), 0.75f);
    EXPECT_FLOAT_EQ(l->widthAt(2), 0.f) << "clamped";
}

}  // namespace
