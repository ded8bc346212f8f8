#pragma once
// The saves of one moment of play, such as a level's end: the progress written and the
// analytics rows recorded while a SaveMoment lives reach the disk in one commit per store
// when it ends, before the code that made them returns.
#include "engine/analytics/EventLog.h"
#include "engine/prefs/PrefsStore.h"

class SaveMoment {
public:
    SaveMoment() : _progress(engine::PrefsStore::Shared()), _events(engine::EventLog::Shared()) {}
    SaveMoment(const SaveMoment&) = delete;
    SaveMoment& operator=(const SaveMoment&) = delete;

private:
    engine::PrefsStore::Batch _progress;
    engine::EventLog::Batch _events;
};
