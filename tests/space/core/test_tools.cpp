// The kit's utility functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "platform/ClassInfo.h"
#include "platform/Collider.h"
#include "platform/Rigidbody.h"
#include "space/core/Tools.h"
#include "support/TestWorld.h"

namespace {

using space::Tools;

// Checks the Tools helpers, first the pure ones for angles, number packing, colours, tolerances
// and paths, then the ones that search an object tree built in a fresh TestWorld. Many tests walk
// a table of inputs with expected results written out, and SCOPED_TRACE tells which row failed.
// The WP_DATA_DIR variable and the received list reach beyond one test, so the FullPath fixture
// restores the first and the broadcast test clears the second before use.
TEST(Tools, WrapAngleBringsDegreesIntoHalfTurns) {
    struct Case {
        float in, out;
    };
    // Both ends belong to the range: 540 - 360 stays 180 and -540 + 360 stays -180, while 181
    // crosses over to -179. For 1e9, taking off 2777777 turns (999999720) leaves 280, and one more
    // turn gives -80.
    for (const Case& c : {Case{540, 180}, Case{-540, -180}, Case{180, 180}, Case{-180, -180}, Case{181, -179},
                          Case{-181, 179}, Case{725, 5}, Case{0, 0}, Case{-90.5f, -90.5f}, Case{1e9f, -80}}) {
        SCOPED_TRACE(c.in);
        EXPECT_FLOAT_EQ(Tools::WrapAngle(c.in), c.out);
    }
}

TEST(Tools, WrapAngleEndsForAnyInput) {
    // Stepping by 360 never gets far values into range once 360 is below their resolution.
    for (float a : {1e20f, -3.4e38f, 123456789.f, -1e12f}) {
        SCOPED_TRACE(a);
        float r = Tools::WrapAngle(a);
        EXPECT_GE(r, -180.f);
        EXPECT_LE(r, 180.f);
    }
    // NaN fails both range comparisons above, so it needs a check of its own. Infinity has no
    // remainder and comes back unchanged, the exception to the half-turn range.
    EXPECT_TRUE(std::isnan(Tools::WrapAngle(NAN)));
    EXPECT_EQ(Tools::WrapAngle(INFINITY), INFINITY);
}

TEST(Tools, EncodeFloatToIntRoundsTiesToEvenAndFoldsTheSign) {
    struct Case {
        float in;
        int32_t code;
    };
    // The value is rounded, its size doubled, and the lowest bit set for negatives: -3 gives 3 * 2
    // + 1 = 7, and 2.5 rounds to 2 and gives 4. The sign is taken after rounding, so -0.4 becomes
    // plain 0. NaN is coded as 0.
    for (const Case& c : {Case{-3, 7}, Case{2.5f, 4}, Case{3.5f, 8}, Case{-2.5f, 5}, Case{0, 0}, Case{-0.4f, 0},
                          Case{1, 2}, Case{-1, 3}, Case{0.6f, 2}, Case{NAN, 0}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Tools::EncodeFloatToInt(c.in), c.code);
    }
    // Far out of range: saturated before the integer conversion, then wrapped as 32-bit ints.
    EXPECT_EQ(Tools::EncodeFloatToInt(1e20f), -2);
    // The positive end saturates at 2^31 - 1, which doubled wraps to -2. The negative end
    // saturates at -2^31, whose doubled size wraps to 0 and leaves just the sign bit, 1.
    EXPECT_EQ(Tools::EncodeFloatToInt(-1e20f), 1);
}

TEST(Tools, PositionIdPacksXAboveZAndIgnoresY) {
    // Each coordinate is coded as in EncodeFloatToInt: x = 1 gives 2 for the upper 16 bits and z =
    // -1 gives 3 for the lower ones.
    EXPECT_EQ(Tools::GetPositionID({1, 99, -1}), (2 << 16) | 3);
    EXPECT_EQ(Tools::GetPositionID({1, -5, -1}), Tools::GetPositionID({1, 99, -1}));
    EXPECT_EQ(Tools::GetPositionID({0, 0, 0}), 0);
    EXPECT_EQ(Tools::GetPositionID({-3, 0, 2.5f}), (7 << 16) | 4);
}

TEST(Tools, ColoursPackRedInTheLowestByte) {
    struct Case {
        pf::Color c;
        uint32_t packed;
    };
    // Each channel is multiplied by 255, rounded and placed in its own byte, with red lowest, then
    // green, blue and alpha. Opaque red is therefore 0xFF0000FF.
    for (const Case& c : {Case{{1, 0, 0, 1}, 0xFF0000FFu}, Case{{0, 1, 0, 0}, 0x0000FF00u},
                          Case{{0, 0, 1, 0}, 0x00FF0000u}, Case{{0.5f, 0, 0, 0}, 128u} /* 127.5, ties to even */,
                          Case{{2, 0, 0, 0}, 510u} /* not clamped: spills into green */}) {
        SCOPED_TRACE(c.packed);
        // Full alpha sets the top bit and makes the int negative, so the comparison is done
        // unsigned.
        EXPECT_EQ(uint32_t(Tools::ColorToInt(c.c)), c.packed);
    }
    // Read from the top byte down, the value holds alpha 1, blue 2, green 3 and red 4.
    pf::Color back = Tools::IntToColor(int32_t(0x01020304u));
    EXPECT_FLOAT_EQ(back.r, 4 / 255.f);
    EXPECT_FLOAT_EQ(back.g, 3 / 255.f);
    EXPECT_FLOAT_EQ(back.b, 2 / 255.f);
    EXPECT_FLOAT_EQ(back.a, 1 / 255.f);
    // These channels are whole steps of 1/255, so the round trip loses nothing. A value between
    // two steps would come back as the nearest one.
    pf::Color c{10 / 255.f, 200 / 255.f, 0, 1};
    EXPECT_EQ(Tools::IntToColor(Tools::ColorToInt(c)), c);
}

TEST(Tools, RampKeepsTheSignAndBendsTowardsTheSquare) {
    struct Case {
        float val, factor, out;
    };
    // The result lies between the value and its square with the sign kept, at the share given by
    // the factor: 0.5 with factor 0.5 is halfway from 0.5 to 0.25, or 0.375. The value itself is
    // not clamped, so 2 becomes 4.
    for (const Case& c : {Case{-0.5f, 1, -0.25f}, Case{-0.5f, 0, -0.5f}, Case{0.5f, 0.5f, 0.375f}, Case{2, 1, 4},
                          Case{-0.5f, 2, -0.25f} /* factor clamped */, Case{-0.5f, -1, -0.5f}, Case{0, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.val) + " by " + std::to_string(c.factor));
        EXPECT_FLOAT_EQ(Tools::Ramp(c.val, c.factor), c.out);
    }
}

TEST(Tools, DeviatesOnlyBeyondTheTolerance) {
    // A difference equal to the tolerance does not count. Both numbers are exact in binary, so the
    // edge is really met.
    EXPECT_FALSE(Tools::Deviates(1.f, 1.5f, 0.5f));
    EXPECT_TRUE(Tools::Deviates(1.f, 1.6f, 0.5f));
    EXPECT_TRUE(Tools::Deviates(-1.f, 1.f, 1.9f));
    // Each axis differs by exactly 0.5, though the distance between the points is about 0.87: the
    // tolerance applies per axis, not to the length.
    EXPECT_FALSE(Tools::Deviates(pf::Vec3(1, 2, 3), pf::Vec3(1.5f, 1.5f, 3.5f), 0.5f));
    for (int axis = 0; axis < 3; ++axis) {
        pf::Vec3 b(1, 2, 3);
        b[axis] += 0.6f;
        EXPECT_TRUE(Tools::Deviates(pf::Vec3(1, 2, 3), b, 0.5f)) << "axis " << axis;
    }
}

class FullPath : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string, because the pointer from getenv may not survive a later setenv.
        // The optional keeps an unset variable apart from an empty one.
        if (const char* d = std::getenv("WP_DATA_DIR")) saved = d;
    }
    void TearDown() override {
        // Puts the variable back as it was, removing it if it was not set, so that later tests in
        // the process see the same data folder.
        if (saved)
            setenv("WP_DATA_DIR", saved->c_str(), 1);
        else
            unsetenv("WP_DATA_DIR");
    }
    std::optional<std::string> saved;
};

