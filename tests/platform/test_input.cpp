// Input state: frame-latched edges, axis smoothing, buttons, touches, text, scripted and timed
// feeds.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ClassInfo.h"
#include "platform/Input.h"
#include "platform/InputScript.h"
#include "support/TestWorld.h"

using pf::Input;
using pf::Key;
using pf::TouchPhase;

namespace {

// What each phase saw of key W.
struct Seen {
    std::string phase;
    bool down, held, up;
};
// Kept outside the probe so that tests can read it without reaching into the component. It
// outlives a world, so a test clears it before the frame it wants to examine.
std::vector<Seen> seen;

class InputEdgeProbe : public pf::Component {
public:
    // Takes one sample of the three states per callback. The order of the samples is the order in
    // which the phases ran.
    void record(const char* phase) {
        Input& in = pf::World::current()->input();
        seen.push_back({phase, in.getKeyDown(Key::W), in.getKey(Key::W), in.getKeyUp(Key::W)});
    }
    void fixedUpdate() override { record("fixed"); }
    void update() override { record("update"); }
    void lateUpdate() override { record("late"); }
    static void describe(pf::ClassBuilder<InputEdgeProbe>&) {}
};
class InputTest : public ::testing::Test {
protected:
    // Runs again for each test of the fixture, so registering the same class repeatedly has to be
    // harmless.
    InputTest() { pf::registerClass<InputEdgeProbe>("InputEdgeProbe"); }
    wpt::TestWorld tw;
    // Bound to the world above, so it must stay declared after tw: members are initialised in the
    // order of their declaration.
    Input& in = tw->input();
    // One physics step per frame unless a test calls tw.frame itself; dt is the unscaled frame
    // time in seconds.
    void frame(double dt = 0.02) { tw.frame(dt, 1); }
};

TEST_F(InputTest, EdgesHoldForEveryPhaseOfTheFrame) {
    tw.object("probe")->addComponent<InputEdgeProbe>();
    tw.frame();  // start the probe
    // Drops the samples of the starting frame, which would spoil the count below.
    seen.clear();

    in.press(Key::W);
    EXPECT_FALSE(in.getKey(Key::W)) << "a fed event waits for the next frame";
    tw.frame(0.06, 3);
    ASSERT_EQ(seen.size(), 5u);  // three physics steps, update, late update
    // The physics steps come before update in the frame, so the edge must already be latched when
    // the first of them runs, and it must not be used up by the first reader.
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.down) << s.phase;
        EXPECT_TRUE(s.held) << s.phase;
        EXPECT_FALSE(s.up) << s.phase;
    }
    EXPECT_TRUE(in.getKeyDown(Key::W)) << "still readable after the frame";

    seen.clear();
    // The key is still held, but its down edge belonged to the previous frame alone.
    tw.frame(0.04, 2);
    for (const Seen& s : seen) EXPECT_FALSE(s.down) << s.phase;

    seen.clear();
    in.release(Key::W);
    tw.frame(0.04, 2);
    // Two physics steps, update and late update.
    ASSERT_EQ(seen.size(), 4u);
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.up) << s.phase;
        EXPECT_FALSE(s.held) << s.phase;
    }
    tw.frame();
    EXPECT_FALSE(in.getKeyUp(Key::W));
}

TEST_F(InputTest, ChangesWithinOneFrameSpillIntoLaterFramesInOrder) {
    // Input applies at most one change of a given key per frame. The release is a second change of
    // Space, so it ends the first frame's share, and what was queued behind it waits. The second
    // press ends the next frame in the same way, and A then arrives together with it in the third.
    // Letting A overtake would break the order in which the events were fed.
    in.press(Key::Space);
    in.release(Key::Space);
    in.press(Key::Space);
    in.press(Key::A);  // queued behind the spill, so it waits too
    frame();
    EXPECT_TRUE(in.getKeyDown(Key::Space));
    EXPECT_FALSE(in.getKey(Key::A));
    frame();
    EXPECT_TRUE(in.getKeyUp(Key::Space));
    EXPECT_FALSE(in.getKey(Key::A));
    frame();
    EXPECT_TRUE(in.getKeyDown(Key::Space));
    EXPECT_TRUE(in.getKeyDown(Key::A));
    // The queue is empty by now, so the key simply stays held and the edge is gone.
    frame();
    EXPECT_TRUE(in.getKey(Key::Space));
    EXPECT_FALSE(in.getKeyDown(Key::Space));
}

