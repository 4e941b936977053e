// The SDL window and device backend: synthetic SDL events pushed into SDL's own queue come out
// as Input state after one frame, the same way a person at the window would feed it. Only SDL's
// event subsystem is needed for the device; the window cases use SDL's driver-without-display
// ("dummy", which must be refused) and, when the build has it, "offscreen" to draw for real.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <set>

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlRenderer.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlWindow.h"
#include "support/TestWorld.h"

namespace {

using pf::Key;
using pf::TouchPhase;
using pf::Vec2;
namespace sdl = pf::sdl;

// ---- pure tables ------------------------------------------------------------------------------

TEST(SdlTables, ScancodesMapByPosition) {
    // Besides ordinary keys, the rows pin the edges of each run: F12 has a name but F13 does not,
    // and Mute and Unknown must give None rather than a neighbouring key.
    const std::pair<int, Key> cases[] = {
        {SDL_SCANCODE_A, Key::A},          {SDL_SCANCODE_W, Key::W},
        {SDL_SCANCODE_Z, Key::Z},          {SDL_SCANCODE_1, Key::Alpha1},
        {SDL_SCANCODE_9, Key::Alpha9},     {SDL_SCANCODE_0, Key::Alpha0},  // SDL puts 0 after 9
        {SDL_SCANCODE_KP_0, Key::Keypad0}, {SDL_SCANCODE_KP_1, Key::Keypad1},
        {SDL_SCANCODE_KP_9, Key::Keypad9}, {SDL_SCANCODE_KP_ENTER, Key::KeypadEnter},
        {SDL_SCANCODE_F1, Key::F1},        {SDL_SCANCODE_F12, Key::F12},
        {SDL_SCANCODE_UP, Key::UpArrow},   {SDL_SCANCODE_LEFT, Key::LeftArrow},
        {SDL_SCANCODE_LSHIFT, Key::LeftShift}, {SDL_SCANCODE_RCTRL, Key::RightControl},
        {SDL_SCANCODE_LALT, Key::LeftAlt}, {SDL_SCANCODE_SPACE, Key::Space},
        {SDL_SCANCODE_RETURN, Key::Return}, {SDL_SCANCODE_ESCAPE, Key::Escape},
        {SDL_SCANCODE_BACKSPACE, Key::Backspace}, {SDL_SCANCODE_GRAVE, Key::BackQuote},
        {SDL_SCANCODE_APOSTROPHE, Key::Quote}, {SDL_SCANCODE_F13, Key::None},
        {SDL_SCANCODE_UNKNOWN, Key::None}, {SDL_SCANCODE_MUTE, Key::None},
    };
    for (auto [sc, want] : cases)
        EXPECT_EQ(sdl::keyFromScancode(sc), want) << SDL_GetScancodeName(SDL_Scancode(sc)) << " (" << sc << ")";
}

// A few buttons are pinned to exact numbers, with -1 for those that have none. The loop then goes
// over SDL's whole button range for what the table can't show: clashes and indices that are too
// large.
TEST(SdlTables, ControllerButtonsComeFirstAsFaceAndShoulders) {
    const std::pair<int, int> cases[] = {
        {SDL_CONTROLLER_BUTTON_A, 0},           {SDL_CONTROLLER_BUTTON_B, 1},
        {SDL_CONTROLLER_BUTTON_X, 2},           {SDL_CONTROLLER_BUTTON_Y, 3},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 4}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 5},
        {SDL_CONTROLLER_BUTTON_START, 7},       {SDL_CONTROLLER_BUTTON_PADDLE4, 19},
        {SDL_CONTROLLER_BUTTON_TOUCHPAD, -1},   {SDL_CONTROLLER_BUTTON_INVALID, -1},
    };
    for (auto [b, want] : cases) EXPECT_EQ(sdl::controllerButtonIndex(b), want) << "SDL button " << b;
    // Every mapped index is distinct and fits the input's button range.
    std::set<int> seen;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        int i = sdl::controllerButtonIndex(b);
        if (i < 0) continue;
        EXPECT_LT(i, pf::kControllerButtons);
        // A set refuses a value it already holds, so a false second means that two SDL buttons
        // share one index and would be indistinguishable to the game.
        EXPECT_TRUE(seen.insert(i).second) << "index " << i << " used twice";
    }
}

