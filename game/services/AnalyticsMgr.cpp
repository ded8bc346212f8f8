/*
 * Passes mission and custom events to the shared event log, which Init starts with the data
 * folder, application id and channel.
 */
#include "game/services/AnalyticsMgr.h"

#include "engine/analytics/EventLog.h"
#include "engine/base/DataFolder.h"
#include "engine/base/Log.h"
#include "game/services/BuildSettings.h"

// Both strings are built from compile-time constants, so they do not depend on the initialisation
// order of other files.
const std::string AnalyticsMgr::AnalyticsAppId = BuildSettings::AnalyticsAppId;
const std::string AnalyticsMgr::AnalyticsChannel = BuildSettings::AnalyticsChannel;

void AnalyticsMgr::Init() {
    engine::EventLog& log = engine::EventLog::Shared();
    log.Start(engine::CurrentDataFolder(), AnalyticsAppId, AnalyticsChannel);
    engine::Log::Info("AnalyticsMgr Init: run " + log.RunId() + ", anonymous device " + log.DeviceId());
}

void AnalyticsMgr::OnMissionBegin(int missionId) {
    // The level number is sent as text, level 12 as "12", with no value attached.
    engine::EventLog::Shared().Record("begin", std::to_string(missionId), std::nullopt);
}

void AnalyticsMgr::OnMissionCompleted(int missionId) {
    engine::EventLog::Shared().Record("completed", std::to_string(missionId), std::nullopt);
}

void AnalyticsMgr::OnMissionFailed(int missionId) {
    // Passes a value that is present but empty, unlike the two calls above.
    engine::EventLog::Shared().Record("failed", std::to_string(missionId), std::string());
}

void AnalyticsMgr::OnEvent(const std::string& eventId, const std::string& value) {
    engine::EventLog::Shared().Record("custom", eventId, value);
}