TEST_F(InputTest, PressingAHeldKeyAgainGivesNoNewEdge) {
    in.press(Key::E);
    frame();
    // Pressing a held key is no change of state, so it must not show up as a second down edge.
    in.press(Key::E);
    frame();
    EXPECT_TRUE(in.getKey(Key::E));
    EXPECT_FALSE(in.getKeyDown(Key::E));
    in.release(Key::E);
    // The second release is no change either: there is one up edge now and none in the frame
    // after.
    in.release(Key::E);
    frame();
    EXPECT_TRUE(in.getKeyUp(Key::E));
    frame();
    EXPECT_FALSE(in.getKeyUp(Key::E));
}

TEST_F(InputTest, KeyNamesRoundTripAndParse) {
    // Starts at 1 to leave out Key(0). A key without a name of its own, or sharing one with
    // another key, would fail the round trip.
    for (int i = 1; i < pf::kKeyCount; ++i) {
        Key k = Key(i);
        EXPECT_EQ(pf::keyFromName(pf::keyName(k)), k) << pf::keyName(k);
    }
    // The table shows the parsing rules: case and surrounding spaces do not matter, some keys have
    // a short alias, and brackets tell the keypad from the digit row, so "1" is Alpha1 and "[1]"
    // is Keypad1. An ambiguous name such as "shift" and a button number out of range give
    // Key::None instead of a near match.
    const std::pair<const char*, Key> cases[] = {
        {"w", Key::W},
        {"left shift", Key::LeftShift},
        {"Left Shift", Key::LeftShift},
        {" space ", Key::Space},
        {"escape", Key::Escape},
        {"esc", Key::Escape},
        {"up", Key::UpArrow},
        {"right", Key::RightArrow},
        {"1", Key::Alpha1},
        {"[1]", Key::Keypad1},
        {"[+]", Key::KeypadPlus},
        {"[-]", Key::KeypadMinus},
        {"f12", Key::F12},
        {"left control", Key::LeftControl},
        {"left ctrl", Key::LeftControl},
        {"return", Key::Return},
        {"backspace", Key::Backspace},
        {"mouse 0", Key::Mouse0},
        {"joystick button 5", Key::JoystickButton5},
        {"", Key::None},
        {"shift", Key::None},
        {"mouse 9", Key::None},
    };
    for (auto& [name, key] : cases) EXPECT_EQ(pf::keyFromName(name), key) << '"' << name << '"';
}

TEST_F(InputTest, KeysByNameIncludeMouseButtons) {
    // A mouse button is a key like the others, so the same press is visible by key name and by
    // button number.
    in.pressMouse(1);
    in.press(Key::LeftShift);
    frame();
    EXPECT_TRUE(in.getKey("mouse 1"));
    EXPECT_TRUE(in.getMouseButton(1));
    EXPECT_TRUE(in.getMouseButtonDown(1));
    EXPECT_TRUE(in.getKeyDown("left shift"));
    EXPECT_FALSE(in.getMouseButton(0));
    // Numbers outside the range of buttons read as not pressed, so callers need no check of their
    // own.
    EXPECT_FALSE(in.getMouseButton(-1));
    EXPECT_FALSE(in.getMouseButton(99));
    in.releaseMouse(1);
    frame();
    EXPECT_TRUE(in.getMouseButtonUp(1));
    EXPECT_TRUE(in.getKeyUp("mouse 1"));
}

TEST_F(InputTest, UnknownNamesReadAsNothingAndWarnOnce) {
    // The counts below need a log that starts empty.
    pf::log::clear();
    frame();
    // Code that polls an unknown name would repeat the warning in every frame, so three reads of a
    // name must add just one entry.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(in.getAxis("Sideways"), 0.f);
        EXPECT_FALSE(in.getButton("Dance"));
        EXPECT_FALSE(in.getKey("hyper"));
    }
    EXPECT_EQ(pf::log::count("Sideways"), 1u);
    EXPECT_EQ(pf::log::count("Dance"), 1u);
    EXPECT_EQ(pf::log::count("hyper"), 1u);
}

// ---- axes ----

