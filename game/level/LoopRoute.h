#pragma once
// A route that closes on itself: after the last waypoint it runs back to the first.
#include "game/level/BaseRoute.h"

class LoopRoute : public BaseRoute {
public:
    void CachePositionsAndDistances() override;
};