// Each side must lie in 1 to 16384, the x may be of either case, and the whole text must match: a
// leading space, a third number or a fraction gives nullopt rather than a partial result.
TEST(SdlWindowSize, ParsesWxH) {
    struct Case {
        const char* text;
        std::optional<sdl::WindowSize> want;
    };
    const Case cases[] = {
        {"1280x720", sdl::WindowSize{1280, 720}}, {"64X48", sdl::WindowSize{64, 48}},
        {"1x1", sdl::WindowSize{1, 1}},           {"16384x16384", sdl::WindowSize{16384, 16384}},
        {"16385x10", std::nullopt},               {"0x10", std::nullopt},
        {"-5x10", std::nullopt},                  {"1280", std::nullopt},
        {"x720", std::nullopt},                   {"1280x", std::nullopt},
        {"1280x720x3", std::nullopt},             {" 1280x720", std::nullopt},
        {"12.5x10", std::nullopt},                {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(sdl::parseWindowSize(c.text), c.want) << '"' << c.text << '"';
}

// ---- the device ---------------------------------------------------------------------------------

class SdlInputTest : public ::testing::Test {
protected:
    // Order matters here: the driver is chosen before SDL starts, the log is emptied because some
    // cases count its messages, and the queue is flushed after create() so that events raised by
    // starting up go too.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);  // never reach for a real display
        pf::log::setEcho(false);
        pf::log::clear();
        auto d = sdl::SdlInput::create();
        ASSERT_TRUE(d) << "SDL events unavailable";
        // Keep the plain pointer before the move below, which leaves d empty. The device itself is
        // handed over to the input, so dev must not be deleted here.
        dev = d.get();
        in.addDevice(std::move(d));
        // SDL has one event queue for the whole process, so a leftover key or motion would
        // otherwise turn up in this case's first frame.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // whatever another case or a device left
        // The pixel values expected below rest on this size: heights are turned over against 600
        // and finger positions are scaled by 800 and 600.
        in.setScreenSize(800, 600);
    }
    void TearDown() override { pf::log::setEcho(true); }

    // Pushed events wait in SDL's queue until this runs. Several pushes before one call therefore
    // belong to the same frame, and a second call with nothing pushed shows what has expired.
    void frame() { tw.frame(0.02, 1); }
    // SDL_PushEvent gives 1 when the event is queued, 0 when a filter drops it and a negative
    // number on failure. The ASSERT leaves this helper, not the test that called it.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // The scancode is filled in but the layout-dependent keysym.sym stays 0, so the cases hold
    // just as long as keys are recognised by position.
    static void key(Uint32 type, SDL_Scancode sc, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = sc;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        push(e);
    }
    // x and y are the absolute position from the top left, xrel and yrel the movement. The two are
    // independent here, so a case can give values that don't agree with each other.
    static void motion(int x, int y, int xrel, int yrel, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = xrel;
        e.motion.yrel = yrel;
        push(e);
    }
    static void button(Uint32 type, Uint8 b, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = b;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
    static void wheel(int y, float precise, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        e.wheel.preciseY = precise;
        e.wheel.direction = direction;
        push(e);
    }
    // SDL gives finger positions as fractions of the surface, 0 to 1 from the top left, not in
    // pixels. The device id tells a real touch surface from touches made up from the mouse.
    static void finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 7) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = device;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        push(e);
    }
    // The event holds a small fixed buffer, and SDL_strlcpy cuts longer text to fit and still ends
    // it with a zero, so keep the strings short.
    static void text(const char* s) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, s, sizeof e.text.text);
        push(e);
    }
    static void padButton(Uint32 type, SDL_GameControllerButton b) {
        SDL_Event e{};
        e.type = type;
        e.cbutton.button = Uint8(b);
        push(e);
    }
    // Raw SDL range: sticks run from -32768 to 32767 with negative y upwards, and triggers from 0
    // to 32767.
    static void padAxis(SDL_GameControllerAxis a, Sint16 v) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = Uint8(a);
        e.caxis.value = v;
        push(e);
    }
    static void windowEvent(Uint8 what, int d1 = 0, int d2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.data1 = d1;
        e.window.data2 = d2;
        push(e);
    }

    // Must stay above in, which is initialised from it: members are built in the order they are
    // declared.
    wpt::TestWorld tw;
    pf::Input& in = tw->input();
    sdl::SdlInput* dev = nullptr;
};