TEST_F(InputTest, KeyboardAxisRampsFallsBackAndSnapsOnReversal) {
    const double dt = 0.1;  // 3/s -> 0.3 per frame
    // Runs one frame and returns the smoothed value, so each call below is one step on the ramp.
    auto step = [&] {
        frame(dt);
        return in.getAxis("Horizontal");
    };
    in.press(Key::D);
    EXPECT_NEAR(step(), 0.3f, 1e-5);
    EXPECT_EQ(in.getAxisRaw("Horizontal"), 1.f);
    EXPECT_NEAR(step(), 0.6f, 1e-5);
    EXPECT_NEAR(step(), 0.9f, 1e-5);
    // 0.9 + 0.3 would be 1.2; the ramp stops at the target of 1 and stays there.
    EXPECT_NEAR(step(), 1.0f, 1e-5);
    EXPECT_NEAR(step(), 1.0f, 1e-5);

    in.release(Key::D);
    // Without a key the smoothed value falls back by 0.3 per frame, from 1.0 to 0.7 to 0.4, while
    // the raw value drops to 0 at once.
    EXPECT_NEAR(step(), 0.7f, 1e-5);
    EXPECT_EQ(in.getAxisRaw("Horizontal"), 0.f);
    EXPECT_NEAR(step(), 0.4f, 1e-5);

    // Reversal from +0.4: jump to 0 first, then ramp towards -1.
    in.press(Key::LeftArrow);
    // Snapping discards the remaining 0.4, so one step gives 0 - 0.3 = -0.3. Without it the result
    // would be 0.4 - 0.3 = 0.1.
    EXPECT_NEAR(step(), -0.3f, 1e-5);
    EXPECT_EQ(in.getAxisRaw("Horizontal"), -1.f);

    // Both directions held: target 0, falls back at 3/s.
    in.press(Key::RightArrow);
    EXPECT_NEAR(step(), 0.0f, 1e-5);
    EXPECT_EQ(in.getAxisRaw("Horizontal"), 0.f);
}

TEST_F(InputTest, AxisKeysOfEveryBuiltInAxis) {
    // Name, key for +1 and key for -1. One key may drive several axes, such as D for both
    // "Horizontal" and "Right".
    const std::tuple<const char*, Key, Key> axes[] = {
        {"Horizontal", Key::D, Key::A},        {"Horizontal", Key::RightArrow, Key::LeftArrow},
        {"Vertical", Key::W, Key::S},          {"Vertical", Key::UpArrow, Key::DownArrow},
        {"Right", Key::D, Key::A},             {"Up", Key::R, Key::F},
        {"Forward", Key::W, Key::S},           {"Roll", Key::E, Key::Q},
        {"Look Up", Key::UpArrow, Key::DownArrow}, {"Look Right", Key::RightArrow, Key::LeftArrow},
    };
    for (auto& [name, pos, neg] : axes) {
        SCOPED_TRACE(name);
        in.press(pos);
        frame();
        EXPECT_EQ(in.getAxisRaw(name), 1.f);
        EXPECT_GT(in.getAxis(name), 0.f);
        // These two events concern different keys, so both take effect in the next frame and the
        // raw value goes straight from 1 to -1.
        in.release(pos);
        in.press(neg);
        frame();
        EXPECT_EQ(in.getAxisRaw(name), -1.f);
        in.release(neg);
        frame();
        // Keeps the smoothed remainder of this row out of the next one, where getAxis must be
        // above 0 after a single frame.
        in.resetAxes();
    }
}

TEST_F(InputTest, AxesSmoothOnUnscaledTime) {
    // Game time stands still, yet the axis still moves by 3 * 0.1 = 0.3, so menus shown during a
    // pause can use axes.
    tw->setTimeScale(0);
    in.press(Key::W);
    frame(0.1);
    EXPECT_NEAR(in.getAxis("Vertical"), 0.3f, 1e-5);
}

TEST_F(InputTest, MouseAxesAreRawDeltasOfOneFrame) {
    // Placing the pointer adds nothing to the delta; only the two moves do: (3, -2) + (1, 1) = (4,
    // -1). The pointer ends at (100 + 4, 50 - 1).
    in.setPointer(100, 50);
    in.moveMouse(3, -2);
    in.moveMouse(1, 1);
    in.scroll(1);
    in.scroll(2);
    frame();
    // Mouse axes are neither smoothed nor clamped to 1, and the frame time does not scale them.
    EXPECT_EQ(in.getAxis("Mouse X"), 4.f);
    EXPECT_EQ(in.getAxis("Mouse Y"), -1.f);
    EXPECT_EQ(in.getAxisRaw("Mouse X"), 4.f);
    EXPECT_EQ(in.getAxis("Mouse ScrollWheel"), 3.f);
    EXPECT_EQ(in.mousePosition(), pf::Vec3(104, 49, 0));
    EXPECT_EQ(in.mouseScrollDelta(), pf::Vec2(0, 3));
    frame();
    // A delta belongs to one frame. Without this reset a resting mouse would go on turning a
    // camera.
    EXPECT_EQ(in.getAxis("Mouse X"), 0.f);
    EXPECT_EQ(in.getAxis("Mouse ScrollWheel"), 0.f);
    EXPECT_EQ(in.mousePosition(), pf::Vec3(104, 49, 0)) << "the pointer stays";

    // The pointer still moves from (104, 49) by (50, 50) to (154, 99), though the delta reported
    // is the one set afterwards.
    in.moveMouse(50, 50);
    in.setMouseDelta(-7, 8);  // replaces the delta, keeps the pointer move
    frame();
    EXPECT_EQ(in.mouseDelta(), pf::Vec2(-7, 8));
    EXPECT_EQ(in.mousePosition(), pf::Vec3(154, 99, 0));
}

