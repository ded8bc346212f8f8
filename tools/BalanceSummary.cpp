/*
 * Folds the races played on a scene into one row of rates, checks that row against the bands for
 * its ladder place and prints it as a markdown line. Summarise takes its bands from TargetsFor and
 * its time from Median, and records each missed target as a word in failures; MarkdownRow turns an
 * empty list into PASS.
 */
#include "tools/BalanceSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string Percent(double share) {
    char text[16];
    std::snprintf(text, sizeof text, "%.0f%%", share * 100);
    return text;
}

std::string Count(int n, int of) { return std::to_string(n) + "/" + std::to_string(of); }

} // namespace

SceneTargets TargetsFor(int ladderPosition, int ladderLength) {
    constexpr int kEasiest = 3;
    // t is 0 up to the third place and 1 at the last. On a ladder of 11, place 7 gives 4 / 8 =
    // 0.5: a time band of 40 to 77.5 s and a win band of 45 to 75 %. A ladder of three or fewer
    // stays at 0, which also avoids dividing by zero.
    const double t =
        ladderLength > kEasiest ? std::clamp(double(ladderPosition - kEasiest) / (ladderLength - kEasiest), 0.0, 1.0) : 0.0;
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    SceneTargets targets;
    targets.timeLow = lerp(20, 60);
    targets.timeHigh = lerp(45, 110);
    targets.winLow = lerp(0.70, 0.20);
    targets.winHigh = lerp(1.00, 0.50);
    return targets;
}

double Median(std::vector<double> values) {
    // No values give 0, which a row without decided races shows as its time.
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even count takes the mean of the middle two: 30, 40, 50 and 80 give 45.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

SceneRow Summarise(const std::string& scene, int ladder, int ladderLength, int firstLevel, bool hasShortcut,
                   const std::vector<RaceOutcome>& races) {
    SceneRow row;
    row.scene = scene;
    row.ladder = ladder;
    row.firstLevel = firstLevel;
    row.hasShortcut = hasShortcut;
    row.races = int(races.size());
    row.targets = TargetsFor(ladder, ladderLength);
    int wins = 0, firsts = 0, robots = 0, finished = 0, fell = 0;
    std::vector<double> times;
    for (const RaceOutcome& race : races) {
        // 0 stands for no race seen yet; without that case the minimum would stay at 0.
        row.racersLow = row.racersLow ? std::min(row.racersLow, race.racers) : race.racers;
        row.racersHigh = std::max(row.racersHigh, race.racers);
        if (!race.decided) {
            // An undecided race still counts in races and in the range of racers, but adds to no
            // rate, time or pick-up count.
            ++row.undecided;
            continue;
        }
        wins += race.pilotWon;
        firsts += race.pilotFirst;
        robots += race.robots;
        finished += race.robotsFinished;
        fell += race.robotsFell;
        row.shortcutRaces += race.shortcutsTaken > 0;
        row.portalRaces += race.portalsUsed > 0;
        row.propRaces += race.propsPicked > 0;
        times.push_back(race.raceSeconds);
    }
    const int decided = row.races - row.undecided;
    if (decided > 0) {
        row.winRate = double(wins) / decided;
        row.firstRate = double(firsts) / decided;
    }
    // Checked apart from decided, since decided races may hold no robots.
    if (robots > 0) {
        row.finishedShare = double(finished) / robots;
        row.fellShare = double(fell) / robots;
        // Rounding can push the difference just under 0, hence the max.
        row.stuckShare = std::max(0.0, 1 - row.finishedShare - row.fellShare);
    }
    row.medianSeconds = Median(times);

    const SceneTargets& t = row.targets;
    if (row.races == 0) row.failures.push_back("no race");
    if (row.undecided > 0) row.failures.push_back("undecided");
    // Falling counts as done: 90 % finished and 4 % fallen make 0.94, which misses 0.95. Decided
    // races without robots leave both shares at 0 and fail here too.
    if (decided > 0 && row.finishedShare + row.fellShare < SceneTargets::kRobotsDoneShare) row.failures.push_back("stuck");
    // Only decided races raise shortcutRaces, so a scene with a shortcut and no decided race fails
    // this as well.
    if (hasShortcut && row.shortcutRaces == 0) row.failures.push_back("shortcut");
    if (decided > 0 && (row.medianSeconds < t.timeLow || row.medianSeconds > t.timeHigh)) row.failures.push_back("time");
    // Rates are compared in whole percent, as the table shows them.
    const double winPercent = std::round(row.winRate * 100);
    // 16 wins in 23 races are 69.57 %, which rounds to 70 and meets a lower bound of 70.
    if (decided > 0 && (winPercent < std::round(t.winLow * 100) || winPercent > std::round(t.winHigh * 100)))
        row.failures.push_back("win");
    return row;
}

// MarkdownRow writes its cells in this order, so a new column goes into the heading, the separator
// line and the row alike.
std::string MarkdownHeader() {
    return "| scene | ladder | first level | racers | races | pilot wins | pilot 1st | robots finished | robots fell "
           "| robots stuck | undecided | shortcut races | portal races | prop races | median s | time band s "
           "| win band | verdict |\n"
           "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
}

std::string MarkdownRow(const SceneRow& r) {
    char median[16], timeBand[24], winBand[24];
    std::snprintf(median, sizeof median, "%.1f", r.medianSeconds);
    std::snprintf(timeBand, sizeof timeBand, "%.0f-%.0f", r.targets.timeLow, r.targets.timeHigh);
    std::snprintf(winBand, sizeof winBand, "%.0f-%.0f%%", r.targets.winLow * 100, r.targets.winHigh * 100);
    // Shortcut, portal and prop races were counted among decided races only, so they are shown out
    // of that number.
    const int decided = r.races - r.undecided;
    std::string verdict = "PASS";
    if (!r.Pass()) {
        verdict = "FAIL (";
        for (std::size_t i = 0; i < r.failures.size(); ++i) verdict += (i ? ", " : "") + r.failures[i];
        verdict += ")";
    }
    const std::string racers =
        r.racersLow == r.racersHigh ? std::to_string(r.racersLow) : std::to_string(r.racersLow) + "-" + std::to_string(r.racersHigh);
    std::string out = "| " + r.scene + " | " + std::to_string(r.ladder) + " | " + std::to_string(r.firstLevel) + " | " +
                      racers + " | " + std::to_string(r.races) + " | " + Percent(r.winRate) + " | " +
                      Percent(r.firstRate) + " | " + Percent(r.finishedShare) + " | " + Percent(r.fellShare) + " | " +
                      Percent(r.stuckShare) + " | " + std::to_string(r.undecided) + " | " +
                      (r.hasShortcut ? Count(r.shortcutRaces, decided) : std::string("none")) + " | " +
                      Count(r.portalRaces, decided) + " | " + Count(r.propRaces, decided) + " | " + median + " | " +
                      timeBand + " | " + winBand + " | " + verdict + " |\n";
    return out;
}