// Follows one key through press, repeat, release and rest, one frame at a time, telling the edge
// (getKeyDown, getKeyUp) from the held state (getKey).
TEST_F(SdlInputTest, KeyEdgesLastOneFrameAndRepeatsAreNotPresses) {
    key(SDL_KEYDOWN, SDL_SCANCODE_W);
    frame();
    EXPECT_TRUE(in.getKeyDown(Key::W));
    EXPECT_TRUE(in.getKey(Key::W));
    EXPECT_GT(in.getAxisRaw("Vertical"), 0.f) << "W drives the built-in axis";

    // The repeat arrives as another SDL_KEYDOWN, marked by its repeat field alone. Without a look
    // at that field, a held key would fire again and again.
    key(SDL_KEYDOWN, SDL_SCANCODE_W, true);  // auto-repeat
    frame();
    EXPECT_FALSE(in.getKeyDown(Key::W)) << "a repeat is not a new press";
    EXPECT_TRUE(in.getKey(Key::W));

    key(SDL_KEYUP, SDL_SCANCODE_W);
    frame();
    EXPECT_TRUE(in.getKeyUp(Key::W));
    EXPECT_FALSE(in.getKey(Key::W));
    frame();
    EXPECT_FALSE(in.getKeyUp(Key::W));

    // Down and up inside one poll: both edges survive, one frame each.
    key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    key(SDL_KEYUP, SDL_SCANCODE_SPACE);
    frame();
    EXPECT_TRUE(in.getButtonDown("Jump"));
    // No event is pushed for this frame: the release seen here was held over from the previous
    // one, so a tap shorter than a frame isn't lost.
    frame();
    EXPECT_TRUE(in.getButtonUp("Jump"));

    key(SDL_KEYDOWN, SDL_SCANCODE_MUTE);  // no name for it: ignored quietly
    frame();
    EXPECT_FALSE(in.anyKeyDown());
}

// Movements within a frame are summed while the position is the last one given: x is 5 + 2 = 7, y
// is -(3 - 1) = -2, and the pointer ends at (102, 600 - 51 = 549).
TEST_F(SdlInputTest, MouseDeltasAreYUpAndThePointerIsBottomLeft) {
    motion(100, 50, 5, 3);
    motion(102, 51, 2, -1);
    frame();
    EXPECT_FLOAT_EQ(in.mouseDelta().x, 7);
    EXPECT_FLOAT_EQ(in.mouseDelta().y, -2) << "SDL y grows downwards: net 2 pixels down";
    EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 7);
    EXPECT_FLOAT_EQ(in.mousePosition().x, 102);
    EXPECT_FLOAT_EQ(in.mousePosition().y, 600 - 51);
    frame();
    EXPECT_FLOAT_EQ(in.mouseDelta().x, 0) << "deltas belong to one frame";

    // SDL numbers left, middle and right as 1, 2 and 3, while the input uses 0, 2 and 1, so
    // subtracting one would swap the last two. Clicks move the pointer as well: 600 - 20 = 580.
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 10, 20);
    frame();
    EXPECT_TRUE(in.getMouseButtonDown(0));
    EXPECT_TRUE(in.getMouseButtonDown(1)) << "right is button 1";
    EXPECT_TRUE(in.getMouseButtonDown(2)) << "middle is button 2";
    EXPECT_TRUE(in.getButtonDown("Fire1"));
    EXPECT_FLOAT_EQ(in.mousePosition().y, 580);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 20);
    frame();
    EXPECT_TRUE(in.getMouseButtonUp(0));
    // The right button was never let go, so releasing the left one must leave it held.
    EXPECT_TRUE(in.getMouseButton(1));

    // Mouse events SDL makes up from touches would count a finger twice.
    motion(300, 300, 40, 40, SDL_TOUCH_MOUSEID);
    frame();
    EXPECT_FLOAT_EQ(in.mouseDelta().x, 0);
    // The pointer stays where the last real click put it, so the made-up event is dropped whole,
    // position as well as movement.
    EXPECT_FLOAT_EQ(in.mousePosition().x, 10);
}