TEST_F(InputTest, ControllerAxisWinsWhenLargerThanKeys) {
    in.setControllerAxis("Look Up", 0.5f);
    frame(0.1);
    // The controller value is taken as it is, without a ramp, which is why an exact comparison
    // holds.
    EXPECT_EQ(in.getAxis("Look Up"), 0.5f);
    EXPECT_EQ(in.getAxisRaw("Look Up"), 0.5f);
    in.press(Key::DownArrow);
    // After the first of these frames the keys stand at -0.3, smaller in size than the
    // controller's 0.5. It takes the second, at -0.6, for the keys to win.
    frame(0.1);
    frame(0.1);
    EXPECT_NEAR(in.getAxis("Look Up"), -0.6f, 1e-5);
    EXPECT_EQ(in.getAxisRaw("Look Up"), -1.f);
    // Setting a value for an unknown name creates the axis, and 3 is cut to the limit of 1.
    in.setControllerAxis("Trigger", 3.f);  // a new axis, clamped
    frame();
    EXPECT_TRUE(in.hasAxis("Trigger"));
    EXPECT_EQ(in.getAxis("Trigger"), 1.f);
}

TEST_F(InputTest, CustomAxisWithoutSnapPassesThroughZero) {
    // Sensitivity is the speed towards a held key's direction and gravity the speed back to 0
    // without one. They differ here so that a mix-up of the two shows.
    pf::AxisBinding b;
    b.positive = Key::K;
    b.negative = Key::J;
    b.sensitivity = 2;
    b.gravity = 1;
    b.snap = false;
    in.defineAxis("Slide", b);
    in.press(Key::K);
    frame(0.25);
    // 0.25 s at 2 per second.
    EXPECT_NEAR(in.getAxis("Slide"), 0.5f, 1e-5);
    in.release(Key::K);
    in.press(Key::J);
    frame(0.1);
    // 0.5 - 0.1 * 2 = 0.3. With snap the value would have restarted from 0 and reached -0.2.
    EXPECT_NEAR(in.getAxis("Slide"), 0.3f, 1e-5);
    in.release(Key::J);
    frame(0.1);
    // No key is held now, so gravity applies: 0.3 - 0.1 * 1 = 0.2.
    EXPECT_NEAR(in.getAxis("Slide"), 0.2f, 1e-5);
}

// ---- buttons ----

TEST_F(InputTest, NamedButtonsFollowTheirKeys) {
    // Some buttons appear twice because more than one key works them. A pass ends with its key
    // released, so the next row for that button gets a fresh down edge.
    const std::pair<const char*, Key> cases[] = {
        {"Jump", Key::Space},       {"Fire1", Key::LeftControl},  {"Fire1", Key::Mouse0},
        {"Fire2", Key::LeftAlt},    {"Fire2", Key::Mouse1},       {"Fire3", Key::Mouse2},
        {"Submit", Key::Return},    {"Submit", Key::KeypadEnter}, {"Cancel", Key::Escape},
    };
    for (auto& [name, key] : cases) {
        SCOPED_TRACE(std::string(name) + " / " + std::string(pf::keyName(key)));
        in.press(key);
        frame();
        EXPECT_TRUE(in.getButtonDown(name));
        EXPECT_TRUE(in.getButton(name));
        frame();
        EXPECT_FALSE(in.getButtonDown(name));
        EXPECT_TRUE(in.getButton(name));
        in.release(key);
        frame();
        EXPECT_TRUE(in.getButtonUp(name));
        EXPECT_FALSE(in.getButton(name));
    }
    EXPECT_FALSE(in.getButton("Jump"));
}

TEST_F(InputTest, ButtonWithTwoKeysHasOneEdgeEachWay) {
    in.press(Key::LeftControl);
    frame();
    EXPECT_TRUE(in.getButtonDown("Fire1"));
    // The button counts as held while at least one of its keys is. A second key joining changes
    // nothing, and letting go of the first gives no up edge as long as the mouse button is still
    // down.
    in.pressMouse(0);
    frame();
    EXPECT_FALSE(in.getButtonDown("Fire1"));
    in.release(Key::LeftControl);
    frame();
    EXPECT_FALSE(in.getButtonUp("Fire1"));
    EXPECT_TRUE(in.getButton("Fire1"));
    in.releaseMouse(0);
    frame();
    EXPECT_TRUE(in.getButtonUp("Fire1"));

    // A button may mix keyboard and controller keys; pressController(2) feeds the same state as
    // Key::JoystickButton2.
    in.defineButton("Boost", {Key::B, Key::JoystickButton2});
    in.pressController(2);
    frame();
    EXPECT_TRUE(in.getButtonDown("Boost"));
}

