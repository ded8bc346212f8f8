// The window's events turned into the frame's input: SDL events are built by hand (no
// display, no SDL_Init) and handed to the translator, then the test reads what Input says.
// The window is 270 x 480 points drawn at 540 x 960 pixels (a high-DPI screen).
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"

using namespace engine;

namespace {

// Builds single SDL events, feeds them to an SdlInput frame by frame, and checks the pointer, text
// and back state that Input reports. A frame is Input::BeginFrame, then Handle for each event,
// then Update; Input is global, so the fixture resets it before and after each test. Mouse
// positions go in as window points and touches as fractions of the window, while Input answers in
// drawable pixels. What the translator asks of the platform comes back through callbacks that the
// fixture records.
SDL_Event MouseButton(bool down, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}
// A which of 0 stands for a real mouse; SDL_TOUCH_MOUSEID marks the events that SDL makes from
// touches.
SDL_Event MouseMove(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
// Positions are shares of the window from 0 to 1: (0.5, 0.25) is pixel (270, 240) of 540 x 960. A
// finger is known by its device and number together, and SDL_MOUSE_TOUCHID as the device marks
// touches made from the mouse.
SDL_Event Touch(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
// Only the scancode is filled in, the key's place on the keyboard; the keysym's sym stays zero, so
// a translator that went by the letter would see nothing.
SDL_Event KeyEvent(bool down, SDL_Scancode key, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = key;
    return e;
}
// The event holds a fixed array. Copying one byte less than its size into a zeroed event keeps the
// closing zero, and longer text is cut.
SDL_Event TextEvent(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    return e;
}
// The cursor's place in the composition travels in start; length stays zero.
SDL_Event EditEvent(const char* utf8, int cursor) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    std::strncpy(e.edit.text, utf8, sizeof(e.edit.text) - 1);
    e.edit.start = cursor;
    return e;
}
// The value runs from -32768 to 32767 with 0 at rest, and the id keeps the sticks of different
// pads apart.
SDL_Event PadAxis(SDL_JoystickID pad, SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = Uint8(axis);
    e.caxis.value = value;
    return e;
}
SDL_Event PadButton(SDL_JoystickID pad, SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = Uint8(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}
// On removal SDL puts the pad's instance id in which, the same id its axis and button events
// carry, so held state can be matched to the pad that went.
SDL_Event PadRemoved(SDL_JoystickID pad) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = pad;
    return e;
}
// Window events share one type, and what happened is in this inner field.
SDL_Event WindowEvent(SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = Uint8(what);
    return e;
}

constexpr float kFrame = 1.0f / 60.0f;
// Both points are in drawable pixels: halfway across 540, and 0.6 and 0.5 of the way down 960.
const Vec2 kRest(270.0f, 576.0f);   // where the keyboard's finger goes down
const Vec2 kCentre(270.0f, 480.0f); // where a tap lands without a default button

// The callbacks write to the members above input. Being declared first, those members are built
// before the translator and destroyed after it.
struct InputTest : ::testing::Test {
    std::vector<bool> textInputSwitches;
    std::vector<Vec4> textInputAreas;
    std::optional<Vec2> defaultButton;
    // The lambda reads defaultButton when it is called, so a test can move or set the button
    // between taps.
    SdlInput input{{.tapPoint = [this] { return defaultButton; },
                    .textInput = [this](bool on) { textInputSwitches.push_back(on); },
                    .textInputArea = [this](Vec4 points) { textInputAreas.push_back(points); }}};

    InputTest() {
        Input::Reset();
        Screen::SetSize(540, 960);
        // The first size is in points and the second in pixels, so mouse positions are multiplied
        // by 540 / 270 = 2.
        input.SetWindowSize({270, 480}, {540, 960});
    }
    ~InputTest() override { Input::Reset(); }

    // One frame: its events, then the translator's per-frame work.
    void Frame(std::initializer_list<SDL_Event> events = {}, float dt = kFrame) {
        // Starting the frame drops the edges of the last one, so it has to come before the events.
        // Update comes last, because the keyboard's finger is moved there from the keys known by
        // then.
        Input::BeginFrame();
        for (const SDL_Event& e : events) input.Handle(e);
        input.Update(dt);
    }
};

// The small tolerance absorbs float rounding from scaling and from steps of speed times dt.
void ExpectPointer(bool held, Vec2 at, const std::string& what) {
    EXPECT_EQ(Input::PointerHeld(), held) << what;
    EXPECT_NEAR(Input::PointerPosition().x, at.x, 1e-3) << what;
    EXPECT_NEAR(Input::PointerPosition().y, at.y, 1e-3) << what;
}

TEST_F(InputTest, TheLeftMouseButtonPressesDragsAndReleasesInDrawablePixels) {
    Frame({MouseMove(10, 20)});
    ExpectPointer(false, {20, 40}, "a hover moves the pointer without pressing");
    EXPECT_FALSE(Input::PointerDown());

    Frame({MouseButton(true, 100, 200)});
    EXPECT_TRUE(Input::PointerDown());
    ExpectPointer(true, {200, 400}, "points are scaled to pixels");
    Frame({MouseMove(110, 200)});
    EXPECT_FALSE(Input::PointerDown());
    ExpectPointer(true, {220, 400}, "dragged");
    // The release counts where its own event says, (120, 210) doubled to (240, 420), although the
    // last move ended at x = 110.
    Frame({MouseButton(false, 120, 210)});
    EXPECT_TRUE(Input::PointerUp());
    ExpectPointer(false, {240, 420}, "released where the button came up");

    Frame({MouseButton(true, 50, 50, 0, SDL_BUTTON_RIGHT)});
    EXPECT_FALSE(Input::PointerDown()) << "only the left button is the pointer";
    // Both edges hold for this frame even though the button is up again by its end.
    Frame({MouseButton(true, 50, 50), MouseButton(false, 50, 50)});
    EXPECT_TRUE(Input::PointerDown() && Input::PointerUp()) << "a click within one frame gives both edges";
}

// Whoever holds the pointer first keeps it: later fingers, the mouse events SDL makes up from
// touches and the touches it makes up from the mouse never move it.
TEST_F(InputTest, ThePointerBelongsToTheFirstFingerOrTheMouseUntilItLetsGo) {
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        bool held;
        Vec2 at;
    };
    // Each row gives the events of a single frame and where the pointer ends up. A finger at
    // (0.25, 0.5) lands at (135, 480) and the mouse at (50, 60) lands at (100, 120), so the place
    // alone tells who owns the pointer.
    const Case cases[] = {
        {"the first finger presses at its place on the window",
         {Touch(SDL_FINGERDOWN, 7, 0.5f, 0.25f)}, true, {270, 240}},
        {"the first finger drags",
         {Touch(SDL_FINGERDOWN, 7, 0.5f, 0.5f), Touch(SDL_FINGERMOTION, 7, 0.25f, 0.5f)}, true, {135, 480}},
        {"a second finger is ignored",
         {Touch(SDL_FINGERDOWN, 7, 0.5f, 0.5f), Touch(SDL_FINGERDOWN, 8, 0.1f, 0.1f),
          Touch(SDL_FINGERMOTION, 8, 0.2f, 0.2f)}, true, {270, 480}},
        {"a second finger lifting does not release the first",
         {Touch(SDL_FINGERDOWN, 7, 0.5f, 0.5f), Touch(SDL_FINGERDOWN, 8, 0.1f, 0.1f),
          Touch(SDL_FINGERUP, 8, 0.1f, 0.1f)}, true, {270, 480}},
        {"the same finger number on another touch device is another finger",
         {Touch(SDL_FINGERDOWN, 7, 0.5f, 0.5f), Touch(SDL_FINGERUP, 7, 0.1f, 0.1f, 2)}, true, {270, 480}},
        {"the first finger lifting releases",
         {Touch(SDL_FINGERDOWN, 7, 0.5f, 0.5f), Touch(SDL_FINGERUP, 7, 0.5f, 0.75f)}, false, {270, 720}},
        // SDL sends the mouse events it makes from a touch just before the touch itself.
        {"mouse events made from a touch do not take the pointer from it",
         {MouseMove(10, 10, SDL_TOUCH_MOUSEID), MouseButton(true, 10, 10, SDL_TOUCH_MOUSEID),
          Touch(SDL_FINGERDOWN, 7, 0.5f, 0.5f)}, true, {270, 480}},
        {"nor move it",
         {Touch(SDL_FINGERDOWN, 7, 0.5f, 0.5f), MouseMove(20, 20, SDL_TOUCH_MOUSEID),
          Touch(SDL_FINGERMOTION, 7, 0.5f, 0.5f), MouseMove(30, 30, SDL_TOUCH_MOUSEID)}, true, {270, 480}},
        {"nor leave it where they were when the finger lifts",
         {Touch(SDL_FINGERDOWN, 7, 0.5f, 0.5f), MouseButton(false, 10, 10, SDL_TOUCH_MOUSEID),
          Touch(SDL_FINGERUP, 7, 0.5f, 0.5f), MouseMove(10, 10, SDL_TOUCH_MOUSEID)}, false, {270, 480}},
        {"touches made from the mouse do not take the pointer from it",
         {Touch(SDL_FINGERDOWN, 1, 0.9f, 0.9f, SDL_MOUSE_TOUCHID), MouseButton(true, 50, 60),
          Touch(SDL_FINGERMOTION, 1, 0.8f, 0.8f, SDL_MOUSE_TOUCHID)}, true, {100, 120}},
        {"the mouse cannot take a finger's pointer",
         {Touch(SDL_FINGERDOWN, 7, 0.5f, 0.5f), MouseButton(true, 10, 10), MouseMove(30, 30)}, true, {270, 480}},
        {"a finger cannot take the mouse's pointer",
         {MouseButton(true, 50, 60), Touch(SDL_FINGERDOWN, 7, 0.1f, 0.1f)}, true, {100, 120}},
    };
    for (const Case& c : cases) {
        // Several rows end with the pointer held. Clearing Input and making a new translator keeps
        // that holder from shutting out the next row's finger.
        Input::Reset();
        SdlInput fresh({.tapPoint = {}, .textInput = [](bool) {}});
        fresh.SetWindowSize({270, 480}, {540, 960});
        Input::BeginFrame();
        for (const SDL_Event& e : c.events) fresh.Handle(e);
        fresh.Update(kFrame);
        ExpectPointer(c.held, c.at, c.what);
    }
}

// Each steering key presses the keyboard's finger at the rest point (no move on that frame),
// slides it its own way while held and lifts it when let go.
TEST_F(InputTest, EachSteeringKeySlidesTheKeyboardsFingerItsOwnWayAndLetsGo) {
    // Frames of 0.1 s are long enough to make a step plain to see: at the speed the d-pad check
    // below relies on, 90 pixels.
    const float step = VirtualFinger::kPixelsPerSecond * 0.1f;
    const struct {
        SDL_Scancode key;
        Vec2 way;
    } keys[] = {{SDL_SCANCODE_RIGHT, {1, 0}}, {SDL_SCANCODE_D, {1, 0}},  {SDL_SCANCODE_LEFT, {-1, 0}},
                {SDL_SCANCODE_A, {-1, 0}},    {SDL_SCANCODE_UP, {0, -1}}, {SDL_SCANCODE_W, {0, -1}},
                {SDL_SCANCODE_DOWN, {0, 1}},  {SDL_SCANCODE_S, {0, 1}}};
    for (const auto& k : keys) {
        const std::string name = SDL_GetScancodeName(k.key);
        // The frame that presses does not slide, whatever its dt, so the press is seen at the rest
        // point before any drag begins.
        Frame({KeyEvent(true, k.key)}, 0.1f);
        EXPECT_TRUE(Input::PointerDown()) << name;
        ExpectPointer(true, kRest, name + ": down at the rest point, not moved yet");
        Frame({KeyEvent(true, k.key, true)}, 0.1f); // the key repeats while held: nothing new
        ExpectPointer(true, kRest + k.way * step, name + ": slid one step");
        // Two sliding frames have passed since the press, hence two steps; no event is needed, as
        // the key is remembered as held.
        Frame({}, 0.1f);
        ExpectPointer(true, kRest + k.way * step * 2.0f, name + ": and on at a steady rate");
        // Lifting ends the stroke, and the next key in the table starts again from the rest point,
        // not from where this one stopped.
        Frame({KeyEvent(false, k.key)}, 0.1f);
        EXPECT_TRUE(Input::PointerUp()) << name;
        EXPECT_FALSE(Input::PointerHeld()) << name;
    }
    // Opposite keys add up to no direction, so no finger goes down at all.
    Frame({KeyEvent(true, SDL_SCANCODE_LEFT), KeyEvent(true, SDL_SCANCODE_RIGHT)});
    EXPECT_FALSE(Input::PointerHeld()) << "left and right together cancel out";
}

TEST_F(InputTest, ATapKeyPressesThenReleasesOnTheNextFrameAtTheDefaultButton) {
    Frame({KeyEvent(true, SDL_SCANCODE_SPACE)});
    EXPECT_TRUE(Input::PointerDown());
    ExpectPointer(true, kCentre, "without a default button the tap lands in the centre");
    // The release comes from Update one frame after the press, with the key still down; the repeat
    // event must not start another tap.
    Frame({KeyEvent(true, SDL_SCANCODE_SPACE, true)});
    EXPECT_TRUE(Input::PointerUp());
    EXPECT_FALSE(Input::PointerDown());
    Frame({KeyEvent(false, SDL_SCANCODE_SPACE)});
    EXPECT_FALSE(Input::PointerDown()) << "a held tap key taps once";

    // From here the tap goes to the place the callback gives, in pixels.
    defaultButton = Vec2(100, 800);
    for (const SDL_Event& tap : {KeyEvent(true, SDL_SCANCODE_RETURN), PadButton(3, SDL_CONTROLLER_BUTTON_A, true)}) {
        Frame({tap});
        ExpectPointer(true, *defaultButton, "down on the default button");
        Frame();
        EXPECT_TRUE(Input::PointerUp());
        ExpectPointer(false, *defaultButton, "up where it went down");
    }

    // Steering when the tap comes: the finger lifts first (a move is not a tap), taps, then
    // steers on from the rest point.
    Frame({KeyEvent(true, SDL_SCANCODE_RIGHT)});
    // A tap during steering takes a frame for each edge: lift here, press on the button, release,
    // then press at the rest point again.
    Frame({KeyEvent(true, SDL_SCANCODE_RETURN)});
    EXPECT_TRUE(Input::PointerUp());
    EXPECT_FALSE(Input::PointerHeld()) << "lifted";
    Frame();
    EXPECT_TRUE(Input::PointerDown());
    ExpectPointer(true, *defaultButton, "the tap");
    Frame();
    EXPECT_TRUE(Input::PointerUp());
    // Right has been held all along, so steering resumes by itself without a new key event.
    Frame();
    EXPECT_TRUE(Input::PointerDown());
    ExpectPointer(true, kRest, "steering again");

    // The mouse holds the pointer: the tap is dropped rather than fighting it.
    Frame({KeyEvent(false, SDL_SCANCODE_RIGHT)});
    // The mouse press comes first in the frame, so the pointer is already taken when Space is
    // handled.
    Frame({MouseButton(true, 10, 10), KeyEvent(true, SDL_SCANCODE_SPACE)});
    Frame({MouseButton(false, 10, 10)});
    // One more frame after the mouse lets go, in which a tap that had been kept waiting would
    // show.
    Frame();
    EXPECT_FALSE(Input::PointerDown()) << "no late tap";
}

TEST_F(InputTest, WhileAFieldWantsTextTheKeyboardTypesInsteadOfSteering) {
    Frame({TextEvent("x")});
    EXPECT_TRUE(Input::TextTyped().empty()) << "no field wants text";
    // The first frame reports the off state once, and after that only changes are passed on, so
    // the list grows to {false, true} and then {false, true, false}.
    ASSERT_EQ(textInputSwitches, std::vector<bool>{false}) << "the platform's text input is off to begin with";

    Input::SetTextInputWanted(true);
    // Letters arrive twice, as a key and as text. The A and Space keys add nothing to the typed
    // list, which holds a, 名, Backspace, the space and Return, five entries with Backspace at
    // index 2.
    Frame({KeyEvent(true, SDL_SCANCODE_A), TextEvent("a"), TextEvent("名"), KeyEvent(true, SDL_SCANCODE_BACKSPACE),
           KeyEvent(true, SDL_SCANCODE_SPACE), TextEvent(" "), KeyEvent(true, SDL_SCANCODE_RETURN)});
    EXPECT_EQ(textInputSwitches, (std::vector<bool>{false, true}));
    // Backspace does not shorten this string: 名 is still there. Applying edits in order is left to
    // whoever reads Typed.
    EXPECT_EQ(Input::TextTyped(), "a名 ");
    ASSERT_EQ(Input::Typed().size(), 5u);
    EXPECT_TRUE(Input::Typed()[2].isKey && Input::Typed()[2].key == Key::Backspace);
    EXPECT_TRUE(Input::KeyPressed(Key::Return));
    EXPECT_FALSE(Input::PointerHeld()) << "neither the A key nor Space nor Return touch the pointer";
    Frame({KeyEvent(true, SDL_SCANCODE_ESCAPE)});
    EXPECT_TRUE(Input::KeyPressed(Key::Escape));

    Input::SetTextInputWanted(false);
    Frame();
    EXPECT_EQ(textInputSwitches, (std::vector<bool>{false, true, false}));
    // Keys are tracked while a field has the keyboard, though they do not steer then, so A takes
    // effect without a new press.
    EXPECT_TRUE(Input::PointerDown()) << "the A key held since typing steers once the field lets go";
    // A is let go as well, so steering is over and Return is left to be a tap and not a typed key.
    Frame({KeyEvent(false, SDL_SCANCODE_A), KeyEvent(true, SDL_SCANCODE_RETURN)});
    EXPECT_FALSE(Input::KeyPressed(Key::Return)) << "Return taps again";
}

TEST_F(InputTest, AnInputMethodsCompositionIsKeptUntilCommittedAndThePlatformLearnsWhereTheFieldIs) {
    // An editing event that comes with no field waiting is dropped and not saved for a later one.
    Frame({EditEvent("ni", 2)});
    EXPECT_TRUE(Input::Composition().empty()) << "no field wants text";

    Input::SetTextInputWanted(true);
    Input::SetTextInputArea(Vec4(100, 200, 300, 60)); // drawable pixels: the window is half that in points
    Frame({EditEvent("ni", 2)});
    EXPECT_EQ(Input::Composition(), "ni");
    EXPECT_EQ(Input::CompositionCursor(), 2);
    EXPECT_EQ(textInputAreas, std::vector<Vec4>{Vec4(50, 100, 150, 30)});
    // Each editing event carries the whole composition, so "nih" replaces "ni" and is not added to
    // it.
    Frame({EditEvent("nih", 3)});
    Frame();
    EXPECT_EQ(Input::Composition(), "nih") << "the composition lasts over frames without events";
    EXPECT_TRUE(Input::TextTyped().empty()) << "nothing is typed while it is composed";
    EXPECT_EQ(textInputAreas.size(), 1u) << "the platform is told again only when the field moves";

    // The committed text arrives as ordinary typed text and clears the composition in the same
    // frame.
    Frame({TextEvent("你好")});
    EXPECT_EQ(Input::TextTyped(), "你好");
    EXPECT_TRUE(Input::Composition().empty()) << "committing ends the composition";

    Frame({EditEvent("ma", 2)});
    Input::SetTextInputWanted(false);
    // No frame has run since the switch, so SetTextInputWanted drops the composition itself, at
    // once.
    EXPECT_TRUE(Input::Composition().empty()) << "text input stopping abandons the composition";
    // A frame with text input off lies between the two sessions. The area is not set again, yet it
    // is reported a second time.
    Frame();
    Input::SetTextInputWanted(true);
    Frame();
    EXPECT_EQ(textInputAreas.size(), 2u) << "a new editing session tells the platform again";
}

TEST_F(InputTest, EscapeThePhonesBackKeyAndPadBAreOneBackPressThatTypingKeeps) {
    for (const SDL_Event& back : {KeyEvent(true, SDL_SCANCODE_ESCAPE), KeyEvent(true, SDL_SCANCODE_AC_BACK),
                                  PadButton(3, SDL_CONTROLLER_BUTTON_B, true)}) {
        Frame({back});
        EXPECT_TRUE(Input::BackPressed());
        EXPECT_FALSE(Input::PointerHeld()) << "back is no tap";
        // Taking the press uses it up, so of two takers in one frame only the first goes back.
        EXPECT_TRUE(Input::TakeBack());
        EXPECT_FALSE(Input::TakeBack()) << "one press goes back once";
        Frame();
        EXPECT_FALSE(Input::BackPressed()) << "for one frame";
    }
    // The repeat flag marks a key that is already down, so holding Escape does not walk back
    // through screen after screen.
    Frame({KeyEvent(true, SDL_SCANCODE_ESCAPE, true)});
    EXPECT_FALSE(Input::BackPressed()) << "a held key goes back once";

    // Typing: back ends the editing and goes no further.
    Input::SetTextInputWanted(true);
    // With a field waiting, both keys arrive as Key::Escape for the field, and no back press is
    // raised that something behind it could also act on.
    for (SDL_Scancode key : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_AC_BACK}) {
        Frame({KeyEvent(true, key)});
        EXPECT_TRUE(Input::KeyPressed(Key::Escape));
        EXPECT_FALSE(Input::BackPressed());
    }
}