// The precise value wins when there is one: y 0 with 0.5 gives 0.5. When it is 0 the whole steps
// count instead, so y 1 still gives 1. A flipped direction negates the result.
TEST_F(SdlInputTest, WheelStepsFollowTheUsersDirection) {
    struct Case {
        int y;
        float precise;
        Uint32 dir;
        float want;
        const char* what;
    };
    const Case cases[] = {
        {1, 1.f, SDL_MOUSEWHEEL_NORMAL, 1, "one step away from the user"},
        {-2, -2.f, SDL_MOUSEWHEEL_NORMAL, -2, "two steps towards"},
        {0, 0.5f, SDL_MOUSEWHEEL_NORMAL, 0.5f, "a fine-grained wheel"},
        {1, 0.f, SDL_MOUSEWHEEL_NORMAL, 1, "no precise value"},
        {1, 1.f, SDL_MOUSEWHEEL_FLIPPED, -1, "natural scrolling flips"},
    };
    for (const Case& c : cases) {
        wheel(c.y, c.precise, c.dir);
        frame();
        EXPECT_FLOAT_EQ(in.getAxis("Mouse ScrollWheel"), c.want) << c.what;
    }
    wheel(1, 1);
    wheel(1, 1);
    frame();
    EXPECT_FLOAT_EQ(in.mouseScrollDelta().y, 2) << "steps of a frame add up";
}

// Positions are scaled and turned over: x is 0.25 * 800 = 200 and y is (1 - 0.1) * 600 = 540.
// SDL's ids are replaced by the lowest free small ones, here 0 and 1.
TEST_F(SdlInputTest, FingersBecomeTouchesInPixelsFromTheBottom) {
    finger(SDL_FINGERDOWN, 1001, 0.25f, 0.1f);
    finger(SDL_FINGERDOWN, 2002, 0.5f, 0.5f);
    frame();
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_TRUE(in.touchSupported());
    const pf::Touch* a = in.findTouch(0);
    ASSERT_TRUE(a) << "large SDL finger ids become small ones";
    EXPECT_EQ(a->phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(a->position.x, 200);
    EXPECT_FLOAT_EQ(a->position.y, 540) << "0.1 from the top is 540 from the bottom";
    ASSERT_TRUE(in.findTouch(1));

    finger(SDL_FINGERMOTION, 1001, 0.25f, 0.2f);
    frame();
    a = in.findTouch(0);
    EXPECT_EQ(a->phase, TouchPhase::Moved);
    // The finger went from 540 to (1 - 0.2) * 600 = 480, so its delta is -60.
    EXPECT_FLOAT_EQ(a->deltaPosition.y, -60) << "moving down the glass is negative y";
    EXPECT_EQ(in.findTouch(1)->phase, TouchPhase::Stationary);

    finger(SDL_FINGERUP, 1001, 0.25f, 0.2f);
    finger(SDL_FINGERMOTION, 5555, 0.1f, 0.1f);  // never went down: ignored
    frame();
    EXPECT_EQ(in.findTouch(0)->phase, TouchPhase::Ended);
    // A lifted finger still counts in the frame that reports Ended, so it and the resting finger
    // make 2. The stray motion of 5555 would have made it 3.
    EXPECT_EQ(in.touchCount(), 2);

    finger(SDL_FINGERDOWN, 3003, 0, 1);  // a new finger takes the freed id
    finger(SDL_FINGERDOWN, 9, 0.9f, 0.9f, SDL_MOUSE_TOUCHID);  // made up from the mouse
    frame();
    // The ended touch is gone by now, leaving the resting finger and the new one. A third would
    // mean that the touch made up from the mouse had got in.
    ASSERT_EQ(in.touchCount(), 2);
    const pf::Touch* c = in.findTouch(0);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(c->position.x, 0);
    EXPECT_FLOAT_EQ(c->position.y, 0) << "the bottom edge";
}

// Typed characters and editing keys come as different SDL events but must land in one string in
// the order of the queue. Both enter keys give \r, and each backspace gives one \b, repeats
// included.
TEST_F(SdlInputTest, TypedTextKeepsOrderWithBackspaceAndReturn) {
    text("h\xc3\xa9");  // "hé" in UTF-8
    key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE);
    key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, true);  // held: repeats edit text too
    text("!");
    key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER);
    frame();
    EXPECT_EQ(in.inputString(), "h\xc3\xa9\b\b!\r\r");
    // Editing keys do double duty: the press that put \b into the text must still be seen as an
    // ordinary key press.
    EXPECT_TRUE(in.getKeyDown(Key::Backspace));
    EXPECT_TRUE(in.getButtonDown("Submit"));
    frame();
    EXPECT_EQ(in.inputString(), "") << "text belongs to one frame";
}