TEST_F(InputTest, AnyKeyDownCoversKeysMouseAndController) {
    frame();
    EXPECT_FALSE(in.anyKeyDown());
    // One key from each kind of device, the last two made from their button numbers.
    for (Key k : {Key::X, pf::mouseKey(2), pf::controllerKey(5)}) {
        SCOPED_TRACE(std::string(pf::keyName(k)));
        in.press(k);
        frame();
        EXPECT_TRUE(in.anyKeyDown());
        frame();
        EXPECT_FALSE(in.anyKeyDown()) << "held is not down";
        EXPECT_TRUE(in.anyKey());
        in.release(k);
        // Lets the release take effect, so the next key starts with nothing held.
        frame();
    }
}

TEST_F(InputTest, ControllerButtons) {
    for (int b = 0; b <= 5; ++b) {
        in.pressController(b);
        frame();
        EXPECT_TRUE(in.getControllerButtonDown(b)) << b;
        EXPECT_TRUE(in.anyControllerButtonDown());
        in.releaseController(b);
        frame();
        EXPECT_TRUE(in.getControllerButtonUp(b)) << b;
        EXPECT_FALSE(in.anyControllerButtonDown());
    }
    // kControllerButtons is one past the last valid number, so this and -1 test both ends of the
    // range.
    EXPECT_FALSE(in.getControllerButton(-1));
    EXPECT_FALSE(in.getControllerButton(pf::kControllerButtons));
}

// ---- touches ----

TEST_F(InputTest, TouchGoesThroughItsPhasesOneFrameEach) {
    // All three events arrive within one frame, but a touch shows one phase per frame, so they
    // spread over three. Otherwise a quick tap could begin and end without game code seeing it.
    in.addTouch(7, {100, 200});
    in.moveTouch(7, {110, 190});
    in.endTouch(7);
    frame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).fingerId, 7);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
    // Still the starting position: the move is waiting and must not leak into the frame of Began.
    EXPECT_EQ(in.touch(0).position, pf::Vec2(100, 200));
    EXPECT_EQ(in.touch(0).deltaPosition, pf::Vec2(0, 0));
    frame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(in.touch(0).deltaPosition, pf::Vec2(10, -10));
    frame();
    ASSERT_EQ(in.touchCount(), 1);
    // An ended touch stays listed for one frame with its last position, so code can react to it,
    // and is gone in the next.
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(in.touch(0).position, pf::Vec2(110, 190));
    frame();
    EXPECT_EQ(in.touchCount(), 0);
}

TEST_F(InputTest, TouchMovesInOneFrameAddUpAndIdleTouchesAreStationary) {
    in.addTouch(0, {10, 10});
    in.addTouch(1, {500, 500});
    frame();
    EXPECT_EQ(in.touchCount(), 2);
    in.moveTouch(0, {20, 10});
    // Moves of one finger share a phase, so they merge instead of spilling: from (10, 10) by way
    // of (20, 10) to (25, 30) gives a delta of (15, 20).
    in.moveTouch(0, {25, 30});
    frame();
    const pf::Touch* t0 = in.findTouch(0);
    const pf::Touch* t1 = in.findTouch(1);
    ASSERT_TRUE(t0 && t1);
    EXPECT_EQ(t0->phase, TouchPhase::Moved);
    EXPECT_EQ(t0->deltaPosition, pf::Vec2(15, 20));
    // A finger without events in the frame stays in the list instead of vanishing.
    EXPECT_EQ(t1->phase, TouchPhase::Stationary);
    frame();
    EXPECT_EQ(in.findTouch(0)->phase, TouchPhase::Stationary);
    EXPECT_EQ(in.findTouch(0)->deltaPosition, pf::Vec2(0, 0));
    // Cancelling follows the pattern of ending: one frame with the phase Canceled, then the touch
    // is removed.
    in.cancelTouch(1);
    frame();
    EXPECT_EQ(in.findTouch(1)->phase, TouchPhase::Canceled);
    frame();
    EXPECT_EQ(in.findTouch(1), nullptr);
    EXPECT_EQ(in.touchCount(), 1);
}

TEST_F(InputTest, TouchEventsForUnknownFingersAreIgnored) {
    pf::log::clear();
    // No finger 3 is down, so neither event may create a touch; the log mentions it instead.
    in.moveTouch(3, {1, 1});
    in.endTouch(3);
    frame();
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_TRUE(pf::log::contains("touch"));
    in.addTouch(2, {1, 1});
    frame();
    in.addTouch(2, {5, 5});  // already down
    frame();
    EXPECT_EQ(in.touchCount(), 1);
    // The second addTouch for the same finger neither adds an entry nor moves the first one.
    EXPECT_EQ(in.touch(0).position, pf::Vec2(1, 1));
}

