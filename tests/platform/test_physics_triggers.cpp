// Trigger membership follows the shapes: a body's enter and leave come in the first physics
// step in which it overlaps the volume, or no longer does, whatever else rests in or near it.
#include <gtest/gtest.h>

#include <functional>

#include "platform/CharacterController.h"
#include "platform/Physics.h"
#include "support/TestWorld.h"

namespace {

using namespace pf;
constexpr float kDt = 0.02f;

// The volume under test: a box trigger standing on the ground.
const Vec3 kZoneCentre{0, 1, 0};
const Vec3 kZoneHalf{2, 1, 2};

// Distance from an upright segment (bottom..top, thickened by radius) to the volume's box.
float gapToZone(const Vec3& bottom, float length, float radius) {
    Vec3 lo = kZoneCentre - kZoneHalf, hi = kZoneCentre + kZoneHalf;
    float dx = std::max({lo.x - bottom.x, 0.f, bottom.x - hi.x});
    float dz = std::max({lo.z - bottom.z, 0.f, bottom.z - hi.z});
    float dy = std::max({lo.y - (bottom.y + length), 0.f, bottom.y - hi.y});
    return std::sqrt(dx * dx + dy * dy + dz * dz) - radius;
}

// Records every enter and exit of the watched object with the physics step it came in.
class ZoneWatch : public Component {
public:
    std::string watched;
    const int* step = nullptr;
    std::vector<std::string> seen;
    void onTriggerEnter(Collider& o) override { note("enter", o); }
    void onTriggerExit(Collider& o) override { note("exit", o); }
    void note(const char* what, Collider& o) {
        if (o.gameObject().name == watched) seen.push_back(std::string(what) + " @" + std::to_string(*step));
    }
};

struct Scene {
    wpt::TestWorld& w;
    GameObject* restingBox(Vec3 at) {
        GameObject* o = w.object("Resting");
        o->transform().setPosition(at);
        o->addComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
        o->addComponent<Rigidbody>();
        return o;
    }
    GameObject* ball(Vec3 at, bool kinematic) {
        GameObject* o = w.object("Visitor");
        o->transform().setPosition(at);
        o->addComponent<SphereCollider>()->radius = 0.25f;
        auto* rb = o->addComponent<Rigidbody>();
        rb->isKinematic = kinematic;
        rb->constraints = constraints::FreezeRotation;
        return o;
    }
};

// What the visitor is and how it moves each frame; where it is now as an upright segment.
struct Visitor {
    std::function<GameObject*(Scene&)> make;
    std::function<void(GameObject*, int frame)> move;
    float length = 0, radius = 0.25f;
    Vec3 bottomOffset{0};  // from the object's position to the segment's bottom
};

Visitor walker(Vec3 from, Vec3 velocity) {
    Visitor v;
    v.make = [from](Scene& s) { return s.ball(from, true); };
    v.move = [from, velocity](GameObject* o, int frame) { o->transform().setPosition(from + velocity * kDt * float(frame + 1)); };
    return v;
}

Visitor jumper(Vec3 from, float upSpeed) {
    Visitor v;
    v.make = [from](Scene& s) { return s.ball(from, false); };
    v.move = [upSpeed](GameObject* o, int frame) {
        if (frame == 30) o->getComponent<Rigidbody>()->addForce({0, upSpeed, 0}, ForceMode::VelocityChange);
    };
    return v;
}

Visitor controller(Vec3 from, Vec3 velocity) {
    Visitor v;
    v.make = [from](Scene& s) {
        GameObject* o = s.w.object("Visitor");
        o->transform().setPosition(from);
        auto* c = o->addComponent<CharacterController>();
        c->radius = 0.3f;
        c->height = 1.2f;
        return o;
    };
    v.move = [velocity](GameObject* o, int) { o->getComponent<CharacterController>()->move(velocity * kDt); };
    v.length = 0.6f;
    v.radius = 0.3f;
    v.bottomOffset = {0, -0.3f, 0};
    return v;
}

struct TriggerCase {
    const char* name;
    Visitor visitor;
    std::vector<Vec3> resting;  // bodies that settle on the ground in or near the volume
    int frames;
};

void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.name; }

class TriggerMembership : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(TriggerMembership, EnterAndLeaveComeInTheStepTheOverlapChanges) {
    const TriggerCase& tc = GetParam();
    wpt::TestWorld w;
    Scene s{w};
    GameObject* ground = w.object("Ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = {40, 1, 40};
    GameObject* zone = w.object("Zone");
    zone->transform().setPosition(kZoneCentre);
    auto* box = zone->addComponent<BoxCollider>();
    box->size = kZoneHalf * 2.f;
    box->isTrigger = true;
    int step = 0;
    auto* watch = zone->addComponent<ZoneWatch>();
    watch->watched = "Visitor";
    watch->step = &step;
    for (const Vec3& p : tc.resting) s.restingBox(p);
    GameObject* visitor = tc.visitor.make(s);

    std::vector<std::string> expected;
    bool inside = false;
    for (int f = 0; f < tc.frames; ++f) {
        step = f;
        tc.visitor.move(visitor, f);
        w.frame(kDt, 1);
        float gap = gapToZone(visitor->transform().position() + tc.visitor.bottomOffset, tc.visitor.length, tc.visitor.radius);
        ASSERT_GT(std::abs(gap), 1e-3f) << "frame " << f << " sits on the volume's surface; move the case off it";
        if ((gap < 0) != inside) {
            inside = gap < 0;
            expected.push_back(std::string(inside ? "enter" : "exit") + " @" + std::to_string(f));
        }
    }
    ASSERT_GE(expected.size(), 2u) << "the visitor should come and go";
    EXPECT_EQ(watch->seen, expected);
}

// Resting boxes: inside the volume, beside the path out, and just outside it.
const std::vector<Vec3> kOneInside{{-1.2f, 0.25f, -1.2f}};
const std::vector<Vec3> kFiveAlongThePath{
    {-1.0f, 0.25f, 0.6f}, {0.0f, 0.25f, 0.6f}, {1.0f, 0.25f, 0.6f}, {1.9f, 0.25f, 0.6f}, {2.6f, 0.25f, 0.6f}};

INSTANTIATE_TEST_SUITE_P(
    Physics, TriggerMembership,
    ::testing::Values(
        TriggerCase{"WalkingThroughAlone", walker({-3.013f, 0.5f, 0}, {2, 0, 0}), {}, 160},
        TriggerCase{"WalkingOutWhileAnotherStays", walker({0.013f, 0.5f, 0}, {2, 0, 0}), kOneInside, 80},
        TriggerCase{"WalkingOutPastFiveRestingBodies", walker({-1.513f, 0.5f, 0}, {2, 0, 0}), kFiveAlongThePath, 120},
        TriggerCase{"JumpingOutAndBack", jumper({0.5f, 0.25f, 0.5f}, 8), {}, 120},
        TriggerCase{"JumpingOutWhileAnotherStays", jumper({0.5f, 0.25f, 0.5f}, 8), kOneInside, 120},
        TriggerCase{"JumpingOutBesideRestingBodies", jumper({0.5f, 0.25f, 0}, 8), kFiveAlongThePath, 120},
        TriggerCase{"ControllerWalkingOutPastRestingBodies", controller({-1.513f, 0.9f, 0}, {2, 0, 0}),
                    kFiveAlongThePath, 120}),
    [](const ::testing::TestParamInfo<TriggerCase>& i) { return std::string(i.param.name); });

}  // namespace
