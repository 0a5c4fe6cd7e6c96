// A call called off by its deadline: r-1's backend call never answers on its own, and when its
// request's deadline passes the session ends it as a failure and the runner asks the call to stop,
// which it does. r-2, refreshed meanwhile on another worker, answers and lands. The session lives
// on the calling thread, which drains the answers the runner posts to it and ends requests when
// their deadlines come.
#ifndef DASHBOARD_APP_CALLED_OFF_CALL_H_
#define DASHBOARD_APP_CALLED_OFF_CALL_H_

#include <string>
#include <vector>

namespace dashboard_app {

struct CalledOffResult {
  bool call_saw_the_stop = false;         // r-1's call was asked to stop, and returned
  bool called_off_answer_dropped = true;  // no answer of r-1's reached the session
  std::vector<std::string> cards;  // each card's end, as "r-1: Error: no answer within 50 ms"
};

CalledOffResult run_called_off_call();

}  // namespace dashboard_app

#endif  // DASHBOARD_APP_CALLED_OFF_CALL_H_