// Full deflection reaches exactly 1, and up, negative in SDL, comes out positive. 3000 of 32767 is
// about 0.09 and falls in the dead zone, while 16384 on the trigger is about 0.5.
TEST_F(SdlInputTest, ControllerButtonsAndSticks) {
    padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A);
    padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    padAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768);   // stick fully up
    padAxis(SDL_CONTROLLER_AXIS_LEFTX, 3000);     // resting slightly off centre
    padAxis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 16384);
    frame();
    EXPECT_TRUE(in.getControllerButtonDown(0));
    EXPECT_TRUE(in.getButtonDown("Submit")) << "controller 0 confirms";
    EXPECT_TRUE(in.getControllerButtonDown(5));
    EXPECT_FLOAT_EQ(in.getAxis("Vertical"), 1) << "up on the stick is +";
    EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 0) << "inside the dead zone";
    EXPECT_FLOAT_EQ(in.getAxis("Look Right"), 1);
    EXPECT_NEAR(in.getAxis("Right Trigger"), 0.5f, 1e-3f);

    padButton(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A);
    padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_B);
    padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_TOUCHPAD);  // unmapped
    frame();
    EXPECT_TRUE(in.getControllerButtonUp(0));
    EXPECT_TRUE(in.getButtonDown("Cancel"));
    // The shoulder button had no event this frame, so it is still held from the first one. The
    // unplugging below relies on that, and on B being down too.
    EXPECT_TRUE(in.getControllerButton(5));

    // Unplugging lets go of whatever the pad held.
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    // The button events above left their id at 0, so this one matches none of them, and the
    // releases checked below don't depend on a match.
    e.cdevice.which = 12345;
    push(e);
    frame();
    EXPECT_TRUE(in.getControllerButtonUp(5));
    EXPECT_TRUE(in.getControllerButtonUp(1));
    // The axes go back to rest as well: both sticks were last reported at full deflection, and no
    // event has centred them.
    EXPECT_FLOAT_EQ(in.getAxis("Look Right"), 0);
    EXPECT_FLOAT_EQ(in.getAxisRaw("Vertical"), 0);
}

// Events take effect in queue order. On the new size the finger lies at 0.5 * 640 = 320 and (1 -
// 0.25) * 480 = 360; measured on the old 800 by 600 it would be at 400 and 450.
TEST_F(SdlInputTest, ResizeAndFocusLoss) {
    windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480);
    finger(SDL_FINGERDOWN, 1, 0.5f, 0.25f);  // after the resize: measured on the new size
    frame();
    EXPECT_EQ(in.screenWidth(), 640);
    EXPECT_EQ(in.screenHeight(), 480);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_FLOAT_EQ(in.touch(0).position.x, 320);
    EXPECT_FLOAT_EQ(in.touch(0).position.y, 360);

    windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0);  // minimised: nothing to measure
    key(SDL_KEYDOWN, SDL_SCANCODE_W);
    frame();
    // The last real size is kept, as a zero one would leave nothing to scale positions by, and the
    // key pushed behind it still gets through.
    EXPECT_EQ(in.screenWidth(), 640);
    ASSERT_TRUE(in.getKey(Key::W));

    // Away from the window key-ups never arrive, so leaving releases what is held.
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    EXPECT_TRUE(in.getKeyUp(Key::W));
    EXPECT_FALSE(in.getKey(Key::W));
}

