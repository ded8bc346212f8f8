#include "engine/platform/NativeBridge.h"

#include <sys/wait.h>
#include <unistd.h>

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

void DesktopBridge::Vibrate(const std::vector<std::int64_t>&, int) {
    // No vibration motor on a desktop; a gamepad rumble is wired in with the input layer.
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
    Log::Info("Shared text: " + text);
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
