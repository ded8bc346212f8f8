#pragma once
// Values fixed at build time: the identifiers the service adapters report with.
namespace BuildSettings {

// The class of the app's native side that the bridge talks to.
inline constexpr const char* NativeBridgeClass = "com.paverun.game.NativeBridge";
// The analytics application identifier (32 upper-case hex digits) and channel.
inline constexpr const char* AnalyticsAppId = "5A7E0C3B9D1F4A2E8B6C0D9F3E1A7B45";
inline constexpr const char* AnalyticsChannel = "local";

// Ad unit ids, in our network's form: "ad-pub-", the publisher's 16-digit account number,
// a slash and a 10-digit unit number. All ten production units share the account.
inline constexpr const char* AndroidInterstitialUnitId = "ad-pub-4817305926418053/6203948175";
inline constexpr const char* AndroidRewardedDrawUnitId = "ad-pub-4817305926418053/1590374826";
inline constexpr const char* AndroidRewardedSkillUnitId = "ad-pub-4817305926418053/8342610597";
inline constexpr const char* AndroidRewardedReviveUnitId = "ad-pub-4817305926418053/3076185249";
inline constexpr const char* AndroidRewardedTrebleUnitId = "ad-pub-4817305926418053/9425017368";
inline constexpr const char* IosInterstitialUnitId = "ad-pub-4817305926418053/2768419053";
inline constexpr const char* IosRewardedDrawUnitId = "ad-pub-4817305926418053/5139760284";
inline constexpr const char* IosRewardedSkillUnitId = "ad-pub-4817305926418053/7051283946";
inline constexpr const char* IosRewardedReviveUnitId = "ad-pub-4817305926418053/4692037185";
inline constexpr const char* IosRewardedTrebleUnitId = "ad-pub-4817305926418053/6910854732";

// The network's published test units (development builds only): one for interstitials and
// one shared by every rewarded slot, per platform.
inline constexpr const char* AndroidTestInterstitialUnitId = "ad-pub-0000000000000000/1000000001";
inline constexpr const char* AndroidTestRewardedUnitId = "ad-pub-0000000000000000/1000000002";
inline constexpr const char* IosTestInterstitialUnitId = "ad-pub-0000000000000000/2000000001";
inline constexpr const char* IosTestRewardedUnitId = "ad-pub-0000000000000000/2000000002";

// Developer devices registered as test devices (development builds only): three Android
// phones, and one device on any other platform.
inline constexpr const char* AndroidTestDeviceIds[3] = {
    "3F9A61C07B2E4D58A1C6E09B7D3F2A84",
    "B05E7C2D9A4F6183E7D20C5B9F8A1E36",
    "6C2D8E1F4A9B07D35E8C1A6F2B9D4E70",
};
inline constexpr const char* OtherTestDeviceId = "9d4e1a7c3f0b6285e1d7c4a90b3f6e28";

} // namespace BuildSettings