TEST_F(InputTest, TheLeftStickSteersPastItsDeadZoneAndAPadThatGoesLetsGo) {
    // The lean of 5000 is below kStickDeadZone, so a stick resting slightly off centre does not
    // press.
    Frame({PadAxis(1, SDL_CONTROLLER_AXIS_LEFTX, 5000)});
    EXPECT_FALSE(Input::PointerHeld()) << "inside the dead zone";

    const Sint16 lean = 20000;
    // Speed follows the share of the travel beyond the dead zone: 0 at its edge and 1 at 32767.
    // Measuring from the edge keeps the finger from jumping to speed as the stick leaves the zone.
    const float share = float(lean - SdlInput::kStickDeadZone) / float(32767 - SdlInput::kStickDeadZone);
    for (const float way : {1.0f, -1.0f}) {
        // As with a key, the first frame presses and the next one slides, here by share x speed x
        // 0.1 s to one side and then the other.
        Frame({PadAxis(1, SDL_CONTROLLER_AXIS_LEFTX, Sint16(way * lean))}, 0.1f);
        ExpectPointer(true, kRest, "pressed");
        Frame({}, 0.1f);
        ExpectPointer(true, kRest + Vec2(way * share * VirtualFinger::kPixelsPerSecond * 0.1f, 0), "slid with the lean");
        Frame({PadAxis(1, SDL_CONTROLLER_AXIS_LEFTX, 0)});
        EXPECT_TRUE(Input::PointerUp()) << "centred: lifted";
    }

    Frame({PadButton(2, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true)}, 0.1f);
    Frame({}, 0.1f);
    ExpectPointer(true, kRest - Vec2(90, 0), "the d-pad steers as the arrows do");
    // The d-pad of pad 2 is let go in the same frame as the stick of pad 1 leans, so the finger
    // passes from one to the other without lifting.
    Frame({PadButton(2, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false), PadAxis(1, SDL_CONTROLLER_AXIS_LEFTX, 30000)});
    EXPECT_TRUE(Input::PointerHeld());
    // An unplugged pad sends no centring event, so its last lean has to be forgotten on removal or
    // it would steer for good.
    Frame({PadRemoved(1)});
    EXPECT_TRUE(Input::PointerUp()) << "the pad was unplugged leaning: its stick steers no more";
    Frame({PadRemoved(42)});
    EXPECT_FALSE(Input::PointerHeld()) << "an unknown pad going changes nothing";
}

