#pragma once
// The app's native side, as one interface with the calls the game makes: vibration, opening
// a web page, sharing a text. Calls are fire and forget. The desktop build uses
// DesktopBridge; tests use RecordingBridge.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class NativeBridge {
public:
    virtual ~NativeBridge() = default;

    // Asks the native side for its bridge instance; false when there is none.
    virtual bool GetInstance(const std::string& argument) = 0;
    // Pattern of alternating pause/vibrate durations in ms; repeat -1 plays it once.
    virtual void Vibrate(const std::vector<std::int64_t>& pattern, int repeat) = 0;
    virtual void OpenBrowser(const std::string& address) = 0;
    virtual void SysShare(const std::string& text) = 0;

    // The bridge in use (a DesktopBridge unless replaced).
    static NativeBridge& Current();
    // Replaces the bridge in use; nullptr restores the desktop bridge. Not owned.
    static void SetCurrent(NativeBridge* bridge);
};

// Desktop: vibration goes to a rumble hook when one is set (a gamepad), web pages open
// with xdg-open started directly (no shell), and shared text goes to a clipboard hook.
class DesktopBridge final : public NativeBridge {
public:
    bool GetInstance(const std::string& argument) override { return true; }
    void Vibrate(const std::vector<std::int64_t>& pattern, int repeat) override;
    void OpenBrowser(const std::string& address) override;
    void SysShare(const std::string& text) override;

    // Only http and https addresses are opened; anything else is refused with an error.
    static bool IsOpenableAddress(const std::string& address);
};

// Records every call as one line of text, for tests.
class RecordingBridge final : public NativeBridge {
public:
    bool GetInstance(const std::string& argument) override;
    void Vibrate(const std::vector<std::int64_t>& pattern, int repeat) override;
    void OpenBrowser(const std::string& address) override;
    void SysShare(const std::string& text) override;

    std::vector<std::string> calls;
};

} // namespace engine