TEST_F(InputTest, TouchFlagAndScreen) {
    EXPECT_FALSE(in.touchSupported());
    in.setTouchSupported(true);
    EXPECT_TRUE(in.touchSupported());
    // The size in force before a test sets another.
    EXPECT_EQ(in.screenWidth(), 1280);
    EXPECT_EQ(in.screenHeight(), 720);
    in.setScreenSize(800, 600);
    // A width of zero leaves the former size standing; it would be a bad divisor for an aspect
    // ratio.
    in.setScreenSize(0, 600);  // ignored
    EXPECT_EQ(in.screenWidth(), 800);
    EXPECT_EQ(in.screenHeight(), 600);
    in.setCursorLocked(true);
    in.setCursorVisible(false);
    EXPECT_TRUE(in.cursorLocked());
    EXPECT_FALSE(in.cursorVisible());
    EXPECT_TRUE(in.mousePresent());
}

// ---- text ----

TEST_F(InputTest, TypedCharactersLastOneFrame) {
    in.typeText("ab");
    // Control characters pass through unchanged and in order, appended to what was typed earlier
    // in the frame, so a text field can handle backspace and return itself.
    in.typeText("\b\n\r");
    frame();
    EXPECT_EQ(in.inputString(), std::string("ab\b\n\r"));
    frame();
    // Text must not linger, or a field that appends inputString each frame would repeat it.
    EXPECT_EQ(in.inputString(), "");
}

TEST_F(InputTest, ScreenKeyboardStub) {
    EXPECT_FALSE(in.keyboardVisible());
    in.keyboardDone();  // nothing open: no effect
    frame();
    // The handle keeps reflecting the keyboard after it is opened: typed text and the closing
    // state are read from it in later frames.
    pf::ScreenKeyboardHandle kb = in.openKeyboard("name");
    ASSERT_TRUE(kb);
    EXPECT_TRUE(in.keyboardVisible());
    EXPECT_EQ(kb->text, "name");
    EXPECT_FALSE(kb->done);
    // Queued like other fed events, so the handle shows the new text only after a frame.
    in.keyboardSetText("named");
    frame();
    EXPECT_EQ(kb->text, "named");
    in.keyboardDone();
    frame();
    EXPECT_TRUE(kb->done);
    EXPECT_FALSE(kb->active);
    EXPECT_FALSE(in.keyboardVisible());

    auto kb2 = in.openKeyboard("");
    // Takes effect at once, without a frame. The handle ends inactive but not done, which tells a
    // dismissed keyboard from a confirmed one.
    in.hideKeyboard();
    EXPECT_FALSE(kb2->active);
    EXPECT_FALSE(kb2->done);
}

TEST_F(InputTest, ReleaseAllLetsGoOfEverything) {
    in.press(Key::W);
    in.pressMouse(0);
    in.addTouch(0, {1, 1});
    in.setControllerAxis("Roll", 1);
    frame();
    // Still waiting in the queue when releaseAll is called, so this press must never take effect.
    in.press(Key::Q);  // dropped
    in.releaseAll();
    // What was held ends with the normal signs, an up edge or a Canceled phase, so code that waits
    // for them does not hang. The controller axis returns to 0.
    frame();
    EXPECT_TRUE(in.getKeyUp(Key::W));
    EXPECT_TRUE(in.getMouseButtonUp(0));
    EXPECT_FALSE(in.getKey(Key::Q));
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(in.getAxisRaw("Roll"), 0.f);
}

// ---- devices ----

class FrameDevice : public pf::InputDevice {
public:
    int polls = 0;
    bool removeSelf = false;
    void poll(Input& in) override {
        // Presses on the second poll only, so the test can tie the key to one known frame.
        if (++polls == 2) in.press(Key::P);
        // Kept as the last statement, because the device may no longer exist once Input has let go
        // of it.
        if (removeSelf) in.removeDevice(this);
    }
};

TEST_F(InputTest, DevicesArePolledBeforeEventsApply) {
    // Input takes over ownership, so the test keeps only a reference, for as long as the device is
    // installed.
    auto& dev = static_cast<FrameDevice&>(in.addDevice(std::make_unique<FrameDevice>()));
    frame();
    EXPECT_FALSE(in.getKey(Key::P));
    frame();
    EXPECT_TRUE(in.getKeyDown(Key::P)) << "pushed in poll, visible the same frame";
    EXPECT_EQ(dev.polls, 2);
    dev.removeSelf = true;
    // Input is walking its devices when this removal happens, so the walk must cope with a list
    // that shrinks under it. The further frame checks that nothing stale is polled, and getting to
    // the end is the result. dev is not used after this.
    frame();  // removes itself while being polled
    frame();
    SUCCEED();
}