TEST_F(FullPath, JoinsTheDataFolderAndFoldsParentSteps) {
    struct Case {
        const char* folder;
        const char* in;
        const char* out;
    };
    // Backslashes become slashes and a doubled slash at the join is avoided. Each "/../" then
    // removes the name before it: "x/y/../../z" becomes "x/../z" and then "z". The fold may climb
    // out of the data folder, as "../up" shows, and a ".." at the very end stays because no slash
    // follows it.
    for (const Case& c : {Case{"/data/game", "a/b/../c", "/data/game/a/c"}, Case{"/data/game/", "a/b/../c", "/data/game/a/c"},
                          Case{"/data/game", "a\\b\\..\\c", "/data/game/a/c"},
                          Case{"/data/game", "x/y/../../z", "/data/game/z"}, Case{"/data/game", "plain.txt", "/data/game/plain.txt"},
                          Case{"/data/game", "../up", "/data/up"}, Case{"/data/game", "a/..", "/data/game/a/.."},
                          Case{"data", "../../x", "data/../../x"} /* no "/" before the step: stops */}) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.in);
        setenv("WP_DATA_DIR", c.folder, 1);
        EXPECT_EQ(Tools::GetFullPath(c.in), c.out);
    }
}

// ---- scene lookups -----------------------------------------------------------------------

