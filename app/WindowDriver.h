#pragma once
// The window driver: opens the game's window and, once per displayed frame, hands the
// window's events to the session as the frame's input, advances the session, draws the
// world and shows it. A thin loop: everything of the game lives in the session.
#include <atomic>
#include <optional>
#include <string>

#include "app/GameSession.h"

struct WindowRunOptions {
    int width = 540; // window size in points, portrait by default
    int height = 960;
    bool fullscreen = false;
    std::string screenshotPath; // a PNG of the last frame drawn, written at the end; empty: none
};

// The run's result, its report with "render" added (frames drawn, median and 99th-percentile
// wall milliseconds between presented frames). Nothing, with `error` saying why, when no
// window can be opened (no display, no GL ES 3 context).
std::optional<RunResult> RunWindowed(const SessionSettings& settings, const WindowRunOptions& options,
                                     const std::atomic<bool>* stop, std::string& error);
