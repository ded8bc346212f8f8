#pragma once
// Plays the game through the same pointer input a finger gives: taps the start screen,
// then steers the player's racer with horizontal drags along the course to the finish,
// detouring to brick spawners while it carries too few bricks for the water ahead. Its
// judgement varies from level to level (seeded), so it wins some races and loses some.
#include <cstdint>

#include "engine/base/MathTypes.h"
#include "engine/base/Random.h"
#include "engine/scene/Handle.h"

namespace engine {
class World;
}
class Player;
class GameMgr;
class ReviveUI;
class BalanceUI;
namespace engine {
class Button;
}

class Autopilot {
public:
    explicit Autopilot(std::uint64_t seed);

    // Sets this frame's pointer; call after Input::BeginFrame and before World::Step.
    void Drive(engine::World& world);
    // Whether the pilot may press continue on the results screen (the run wants another level).
    void SetMayContinue(bool may) { _mayContinue = may; }

    // What the pilot did around the races, for the run report.
    struct Activity {
        int storeVisits = 0;
        int coinDraws = 0;
        int adDrawRequests = 0;
        int propAdRequests = 0;
        int reviveOffers = 0;
        int reviveAdRequests = 0;
        int revivesDeclined = 0;
        int revivesLeftToTimeOut = 0;
        int trebleAdRequests = 0;
        int adsClosedEarly = 0;
        int continues = 0;
    };
    const Activity& GetActivity() const { return _activity; }

    // The share of offers the pilot takes (fixed, so runs are comparable).
    static constexpr float kStoreVisitShare = 0.35f;
    static constexpr float kPropAdShare = 0.3f;
    static constexpr float kAdDrawShare = 0.5f;
    static constexpr float kReviveAdShare = 0.5f;
    static constexpr float kReviveDeclineShare = 0.25f; // the rest of the offers time out
    static constexpr float kTrebleShare = 0.5f;
    static constexpr float kCloseEarlyShare = 0.2f;

private:
    // Starts a press of the button (finished next frame); false when it is not reachable.
    bool Press(engine::World& world, engine::Button* button);
    // The screens around the race; true when they took this frame's pointer.
    bool DriveScreens(engine::World& world);
    void Steer(engine::World& world, Player& player);
    engine::Vec3 ChooseTarget(engine::World& world, Player& player);

    engine::Random _random;
    bool _tapDown = false;
    bool _held = false;
    engine::Vec2 _pointer{0.0f};
    int _bricksWanted = 12;
    bool _mayContinue = false;
    // Handles, not pointers: a new screen or controller may reuse a freed one's address.
    engine::Handle<GameMgr> _level; // the race controller the judgement was drawn for

    // Decisions drawn once per level or per offer.
    bool _visitStore = false, _storeVisited = false, _storeDrawn = false, _storeAdAsked = false;
    bool _storeBrickPage = false, _storeTabPressed = false;
    bool _askPropAd = false, _propAdAsked = false;
    engine::Handle<ReviveUI> _reviveOffer;
    int _reviveChoice = 0; // 0 take the ad, 1 decline, 2 let it time out
    bool _reviveAnswered = false;
    engine::Handle<BalanceUI> _results;
    bool _trebleAsked = false, _wantTreble = false, _continued = false;
    bool _adSeen = false, _closeThisAd = false;
    int _settle = 0; // frames to let a screen settle before the next press
    Activity _activity;
};