TEST_F(InputTest, LosingTheWindowPausesAndLetsGoOfEveryHeldControl) {
    // What the window did -> whether game time stands still.
    const struct {
        std::vector<SDL_WindowEventID> events;
        bool paused;
    } cases[] = {
        {{}, false},
        {{SDL_WINDOWEVENT_FOCUS_LOST}, true},
        {{SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}, false},
        {{SDL_WINDOWEVENT_MINIMIZED}, true},
        {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_GAINED}, true},
        {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}, false},
        {{SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}, true},
        {{SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED,
          SDL_WINDOWEVENT_FOCUS_GAINED}, false},
        {{SDL_WINDOWEVENT_HIDDEN}, true},
        {{SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN}, false},
    };
    for (const auto& c : cases) {
        SdlInput fresh({.tapPoint = {}, .textInput = [](bool) {}});
        // No Update is run here: the pause state follows from Handle alone.
        for (SDL_WindowEventID id : c.events) fresh.Handle(WindowEvent(id));
        EXPECT_EQ(fresh.Pause().Paused(), c.paused) << "after " << c.events.size() << " window events";
    }

    // One press of each kind that can hold the pointer: mouse, finger, key and stick.
    for (const SDL_Event& press : {MouseButton(true, 100, 100), Touch(SDL_FINGERDOWN, 7, 0.5f, 0.5f),
                                   KeyEvent(true, SDL_SCANCODE_LEFT), PadAxis(1, SDL_CONTROLLER_AXIS_LEFTX, -30000)}) {
        Frame({press});
        // A frame without events shows that the press is really being held before the focus is
        // taken away.
        Frame();
        ASSERT_TRUE(Input::PointerHeld());
        // No release event comes with the loss of focus, so the translator has to end each press
        // itself, with a proper PointerUp.
        Frame({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
        EXPECT_TRUE(input.Pause().Paused());
        EXPECT_TRUE(Input::PointerUp());
        EXPECT_FALSE(Input::PointerHeld());
        EXPECT_LT(Input::PointerPosition().x, 0) << "let go off the screen: the press is cancelled, not clicked";
        Frame({WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
        // The key and the stick were never reported as let go, so this frame would press again if
        // they were still remembered as held.
        Frame();
        EXPECT_FALSE(input.Pause().Paused());
        EXPECT_FALSE(Input::PointerHeld()) << "nothing is stuck down when the player comes back";
        // Late releases for presses already cancelled; they leave the controls up for the next
        // round.
        Frame({MouseButton(false, 0, 0), Touch(SDL_FINGERUP, 7, 0, 0), KeyEvent(false, SDL_SCANCODE_LEFT)});
    }

    // The pause button: the keyboard's P or the pad's Start, again to resume.
    Frame({KeyEvent(true, SDL_SCANCODE_RIGHT)});
    // Pausing lifts the finger but, unlike losing the window, does not forget that Right is down.
    Frame({KeyEvent(true, SDL_SCANCODE_P)});
    EXPECT_TRUE(input.Pause().Paused());
    EXPECT_FALSE(Input::PointerHeld()) << "nothing steers while paused";
    // The pad's Start ends a pause that the keyboard began, so both buttons turn the same switch.
    Frame({PadButton(1, SDL_CONTROLLER_BUTTON_START, true)});
    EXPECT_FALSE(input.Pause().Paused());
    EXPECT_TRUE(Input::PointerDown()) << "the key still held steers on";
}

} // namespace
