#pragma once
// The headless driver: runs a session at the fixed step, the boot scene and whatever the
// game loads after it, with the autopilot playing when asked, until the session's bound is
// reached, the race is decided or a stop signal comes. The binary and the tests share it.
#include <atomic>

#include "app/GameSession.h"

RunResult RunHeadless(const SessionSettings& settings, const std::atomic<bool>* stop = nullptr);