// Two quit events in one frame must raise both flags, the device's and the world's, yet log a
// single line.
TEST_F(SdlInputTest, QuitRaisesTheFlagAndQuitsTheWorldOnce) {
    frame();
    EXPECT_FALSE(dev->quitRequested());
    SDL_Event e{};
    e.type = SDL_QUIT;
    push(e);
    push(e);
    frame();
    EXPECT_TRUE(dev->quitRequested());
    EXPECT_TRUE(tw->quitRequested());
    EXPECT_EQ(pf::log::count("quit requested"), 1u);
}

TEST_F(SdlInputTest, CursorLockAsksForRelativeModeOnce) {
    in.setCursorLocked(true);
    frame();
    // A second frame with the lock still wanted shows whether a refused request is tried and
    // logged again.
    frame();
    // Without a window SDL may refuse; then the device says so once and keeps working.
    EXPECT_EQ(dev->relativeMouse(), SDL_GetRelativeMouseMode() == SDL_TRUE);
    EXPECT_LE(pf::log::count("cannot lock the mouse"), 1u);
    // Ties the two outcomes together: a granted lock logs nothing, a refused one logs exactly one
    // line.
    EXPECT_EQ(dev->relativeMouse() ? 0u : 1u, pf::log::count("cannot lock the mouse"));
    motion(100, 100, 4, -4);
    frame();
    EXPECT_FLOAT_EQ(in.mouseDelta().x, 4);
    EXPECT_FLOAT_EQ(in.mouseDelta().y, 4);
    if (dev->relativeMouse()) {
        // The pointer started at 0 and moved by 4. The event's absolute x of 100 must be ignored,
        // or this would read 100.
        EXPECT_FLOAT_EQ(in.mousePosition().x, 4) << "a locked cursor only moves by deltas";
    }
    in.setCursorLocked(false);
    frame();
    EXPECT_FALSE(dev->relativeMouse());
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
}

// ---- the window ---------------------------------------------------------------------------------

// Restores SDL_VIDEODRIVER after a case that needs another one.
class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::log::setEcho(false);
        pf::log::clear();
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a driver chosen by one case would
        // otherwise still be in force for the next.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        pf::log::setEcho(true);
    }
};

TEST_F(SdlWindowTest, NoDisplayMeansNoWindowAndAReason) {
    // A window made earlier in this process keeps video up on its driver (the offscreen case
    // below); then that driver is the one refused here.
    const Uint32 videoBefore = SDL_WasInit(SDL_INIT_VIDEO);
    // Once video is up, changing the variable has no effect on the running driver, so the error
    // has to name the current one rather than the one just asked for.
    const std::string driver = videoBefore ? SDL_GetCurrentVideoDriver() : "dummy";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_EQ(sdl::SdlWindow::create(320, 240), nullptr);
    EXPECT_NE(sdl::SdlWindow::lastError().find("\"" + driver + "\""), std::string::npos) << sdl::SdlWindow::lastError();
    EXPECT_TRUE(pf::log::contains("running without one"));

    // This overload takes text. A size that can't be parsed must fail just like a missing display,
    // with null and a reason, and the zero width below shows that the numeric form checks its
    // range too.
    EXPECT_EQ(sdl::SdlWindow::create("wide"), nullptr);
    EXPECT_NE(sdl::SdlWindow::lastError().find("\"wide\""), std::string::npos) << "names the bad size";
    EXPECT_EQ(sdl::SdlWindow::create(0, 240), nullptr);

    // The drawing-only driver is refused too unless asked for: it shows nothing.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_EQ(sdl::SdlWindow::create(320, 240), nullptr);
    EXPECT_NE(sdl::SdlWindow::lastError().find("shows nothing"), std::string::npos) << sdl::SdlWindow::lastError();
    // Compared with the state at the start rather than with 0, because an earlier case may have
    // left video running, and a failed create must not shut that down.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), videoBefore) << "a failed create gives video back";
}

// glReadPixels through SDL's loader, so the test needs no GL library of its own.
using ReadPixelsFn = void (*)(int, int, int, int, unsigned, unsigned, void*);
using BindFramebufferFn = void (*)(unsigned, unsigned);

