/*
 * Forwards vibration, browser and share requests to the native bridge, each through one helper
 * that gives null when no instance is available, so the request is dropped.
 */
#include "game/services/SdkInterface.h"

#include "engine/base/Log.h"
#include "engine/platform/NativeBridge.h"
#include "game/core/GameSaveData.h"

namespace {
engine::NativeBridge* Bridge() {
    engine::NativeBridge& bridge = engine::NativeBridge::Current();
    return bridge.GetInstance("Test") ? &bridge : nullptr;
}
} // namespace

void SdkInterface::Vibrate() {
    // The setting is read first, so with vibration off the bridge is not even asked.
    if (!GameSaveData::SettingSaver::IsVibrateOpen()) return;
    if (auto* bridge = Bridge()) bridge->Vibrate({0, 20}, -1);
}

void SdkInterface::OpenUrl(const std::string& appID) {
    engine::Log::Info("Android OpenUrl");
    if (auto* bridge = Bridge()) bridge->OpenBrowser(appID);
}

void SdkInterface::SysShare(const std::string& msg, const std::string&, const void*) {
    engine::Log::Info("Android SysShare");
    if (auto* bridge = Bridge()) bridge->SysShare(msg);
}
