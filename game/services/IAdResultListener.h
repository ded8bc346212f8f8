#pragma once

// What a screen hears about the ad it asked for, always on the main thread.
class IAdResultListener {
public:
    virtual ~IAdResultListener() = default;
    virtual void OnAdShow() = 0;
    virtual void OnAdCompleted() = 0;
    virtual void OnAdFailed() = 0;
    virtual void OnAdClosed() = 0;
};