TEST_F(SdlWindowTest, OffscreenWindowDrawsPresentsAndFollowsItsSize) {
    // Asks Mesa for its software rasteriser, so that drawing doesn't depend on a graphics card. It
    // is set before the window exists because the driver reads it while starting.
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    sdl::WindowOptions opt;
    opt.allowOffscreenDriver = true;
    auto win = sdl::SdlWindow::create("96x64", opt);
    // A build or machine without offscreen GL isn't an error, so the case is skipped with SDL's
    // reason.
    if (!win) GTEST_SKIP() << "SDL cannot give a GL window here: " << sdl::SdlWindow::lastError();
    EXPECT_EQ(win->videoDriver(), "offscreen");
    EXPECT_EQ(win->context().width(), win->drawableSize().width);
    EXPECT_EQ(win->context().height(), win->drawableSize().height);

    wpt::TestWorld w;
    auto* cam = w.object("Camera")->addComponent<pf::Camera>();
    cam->clearFlags = pf::CameraClearFlags::SolidColor;
    // The scene has a camera and nothing to draw, so each pixel should be the clear colour. Pure
    // red also shows up swapped colour channels.
    cam->backgroundColor = pf::Color(1, 0, 0, 1);
    {
        // The scope ends the renderer before the device part below, while the window and its GL
        // context are still alive.
        pf::gl::GlRenderer renderer(win->context());
        ASSERT_TRUE(renderer.ok());
        renderer.render(w.world());
        pf::Image shot = renderer.screenshot();
        ASSERT_EQ(shot.width, win->drawableSize().width);
        const uint8_t* p = shot.pixel(shot.width / 2, shot.height / 2);
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], 0);

        // The copy onto the window carries the frame.
        auto readPixels = reinterpret_cast<ReadPixelsFn>(SDL_GL_GetProcAddress("glReadPixels"));
        // SDL looks up GL functions for the current context, so this has to come after the window
        // was made. A null result would crash when called, hence the check.
        auto bindFramebuffer = reinterpret_cast<BindFramebufferFn>(SDL_GL_GetProcAddress("glBindFramebuffer"));
        ASSERT_TRUE(readPixels && bindFramebuffer);
        auto px = win->drawableSize();
        win->context().blitToDefault(px.width, px.height);
        // Framebuffer 0 is the window itself. Without this bind the read could come from another
        // framebuffer and pass without the copy having worked.
        bindFramebuffer(0x8D40 /*GL_FRAMEBUFFER*/, 0);
        uint8_t got[4] = {};
        readPixels(px.width / 2, px.height / 2, 1, 1, 0x1908 /*GL_RGBA*/, 0x1401 /*GL_UNSIGNED_BYTE*/, got);
        EXPECT_EQ(got[0], 255);
        EXPECT_EQ(got[1], 0);
        EXPECT_EQ(got[2], 0);
        // Presenting comes after the read because a swap leaves the contents of the back buffer
        // undefined.
        EXPECT_TRUE(win->present());

        // A resized window renders the next frame at its new size.
        SDL_SetWindowSize(win->handle(), 48, 40);
        // The size is checked between this call and the next render, so the context must have
        // taken up the new size by the time present() returns.
        EXPECT_TRUE(win->present());
        EXPECT_EQ(win->context().width(), win->drawableSize().width);
        EXPECT_EQ(win->context().height(), win->drawableSize().height);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(win->drawableSize(), (sdl::WindowSize{48, 40}));
        renderer.render(w.world());
        EXPECT_EQ(renderer.screenshot().width, 48);
    }
    // A device bound to the window measures in its pixels.
    auto dev = sdl::SdlInput::create(win.get());
    ASSERT_TRUE(dev);
    // Drops the events left by the resize, so the size read below can't have come from one of
    // them.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // No frame is run after this, so adding the device must by itself set the screen size. The
    // world was declared after the window and is therefore destroyed first, along with what it
    // holds.
    w->input().addDevice(std::move(dev));
    EXPECT_EQ(w->input().screenWidth(), 48);
    EXPECT_EQ(w->input().screenHeight(), 40);
}

}  // namespace
