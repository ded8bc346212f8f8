#pragma once
#include <string>

// One finisher of a race.
class Rank {
public:
    int rank = 0;      // finishing place, 1 for the winner
    std::string name;  // the racer's display name
    bool isPlayer = false;
};
