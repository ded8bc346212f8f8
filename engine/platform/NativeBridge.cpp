#include "engine/platform/NativeBridge.h"

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/Text.h"

namespace engine {
namespace {
NativeBridge* gCurrent = nullptr;
}

NativeBridge& NativeBridge::Current() {
    static DesktopBridge desktop;
    return gCurrent ? *gCurrent : desktop;
}

void NativeBridge::SetCurrent(NativeBridge* bridge) { gCurrent = bridge; }

BridgeInUse::BridgeInUse(NativeBridge& bridge) : _previous(gCurrent) { gCurrent = &bridge; }
BridgeInUse::~BridgeInUse() { gCurrent = _previous; }

namespace {

// Rumbles every gamepad that is open in this process (whoever opened it) and can; how many
// did. The pads are found by device, so the bridge needs nothing from the input layer.
int RumbleOpenGamepads(std::uint32_t ms) {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return 0;
    int rumbled = 0;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
        if (pad && SDL_GameControllerRumble(pad, 0xFFFF, 0xFFFF, ms) == 0) ++rumbled;
    }
    return rumbled;
}

} // namespace

std::uint32_t DesktopBridge::VibrationMs(const std::vector<std::int64_t>& pattern) {
    std::int64_t total = 0;
    for (std::size_t i = 1; i < pattern.size(); i += 2) total += std::clamp<std::int64_t>(pattern[i], 0, 10'000);
    return std::uint32_t(std::min<std::int64_t>(total, 10'000));
}

void DesktopBridge::Vibrate(const std::vector<std::int64_t>& pattern, int) {
    const std::uint32_t ms = VibrationMs(pattern);
    if (ms == 0 || RumbleOpenGamepads(ms) > 0 || _toldNoGamepad) return;
    _toldNoGamepad = true;
    Log::Info("Vibrate: no gamepad to vibrate (said once)");
}

bool DesktopBridge::IsOpenableAddress(const std::string& address) {
    const bool scheme = address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0;
    if (!scheme) return false;
    for (unsigned char c : address)
        if (c < 0x21 || c == 0x7f) return false; // no spaces or control characters
    return true;
}

void DesktopBridge::OpenBrowser(const std::string& address) {
    if (!IsOpenableAddress(address)) {
        Log::Error("OpenBrowser: refusing to open \"" + address + "\" (only http and https addresses)");
        return;
    }
    // Fork twice so the browser is not our child and needs no reaping; the address is one
    // argument of the program, never parsed by a shell.
    const pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            execlp("xdg-open", "xdg-open", address.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        _exit(0);
    }
    if (child > 0) waitpid(child, nullptr, 0);
    else Log::Error("OpenBrowser: cannot start xdg-open");
}

void DesktopBridge::SysShare(const std::string& text) {
    // The clipboard belongs to the video subsystem: a headless run has none.
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_SetClipboardText(text.c_str()) != 0) {
        if (!_toldNoClipboard)
            Log::Info(std::string("SysShare: no clipboard to copy to (") +
                      (SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetError() : "no window") + "); shared text is dropped (said once)");
        _toldNoClipboard = true;
        return;
    }
    Log::Info("SysShare: the text is on the clipboard");
    if (_notice) _notice(kCopiedNotice);
}

bool RecordingBridge::GetInstance(const std::string& argument) {
    calls.push_back("getInstance(" + argument + ")");
    return true;
}

void RecordingBridge::Vibrate(const std::vector<std::int64_t>& pattern, int repeat) {
    std::string list;
    for (std::size_t i = 0; i < pattern.size(); ++i) list += (i ? "," : "") + std::to_string(pattern[i]);
    calls.push_back(Cat("Vibrate({", list, "},", repeat, ")"));
}

void RecordingBridge::OpenBrowser(const std::string& address) { calls.push_back("OpenBrowser(" + address + ")"); }

void RecordingBridge::SysShare(const std::string& text) { calls.push_back("SysShare(" + text + ")"); }

} // namespace engine