// ---- timed scripts ----

class InputScriptTest : public InputTest {};

TEST_F(InputScriptTest, EventsFireAtTheirUnscaledTimes) {
    // At least one entry of most kinds, with several sharing a time so that simultaneous entries
    // are covered too.
    auto script = pf::InputScript::parse(R"([
        {"t": 0.5, "down": "w"},
        {"t": 1.0, "mouse": [4, -3]},
        {"t": 1.5, "up": "w"},
        {"t": 1.5, "tap": "space"},
        {"t": 2.0, "type": "hi\n"},
        {"t": 2.0, "hold": "left shift", "for": 1.0},
        {"t": 2.5, "touch": "began", "id": 1, "pos": [10, 20]},
        {"t": 3.0, "touch": "moved", "id": 1, "pos": [15, 20]},
        {"t": 3.5, "touch": "ended", "id": 1},
        {"t": 3.5, "scroll": -1},
        {"t": 3.5, "pointer": [640, 360]},
        {"t": 3.5, "axis": "Look Right", "value": -0.25}
    ])");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->skipped(), 0u);
    // The unique_ptr is empty after the move, so the pointer for finished() comes from the
    // returned reference.
    auto* s = static_cast<pf::InputScript*>(&in.addDevice(std::move(script)));
    tw->setTimeScale(0);  // scripts run on unscaled time

    // Steps of 0.5 are exact in binary floating point, so the clock meets the entry times exactly
    // and an entry fires in the frame whose time equals its own.
    frame(0.5);  // t = 0.5
    EXPECT_TRUE(in.getKeyDown(Key::W));
    frame(0.5);  // 1.0
    EXPECT_EQ(in.getAxis("Mouse X"), 4.f);
    EXPECT_EQ(in.getAxis("Mouse Y"), -3.f);
    frame(0.5);  // 1.5
    EXPECT_TRUE(in.getKeyUp(Key::W));
    EXPECT_TRUE(in.getKeyDown(Key::Space));
    frame(0.5);  // 2.0
    EXPECT_TRUE(in.getKeyUp(Key::Space)) << "a tap releases in the following frame";
    EXPECT_EQ(in.inputString(), "hi\n");
    EXPECT_TRUE(in.getKeyDown(Key::LeftShift));
    frame(0.5);  // 2.5
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
    frame(0.5);  // 3.0
    // "hold" stands for a press at 2.0 and a release one second later, at 3.0.
    EXPECT_TRUE(in.getKeyUp(Key::LeftShift));
    EXPECT_EQ(in.touch(0).deltaPosition, pf::Vec2(5, 0));
    // The entries at 3.5 are still to come.
    EXPECT_FALSE(s->finished());
    frame(0.5);  // 3.5
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(in.getAxis("Mouse ScrollWheel"), -1.f);
    EXPECT_EQ(in.mousePosition(), pf::Vec3(640, 360, 0));
    // The script feeds the axis like a controller, so the value arrives exactly and without a
    // ramp.
    EXPECT_EQ(in.getAxis("Look Right"), -0.25f);
    EXPECT_TRUE(s->finished());
}

TEST_F(InputScriptTest, TimesCountFromWhenTheScriptWasAdded) {
    // Two seconds pass before the script exists. If its clock were the world's, the entry at 0.25
    // would fire in the next frame, where the test expects nothing.
    frame(1.0);
    frame(1.0);
    in.addDevice(pf::InputScript::parse(R"([{"t": 0.25, "down": "z"}])"));
    frame(0.2);
    EXPECT_FALSE(in.getKey(Key::Z));
    // 0.2 + 0.1 = 0.3 passes 0.25, so the entry fires in the first frame at or after its time.
    frame(0.1);
    EXPECT_TRUE(in.getKeyDown(Key::Z));
}

TEST_F(InputScriptTest, UnorderedEntriesAreSortedStably) {
    // Sorting by time puts the press of A first. The two entries at 1 keep their written order,
    // which matters where entries of one time depend on each other.
    in.addDevice(pf::InputScript::parse(R"([
        {"t": 1, "up": "a"}, {"t": 0, "down": "a"}, {"t": 1, "down": "b"}
    ])"));
    frame(0.5);
    EXPECT_TRUE(in.getKey(Key::A));
    frame(0.5);
    EXPECT_TRUE(in.getKeyUp(Key::A));
    EXPECT_TRUE(in.getKeyDown(Key::B));
}

