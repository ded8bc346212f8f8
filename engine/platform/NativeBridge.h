#pragma once
// The app's native side, as one interface with the calls the game makes: vibration, opening
// a web page, sharing a text. Calls are fire and forget. The desktop build uses
// DesktopBridge; tests use RecordingBridge.
#include <cstdint>
#include <functional>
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

// Desktop: vibration rumbles every open gamepad that can, web pages open with xdg-open
// started directly (no shell), and shared text goes to the clipboard, after which the player
// is told so through the notice. What cannot be done (no gamepad that rumbles, no clipboard
// without the window's video) is logged once per bridge: a window run makes its own.
class DesktopBridge final : public NativeBridge {
public:
    // Shows the player a short message; the window run puts it on screen as a toast.
    using Notice = std::function<void(const std::string&)>;
    // What the player is told after a share.
    static constexpr const char* kCopiedNotice = "已复制 Copied to clipboard";

    explicit DesktopBridge(Notice notice = {}) : _notice(std::move(notice)) {}

    bool GetInstance(const std::string& argument) override { return true; }
    void Vibrate(const std::vector<std::int64_t>& pattern, int repeat) override;
    void OpenBrowser(const std::string& address) override;
    void SysShare(const std::string& text) override;

    // Only http and https addresses are opened; anything else is refused with an error.
    static bool IsOpenableAddress(const std::string& address);
    // How long a pattern vibrates in all (its odd entries): a gamepad rumbles that long at
    // once, as it has no timer to play the pauses.
    static std::uint32_t VibrationMs(const std::vector<std::int64_t>& pattern);

private:
    Notice _notice;
    bool _toldNoGamepad = false;
    bool _toldNoClipboard = false;
};

// Puts a bridge in use while it lives, then the one before it back.
class BridgeInUse {
public:
    explicit BridgeInUse(NativeBridge& bridge);
    ~BridgeInUse();
    BridgeInUse(const BridgeInUse&) = delete;
    BridgeInUse& operator=(const BridgeInUse&) = delete;

private:
    NativeBridge* _previous;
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
