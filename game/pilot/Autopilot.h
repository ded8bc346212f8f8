#pragma once
// Plays the game through the same pointer input a finger gives: taps the start screen,
// then steers the player's racer with horizontal drags along the course to the finish,
// detouring to brick spawners while it carries too few bricks for the water ahead. What is
// ahead is read from the road distance to the finish (CourseProgress), so courses may turn,
// double back and fork. Its judgement varies from level to level (seeded), so it wins some
// races and loses some.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/base/MathTypes.h"
#include "engine/base/Random.h"
#include "engine/nav/NavPath.h"
#include "engine/scene/Event.h"
#include "engine/scene/Handle.h"
#include "game/pilot/CourseProgress.h"

namespace engine {
class World;
}
class Player;
class GameMgr;
class ReviveUI;
class BalanceUI;
class StartUI;
class StoreUI;
namespace engine {
class Button;
}

class Autopilot {
public:
    // The share of offers the pilot takes (fixed, so runs are comparable).
    static constexpr float kStoreVisitShare = 0.35f;
    static constexpr float kPropAdShare = 0.3f;
    static constexpr float kAdDrawShare = 0.5f;
    static constexpr float kReviveAdShare = 0.5f;
    static constexpr float kReviveDeclineShare = 0.25f; // the rest of the offers time out
    static constexpr float kTrebleShare = 0.5f;
    static constexpr float kCloseEarlyShare = 0.2f;
    // How far off the pilot reads a stretch of water, as a player judging it by eye: each level
    // a bias (a careful or a hasty day) within -1 to +0.5 times this, and each crossing its own
    // error within plus or minus this. Wide water read short leaves it in the water.
    static constexpr float kWaterMisjudgement = 0.2f;
    // Nor does a finger hold a line: over each crossing the pilot runs up to this far to one
    // side of the robots' line (a brick is 0.8 wide), so it lays bricks of its own beside
    // their bridge rather than walking it.
    static constexpr float kLineWander = 2.0f;
    // How long, each level, it fills up for a stretch of water before it sets out with what it
    // holds (seconds, drawn between these): a patient player waits for a spawner its rivals
    // emptied to refill, a hasty one goes.
    static constexpr float kLeastPatience = 2.0f;
    static constexpr float kMostPatience = 14.0f;
    struct Shares {
        float storeVisit = kStoreVisitShare;
        float propAd = kPropAdShare;
        float adDraw = kAdDrawShare;
        float reviveAd = kReviveAdShare;
        float reviveDecline = kReviveDeclineShare;
        float treble = kTrebleShare;
        float closeEarly = kCloseEarlyShare;
        float waterMisjudgement = kWaterMisjudgement;
        float lineWander = kLineWander;
        float leastPatience = kLeastPatience, mostPatience = kMostPatience;
    };

    explicit Autopilot(std::uint64_t seed);
    Autopilot(std::uint64_t seed, Shares shares);
    ~Autopilot();
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    // Sets this frame's pointer; call after Input::BeginFrame and before World::Step.
    void Drive(engine::World& world);
    // Whether the pilot may press continue on the results screen (the run wants another level).
    void SetMayContinue(bool may) { _mayContinue = may; }

