// The native side on the desktop, against SDL's own stand-ins for devices: virtual gamepads
// (one that rumbles, one that cannot) and the offscreen video driver's clipboard; a fake
// xdg-open first on the PATH records what the browser would have been given.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/platform/NativeBridge.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

const std::vector<std::int64_t> kBuzz = {0, 20};

// Counts the one message and not the whole log, so other lines do not disturb the result; each
// comparison adds 0 or 1.
int NoGamepadLines(const testsupport::LogCapture& log) {
    int n = 0;
    for (const std::string& l : log.lines) n += l.find("no gamepad to vibrate") != std::string::npos;
    return n;
}

// The gamepad subsystem up, with virtual pads attached and opened as a player's would be.
struct Gamepads {
    // EXPECT is used because ASSERT returns from its function, which a constructor does not allow.
    Gamepads() { EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError(); }
    ~Gamepads() {
        // Pads are closed first, then detached, and the subsystem goes last, since the earlier
        // calls need it.
        for (SDL_GameController* pad : open) SDL_GameControllerClose(pad);
        // Counts down because detaching a pad shifts the indexes of those after it.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    void Attach(bool canRumble) {
        SDL_VirtualJoystickDesc pad{};
        // SDL refuses a description whose version does not match its own.
        pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        pad.naxes = SDL_CONTROLLER_AXIS_MAX;
        pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        // SDL hands this pointer back to the rumble callback, so a Gamepads must stay at its
        // address while its pads are attached.
        pad.userdata = this;
        // A pad without the callback is one that SDL reports as unable to rumble.
        if (canRumble)
            pad.Rumble = [](void* self, Uint16 low, Uint16 high) {
                // Both strengths at zero mean stop, so only starts are counted.
                if (low || high) ++static_cast<Gamepads*>(self)->rumbles;
                return 0;
            };
        const int index = SDL_JoystickAttachVirtualEx(&pad);
        ASSERT_GE(index, 0) << SDL_GetError();
        SDL_GameController* opened = SDL_GameControllerOpen(index);
        ASSERT_TRUE(opened) << SDL_GetError();
        open.push_back(opened);
    }
    std::vector<SDL_GameController*> open;
    int rumbles = 0;
};

TEST(DesktopVibration, RumblesEveryOpenGamepadThatCan) {
    Gamepads pads;
    pads.Attach(true);
    pads.Attach(false);
    pads.Attach(true);
    testsupport::LogCapture log;
    DesktopBridge bridge;
    bridge.Vibrate(kBuzz, -1);
    EXPECT_EQ(pads.rumbles, 2);
    // SDL passes a rumble on to the device when its strengths change; a repeat of the same ones
    // just moves the end time. Without this stop the second Vibrate might not reach the callbacks,
    // and the count would stay at 2.
    for (SDL_GameController* pad : pads.open) SDL_GameControllerRumble(pad, 0, 0, 0); // the buzz is over
    bridge.Vibrate(kBuzz, -1);
    EXPECT_EQ(pads.rumbles, 4);
    EXPECT_EQ(NoGamepadLines(log), 0);
}

TEST(DesktopVibration, WithNoGamepadThatCanRumbleItSaysSoOncePerBridge) {
    struct Case {
        const char* what;
        bool subsystem;
        int padsThatCannot;
    };
    for (const Case c : {Case{"no gamepad subsystem", false, 0}, Case{"no gamepad", true, 0},
                         Case{"a gamepad without motors", true, 1}}) {
        SCOPED_TRACE(c.what);
        // Left empty in the first case, so the subsystem is never started there. It is declared
        // before the bridges and so outlives them, and the end of each round shuts the pads down
        // for the next case.
        std::optional<Gamepads> pads;
        if (c.subsystem) pads.emplace();
        for (int i = 0; i < c.padsThatCannot; ++i) pads->Attach(false);
        testsupport::LogCapture log;
        DesktopBridge bridge;
        for (int i = 0; i < 3; ++i) bridge.Vibrate(kBuzz, -1);
        EXPECT_EQ(NoGamepadLines(log), 1);
        // A second bridge speaks again, so the memory of having said it belongs to the bridge and
        // not to the process.
        DesktopBridge nextRun;
        nextRun.Vibrate(kBuzz, -1);
        EXPECT_EQ(NoGamepadLines(log), 2) << "each run says it once";
    }
}