class ToolsScene : public ::testing::Test {
protected:
    wpt::TestWorld w;
};

TEST_F(ToolsScene, HierarchyPathPutsTheRootFirst) {
    auto* a = w.object("A");
    auto* b = w.object("B", a);
    auto* c = w.object("C", b);
    EXPECT_EQ(Tools::GetHierarchy(c), "/A/B/C");
    EXPECT_EQ(Tools::GetHierarchy(a), "/A");
    // No object gives an empty string and not "/".
    EXPECT_EQ(Tools::GetHierarchy(nullptr), "");
}

TEST_F(ToolsScene, FindInParentsClimbsToTheRoot) {
    auto* root = w.object("root");
    auto* mid = w.object("mid", root);
    auto* leaf = w.object("leaf", mid);
    EXPECT_EQ(Tools::FindInParents<pf::Rigidbody>(&leaf->transform()), nullptr);
    EXPECT_EQ(Tools::FindInParents<pf::Rigidbody>(nullptr), nullptr);
    auto* top = root->addComponent<pf::Rigidbody>();
    EXPECT_EQ(Tools::FindInParents<pf::Rigidbody>(&leaf->transform()), top);
    // The nearest body wins over the one further up. The search begins at the given transform
    // itself, which is why the root finds its own.
    auto* near = mid->addComponent<pf::Rigidbody>();
    EXPECT_EQ(Tools::FindInParents<pf::Rigidbody>(&leaf->transform()), near);
    EXPECT_EQ(Tools::FindInParents<pf::Rigidbody>(&root->transform()), top);
}

TEST_F(ToolsScene, RigidbodiesOfCollidersEachOnceInFirstOrder) {
    auto* ship = w.object("ship");
    auto* shipBody = ship->addComponent<pf::Rigidbody>();
    auto* hull = w.object("hull", ship)->addComponent<pf::BoxCollider>();
    auto* wing = w.object("wing", ship)->addComponent<pf::SphereCollider>();
    auto* rock = w.object("rock");
    auto* rockBody = rock->addComponent<pf::Rigidbody>();
    auto* rockShape = rock->addComponent<pf::SphereCollider>();
    auto* wall = w.object("wall")->addComponent<pf::BoxCollider>();  // static: no body
    // The wall has no body and the null entry is skipped. The rock comes first because its shape
    // precedes the hull; the wing leads to the ship's body again and the second rock shape to the
    // rock's, so neither adds an entry.
    std::vector<pf::Collider*> cols{wall, rockShape, hull, nullptr, wing, rockShape};
    EXPECT_EQ(Tools::GetRigidbodies(cols), (std::vector<pf::Rigidbody*>{rockBody, shipBody}));
}

