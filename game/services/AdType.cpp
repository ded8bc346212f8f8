/*
 * Turns an ad type into its enumerator's name, used in log lines.
 */
#include "game/services/AdType.h"

const char* AdTypeName(AdType type) {
    switch (type) {
    case AdType::FullScreen: return "FullScreen";
    case AdType::RewardDraw: return "RewardDraw";
    case AdType::RewardSkill: return "RewardSkill";
    case AdType::RewardRevive: return "RewardRevive";
    case AdType::RewardTreble: return "RewardTreble";
    }
    // Reached by a cast number such as 7.
    return "Unknown";
}
