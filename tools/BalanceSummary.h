#pragma once
// What the balance tool makes of the races it played on a scene: the rates, the median race
// time and a verdict against the targets for the scene's place on the level ladder. Free of
// the game's objects, so its arithmetic is tested on made-up races.
#include <string>
#include <vector>

// One race as the balance tool saw it.
struct RaceOutcome {
    int levelId = 0;
    int racers = 0;          // player included
    bool decided = false;    // the race ended (results up, robots done or out of patience) in time
    bool pilotWon = false;   // the pilot reached the finish: the level is passed
    bool pilotFirst = false; // ... in first place
    int robots = 0;
    int robotsFinished = 0;
    int robotsFell = 0;      // the rest of the robots were neither: still on the course
    int shortcutsTaken = 0;  // by the robots
    int portalsUsed = 0;
    int propsPicked = 0;
    double raceSeconds = 0;  // the first finisher's time, else how long the race ran
};

// The bands a scene is judged by, from its place on the ladder (1 = the first scene met).
struct SceneTargets {
    double timeLow = 0, timeHigh = 0; // median race time, seconds
    double winLow = 0, winHigh = 0;   // pilot win rate, 0..1
    static constexpr double kRobotsDoneShare = 0.95; // robots that finish or fall
};

// The first three places keep the easiest bands; from there they move linearly to the last:
// median time 20-45 s to 60-110 s, win rate 70-100 % to 20-50 %.
SceneTargets TargetsFor(int ladderPosition, int ladderLength);

double Median(std::vector<double> values);

struct SceneRow {
    std::string scene;
    int ladder = 0;          // place on the ladder
    int firstLevel = 0;      // the first level that plays the scene
    int racersLow = 0, racersHigh = 0;
    int races = 0;
    double winRate = 0, firstRate = 0;
    double finishedShare = 0, fellShare = 0, stuckShare = 0; // of all robots in the races
    int undecided = 0;
    bool hasShortcut = false;
    int shortcutRaces = 0, portalRaces = 0, propRaces = 0; // races where a robot took one
    double medianSeconds = 0; // over the decided races
    SceneTargets targets;
    std::vector<std::string> failures; // the targets missed; empty: PASS
    bool Pass() const { return failures.empty(); }
};

SceneRow Summarise(const std::string& scene, int ladder, int ladderLength, int firstLevel, bool hasShortcut,
                   const std::vector<RaceOutcome>& races);

// The markdown table: the header (with its separator line) and one row per scene.
std::string MarkdownHeader();
std::string MarkdownRow(const SceneRow& row);
