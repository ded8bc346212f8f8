#pragma once
// The game clock: advanced once per frame by the world. Game time stops while the time
// scale is 0; unscaled time keeps running (screens count down on it).
#include <cstdint>

namespace engine {

class FrameClock {
public:
    void Advance(float realDelta) {
        unscaledDeltaTime = realDelta;
        deltaTime = realDelta * timeScale;
        time += deltaTime;
        unscaledTime += realDelta;
        ++frameCount;
    }

    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    double time = 0.0;
    double unscaledTime = 0.0;
    float timeScale = 1.0f;
    std::int64_t frameCount = 0;
};

} // namespace engine
