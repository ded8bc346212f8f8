#pragma once
// Reports each race as a mission (begun, completed, failed) keyed by the level number, and a
// few custom events with one "Value" parameter, to the analytics record.
#include <string>

class AnalyticsMgr {
public:
    // Starts the record under the anonymous device account; once per process, at boot.
    static void Init();
    static void OnMissionBegin(int missionId);
    static void OnMissionCompleted(int missionId);
    static void OnMissionFailed(int missionId);
    static void OnEvent(const std::string& eventId, const std::string& value);

private:
    static const std::string AnalyticsAppId;
    static const std::string AnalyticsChannel;
};
