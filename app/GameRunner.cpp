/*
 * Steps one session as fast as the loop turns; a stop flag raised mid-frame takes effect before
 * the next.
 */
#include "app/GameRunner.h"

RunResult RunHeadless(const SessionSettings& settings, const std::atomic<bool>* stop) {
    GameSession session(settings);
    while (true) {
        if (stop && stop->load()) session.Stop("the run was stopped by a signal");
        if (session.Over()) break;
        session.Frame(GameSession::kFixedStep);
    }
    return session.Finish();
}
