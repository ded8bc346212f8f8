#pragma once
// Values fixed at build time: the identifiers the service adapters report with.
namespace BuildSettings {

// The class of the app's native side that the bridge talks to.
inline constexpr const char* NativeBridgeClass = "com.paverun.game.NativeBridge";
// The analytics application identifier (32 upper-case hex digits) and channel.
inline constexpr const char* AnalyticsAppId = "5A7E0C3B9D1F4A2E8B6C0D9F3E1A7B45";
inline constexpr const char* AnalyticsChannel = "local";

} // namespace BuildSettings