    // What the pilot did around the races, for the run report. Presses count once they
    // clicked their button; a press that did not (a drag, a button gone) counts nowhere.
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

private:
    // The finger on the screen. Down from steering (`held`) it moves with each frame's drag;
    // down for a press (`tapping`) it comes up where it went down on the next frame.
    struct Finger {
        engine::Vec2 pointer{0.0f};
        bool held = false;
        bool tapping = false;
        int settleFrames = 0; // frames to let a screen settle before the next press
    };
    // The press under way: its button (waiting for the finger to be lifted, or pressed) and
    // what its click does. The button's listener shares `onClicked` and finds it empty once
    // the press is over, whatever outlives what.
    struct PendingPress {
        engine::Handle<engine::Button> button;
        bool waitsForLift = false;
        engine::ListenerId listener = 0;
        std::shared_ptr<std::function<void()>> onClicked;
    };
    // The judgement drawn when a level starts: some levels the pilot is patient and fills
    // up, others it hurries on with few bricks.
    struct LevelPlan {
        int bricksWanted = 12;
        float waterBias = 1;             // this level's reading of water lengths
        float patience = kMostPatience;  // seconds it fills up for one crossing
        bool visitStore = false;
        bool storeBrickPageFirst = false; // half the visits go to the brick styles' page first
        bool askPropAd = false;
    };
    // What the pilot has done of its plan on the screens around this level's race.
    struct LevelErrands {
        bool storeOpened = false;
        bool storeTabPressed = false; // one try: without the tab the pilot shops where it is
        bool storeDrawn = false;
        bool storeAdAsked = false;
        bool propAdAsked = false;
    };
    // How the pilot reads the next stretch of water, judged once per crossing.
    struct CrossingRead {
        const CourseProgress::Crossing* crossing = nullptr;
        float length = 0;        // as the pilot reads it
        float lineOffset = 0;    // sideways from the robots' line over it
        float secondsFilling = 0; // spent filling up for it
    };
    // The ad on screen, and whether the pilot closes it early.
    struct AdWatch {
        bool seen = false;
        bool closeEarly = false;
    };
    enum class ReviveAnswer { TakeAd, Decline, LetTimeOut };
    // The revive offer on screen and the answer drawn for it; pressed until it lands.
    struct ReviveOffer {
        engine::Handle<ReviveUI> screen;
        ReviveAnswer answer = ReviveAnswer::TakeAd;
        bool answered = false;
    };
    // The results screen on screen and what the pilot does there.
    struct ResultsVisit {
        engine::Handle<BalanceUI> screen;
        bool wantTreble = false;
        bool trebleAsked = false;
        bool continued = false;
    };

    // A new race controller: draws the level's plan and forgets the last level's progress.
    void StartLevel(GameMgr& level);
    // Presses the button as a finger would: a finger still down from steering is lifted
    // first (else the press would be a drag), then it goes down on the button and comes up
    // on the next frame. `onClicked` runs once the button has clicked. False when the button
    // is not reachable now.
    bool Press(engine::World& world, engine::Button* button, std::function<void()> onClicked = {});
    // Puts the finger down on the button; false when it is not reachable.
    bool PutFingerOn(engine::World& world, engine::Button* button);
    // Lifts the steering finger where it is.
    void LiftFinger();
    // Ends the press under way: its button no longer reports to the pilot.
    void EndPress();
    // The screens around the race; true when they took this frame's pointer.
    bool DriveScreens(engine::World& world);
    // One function per screen, each called while its screen is up.
    void DriveAd(engine::World& world);
    void DriveStore(engine::World& world, StoreUI& store);
    void DriveStart(engine::World& world, StartUI& start);
    void DriveRevive(engine::World& world, ReviveUI& revive);
    // False while the run does not yet want another level: the racers may still be running.
    bool DriveResults(engine::World& world, BalanceUI& results);
    void Steer(engine::World& world, Player& player);
    engine::Vec3 ChooseTarget(engine::World& world, Player& player);
    // Reads the water ahead anew when it is another crossing than the one last read.
    void ReadCrossing(const CourseProgress::Crossing* water);
    // The end sprint: the score platforms one after the other in their list order.
    engine::Vec3 SprintTarget(Player& player);
    // The nearest brick on a spawner on the way ahead; while the stack is short of what the
    // next water `fillingFor` takes (nullptr: it is not), on one before that water, a short
    // detour allowed. False when there is none within reach.
    bool FindBrickAhead(Player& player, float remaining, const CourseProgress::Crossing* fillingFor,
                        engine::Vec3& target) const;
    // A portal a little ahead whose exit is clearly nearer the finish than its door.
    bool FindPortalAhead(Player& player, float remaining, engine::Vec3& target) const;

    engine::Random _random;
    Shares _shares;
    bool _mayContinue = false;
    Finger _finger;
    PendingPress _press;
    // Handles, not pointers: a new screen or controller may reuse a freed one's address.
    engine::Handle<GameMgr> _level; // the race controller the plan was drawn for
    LevelPlan _plan;
    LevelErrands _errands;
    CourseProgress _progress; // measured once per level and mesh
    float _remaining = CourseProgress::kUnreachable; // the racer's road distance to the finish, last known
    std::size_t _sprintNext = 0; // the score platform the sprint heads for
    engine::NavPath _path; // this frame's way on, kept so its lists keep their room
    CrossingRead _crossing;
    AdWatch _ad;
    ReviveOffer _revive;
    ResultsVisit _results;
    Activity _activity;
};