TEST_F(ToolsScene, WorldBoundsEncloseTheCollidersOfActiveDescendants) {
    auto* ship = w.object("ship");
    ship->transform().setPosition({10, 0, 0});
    auto* box = ship->addComponent<pf::BoxCollider>();
    box->size = {2, 2, 2};
    auto* wing = w.object("wing", ship);
    wing->transform().setLocalPosition({0, 0, 5});
    wing->addComponent<pf::SphereCollider>()->radius = 1;
    auto* hidden = w.object("hidden", ship);
    // Far enough away to raise the top of the box to about 50 if inactive children were counted.
    hidden->transform().setLocalPosition({0, 50, 0});
    hidden->addComponent<pf::SphereCollider>();
    hidden->setActive(false);

    // The box covers x from 9 to 11 around the ship, and the wing at z = 5 with radius 1 stretches
    // z to 6.
    pf::Bounds b = Tools::CalculateWorldBounds(ship->transform());
    EXPECT_TRUE(pf::approx(b.min(), {9, -1, -1})) << b.min().x << " " << b.min().y << " " << b.min().z;
    EXPECT_TRUE(pf::approx(b.max(), {11, 1, 6})) << b.max().x << " " << b.max().y << " " << b.max().z;

    // Without a collider of its own the box starts empty at the transform's position.
    auto* empty = w.object("empty");
    empty->transform().setPosition({-3, 4, 5});
    pf::Bounds e = Tools::CalculateWorldBounds(empty->transform());
    EXPECT_TRUE(pf::approx(e.center, {-3, 4, 5}));
    EXPECT_TRUE(pf::approx(e.extents, pf::vec::zero));
    auto* child = w.object("child", empty);
    child->transform().setLocalPosition({0, -4, 0});
    child->addComponent<pf::SphereCollider>()->radius = 0.5f;
    // The sphere sits at y = 0 and reaches from -0.5 to 0.5, yet the top stays at 4: the starting
    // point at the transform remains part of the box.
    pf::Bounds grown = Tools::CalculateWorldBounds(empty->transform());
    EXPECT_TRUE(pf::approx(grown.min(), {-3.5f, -0.5f, 4.5f}));
    EXPECT_TRUE(pf::approx(grown.max(), {-2.5f, 4, 5.5f}));
}

std::vector<std::string> received;

class Listener : public pf::Component {
public:
    void Ping() { received.push_back(gameObject().name); }
    // Ties the text "Ping" to the method, so that a message sent by name can find it.
    static void describe(pf::ClassBuilder<Listener>& c) { c.message("Ping", &Listener::Ping); }
};

TEST_F(ToolsScene, BroadcastReachesEveryActiveObjectWithAHandler) {
    received.clear();
    pf::registerClass<Listener>("Listener");
    auto* a = w.object("a");
    a->addComponent<Listener>();
    auto* child = w.object("child", a);
    child->addComponent<Listener>();
    auto* off = w.object("off");
    off->addComponent<Listener>();
    off->setActive(false);
    auto* disabled = w.object("disabled");
    // Disabling the component does not stop messages; an inactive object, like "off" above, does.
    disabled->addComponent<Listener>()->setEnabled(false);
    w.object("silent");
    Tools::Broadcast(w.world(), "Ping");
    // A message without a handler must pass silently, which the empty log at the end confirms.
    Tools::Broadcast(w.world(), "NobodyHasThis");
    // Sorted because the order in which objects are reached is not part of this check.
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<std::string>{"a", "child", "disabled"}));
    EXPECT_TRUE(pf::log::entries().empty());
}

}  // namespace