TEST(DesktopVibration, APatternRumblesForItsVibratingParts) {
    struct Case {
        std::vector<std::int64_t> pattern;
        std::uint32_t ms;
    };
    // A pattern alternates still and vibrating times, beginning with a still one, and the
    // vibrating ones are added up: {10, 20, 30, 40} gives 20 + 40 = 60. A lone {500} is all
    // waiting, a negative time counts as nothing, and the sum stops at 10'000.
    for (const Case& c : {Case{{0, 20}, 20}, Case{{}, 0}, Case{{500}, 0}, Case{{10, 20, 30, 40}, 60},
                          Case{{0, -5}, 0}, Case{{0, 1'000'000'000'000}, 10'000}})
        EXPECT_EQ(DesktopBridge::VibrationMs(c.pattern), c.ms) << c.pattern.size();
}

TEST(DesktopShare, PutsTheTextOnTheClipboardAndTellsThePlayer) {
    // SDL reads the driver's name when the video subsystem starts, so it is set before that.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::vector<std::string> told;
    DesktopBridge bridge([&](const std::string& text) { told.push_back(text); });
    const std::string text = "来比赛吧 come race: https://example.org/?a=1&b=2";
    bridge.SysShare(text);
    // The text belongs to the caller and is given back with SDL_free, after the comparison has
    // made its copy.
    char* clipboard = SDL_GetClipboardText();
    EXPECT_EQ(std::string(clipboard), text);
    SDL_free(clipboard);
    EXPECT_EQ(told, std::vector<std::string>{DesktopBridge::kCopiedNotice});
    // The next test asserts that video is not running.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(DesktopShare, WithoutTheWindowsVideoItSaysSoOnceAndTellsThePlayerNothing) {
    ASSERT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));
    testsupport::LogCapture log;
    int told = 0;
    DesktopBridge bridge([&](const std::string&) { ++told; });
    bridge.SysShare("one");
    bridge.SysShare("two");
    EXPECT_EQ(told, 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.ContainsPrefix("[I] SysShare: no clipboard to copy to (no window)")) << log.lines[0];
}

// A stand-in browser opener first on the PATH: it appends each argument it gets to a file.
struct FakeOpener {
    testsupport::TempDir dir;
    // Read as a member initializer, before the constructor's body changes PATH; an unset PATH
    // gives an empty string, since a std::string cannot be built from null.
    std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    FakeOpener() {
        // The script writes each argument on a line of its own, so an address split in two would
        // show up as two lines.
        const std::string script = dir.File("xdg-open");
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" << dir.File("opened")
                              << "\"; done\n";
        // A script without the execute permission would be passed over in the search along PATH.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        setenv("PATH", (dir.Path() + ":" + savedPath).c_str(), 1);
    }
    ~FakeOpener() { setenv("PATH", savedPath.c_str(), 1); }
    // Gives an empty string while the file does not exist yet, which the waiting loop below takes
    // as "not run so far".
    std::string Opened() const {
        std::ifstream in(dir.File("opened"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST(DesktopBridge, OpensOnlyPlainWebAddresses) {
    for (const char* ok : {"https://example.org", "http://example.org/a?b=c"})
        EXPECT_TRUE(engine::DesktopBridge::IsOpenableAddress(ok)) << ok;
    for (const char* bad : {"", "file:///etc/passwd", "--help", "javascript:alert(1)", "https://a b", "ftp://x"})
        EXPECT_FALSE(engine::DesktopBridge::IsOpenableAddress(bad)) << bad;
}

TEST(DesktopBrowser, OpensAWebAddressAsOneArgumentNeverThroughAShell) {
    FakeOpener opener;
    testsupport::LogCapture log;
    DesktopBridge bridge;
    bridge.OpenBrowser("file:///etc/passwd"); // refused: never reaches the opener
    // The semicolon, ${IFS}, $(id) and the backquotes all mean something to a shell. If one read
    // this address, it would be cut or expanded, and touch would make the file "pwned".
    const std::string tricky = "https://example.org/?q=1;touch${IFS}" + opener.dir.File("pwned") + "&r=$(id)`id`";
    bridge.OpenBrowser(tricky);
    // Waits up to 2000 x 5 ms = 10 seconds and stops at the first output.
    for (int i = 0; i < 2000 && opener.Opened().empty(); ++i) SDL_Delay(5); // the opener runs detached
    // Equality on the whole file shows one argument, unchanged, and nothing from the refused
    // address.
    EXPECT_EQ(opener.Opened(), tricky + "\n");
    EXPECT_FALSE(std::filesystem::exists(opener.dir.File("pwned")));
    ASSERT_EQ(log.CountLevel('E'), 1);
    EXPECT_TRUE(log.ContainsPrefix("[E] OpenBrowser: refusing to open \"file:///etc/passwd\""));
}

TEST(DesktopBridgeInUse, ServesWhileItLivesThenPutsThePreviousBack) {
    RecordingBridge outer, inner;
    NativeBridge::SetCurrent(&outer);
    {
        BridgeInUse use(inner);
        EXPECT_EQ(&NativeBridge::Current(), &inner);
    }
    EXPECT_EQ(&NativeBridge::Current(), &outer);
    // Both recording bridges are locals, so the current one is cleared before they go; with null
    // set, a DesktopBridge serves.
    NativeBridge::SetCurrent(nullptr);
    EXPECT_NE(dynamic_cast<DesktopBridge*>(&NativeBridge::Current()), nullptr);
}

} // namespace