TEST_F(InputScriptTest, MalformedEntriesAreNamedAndSkipped) {
    pf::log::clear();
    // Entries 0 and 13 are good and the twelve between them are each wrong in one way: a missing
    // or negative time, an unknown key or phase, two actions or none, a wrong element type or
    // count, or a missing value. A bad entry costs only itself.
    auto script = pf::InputScript::parse(R"([
        {"t": 0, "down": "w"},
        {"down": "a"},
        {"t": 0, "down": "hyperkey"},
        {"t": 0, "down": "a", "up": "a"},
        {"t": 0, "mouse": [1]},
        {"t": -1, "down": "a"},
        "a",
        {"t": 0, "touch": "squeeze", "id": 0},
        {"t": 0, "hold": "a", "for": 0},
        {"t": 0},
        {"t": 0, "touch": "began", "id": 0},
        {"t": 0, "keyboard": "text"},
        {"t": 0, "axis": "Roll"},
        {"t": 0.0, "up": "w"}
    ])",
                                         "demo.json");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->skipped(), 12u);
    EXPECT_EQ(script->size(), 2u);
    for (int i = 1; i <= 12; ++i) {
        // The colon after the number keeps "entry 1:" from also matching entries 10 to 12.
        std::string where = "demo.json: entry " + std::to_string(i) + ":";
        EXPECT_EQ(pf::log::count(where), 1u) << where;
    }
    EXPECT_TRUE(pf::log::contains("hyperkey"));
    in.addDevice(std::move(script));
    // Press and release both have time 0 and fire in this frame, but a key changes once per frame,
    // so the release appears in the next.
    frame();
    EXPECT_TRUE(in.getKeyDown(Key::W));
    frame();
    EXPECT_TRUE(in.getKeyUp(Key::W));
}

// Values that would turn into infinity (or NaN further on) as floats are refused per entry;
// a number beyond double range or nesting too deep refuses the script with its place.
TEST_F(InputScriptTest, NumbersOutOfRangeAreRefused) {
    pf::log::clear();
    // The limits are tighter than those of a float: 3e38 and 1e20 would both fit one and are
    // refused all the same. The last entry is good and shows that the rest of the script survives.
    auto script = pf::InputScript::parse(R"([
        {"t": 0, "mouse": [1e300, 0]},
        {"t": 0, "pointer": [0, -1e39]},
        {"t": 0, "scroll": 3e38},
        {"t": 1e300, "down": "a"},
        {"t": 0, "axis": "Look Up", "value": 1e20},
        {"t": 0, "mouse": [2, 3]}
    ])",
                                         "far.json");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->skipped(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pf::log::count("far.json: entry " + std::to_string(i) + ": "), 1u) << i;
    EXPECT_TRUE(pf::log::contains("\"mouse\" is out of range"));
    in.addDevice(std::move(script));
    frame();
    EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 2.f);
    EXPECT_TRUE(std::isfinite(in.mousePosition().x) && std::isfinite(in.mousePosition().y));

    // 1e309 does not even fit a double, so the parser gives up on the whole text and there is no
    // script left to skip entries in.
    EXPECT_EQ(pf::InputScript::parse(R"([{"t": 0, "mouse": [1e309, 0]}])", "huge.json"), nullptr);
    EXPECT_TRUE(pf::log::contains("huge.json: line 1, column 21: number 1e309 is out of range (at [0].mouse[0])"))
        << pf::log::entries().back().text;
    EXPECT_EQ(pf::InputScript::parse(std::string(5000, '[') + std::string(5000, ']'), "deep.json"), nullptr);
    // The 129th bracket is the first one beyond the limit of 128, so it is the column reported.
    EXPECT_TRUE(pf::log::contains("deep.json: line 1, column 129: lists and objects nested deeper than 128 levels"));
}

TEST_F(InputScriptTest, UnusableScriptsGiveNothing) {
    pf::log::clear();
    // Valid JSON, but neither a list nor an object with an "events" list.
    EXPECT_EQ(pf::InputScript::parse("{\"t\": 1}", "one.json"), nullptr);
    EXPECT_TRUE(pf::log::contains("one.json"));
    EXPECT_EQ(pf::InputScript::parse("[{", "broken.json"), nullptr);
    EXPECT_TRUE(pf::log::contains("broken.json"));
    EXPECT_EQ(pf::InputScript::load("/nonexistent/dir/script.json"), nullptr);
    EXPECT_TRUE(pf::log::contains("/nonexistent/dir/script.json"));
    // The second accepted form: an object holding the list under "events".
    auto wrapped = pf::InputScript::parse(R"({"events": [{"t": 0, "tap": "e"}]})");
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->size(), 1u);
}

}  // namespace
