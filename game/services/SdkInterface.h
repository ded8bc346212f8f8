#pragma once
// The game's gateway to the app's native side. Every call asks the bridge for its instance
// first and then makes one call on it; nothing comes back.
#include <string>

class SdkInterface {
public:
    // A short vibration ({0, 20} ms, played once), unless vibration is off in the settings.
    static void Vibrate();
    static void OpenUrl(const std::string& appID);
    // Shares the message; the link and the picture are not passed on.
    static void SysShare(const std::string& msg, const std::string& url = {}, const void* texture = nullptr);
};
