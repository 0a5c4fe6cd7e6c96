// Two refresh answers that cross, on the library's runner with two workers: r-1 is refreshed on its
// own, then every card, and the refresh-all answers first while r-1's own, older request answers (a
// failure) only after it. The backend calls run on the runner's workers; their answers come back to
// the calling thread, which owns the RefreshSession and applies each by its ticket. The newer
// request wins, so every card ends Idle.
#ifndef DASHBOARD_APP_CROSSING_ANSWERS_H_
#define DASHBOARD_APP_CROSSING_ANSWERS_H_

#include <string>
#include <vector>

namespace dashboard_app {

struct CardEnd {
  std::string recipient_id;
  std::string shown;  // what the card ends with, as a line: "Idle, refreshed" or "Error: ..."
};

struct CrossingResult {
  bool answered_in_crossed_order = false;  // the refresh-all's answer arrived first
  bool late_answer_applied = false;        // the older request's answer still ended that request
  std::vector<CardEnd> cards;
};

// Runs the two requests on a runner of two workers and returns what each card ends with.
CrossingResult run_crossing_answers();

}  // namespace dashboard_app

#endif  // DASHBOARD_APP_CROSSING_ANSWERS_H_
