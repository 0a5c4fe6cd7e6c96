// A refresh-all that says whom it failed for: the backend cannot reach r-2 of three recipients,
// and through the library's runner the session shows r-2 alone in Error, with its own message, and
// the other two refreshed. The session lives on the calling thread, which runs the answer the
// runner posts to it.
#ifndef DASHBOARD_APP_NAMED_FAILURES_H_
#define DASHBOARD_APP_NAMED_FAILURES_H_

#include <string>
#include <vector>

namespace dashboard_app {

struct NamedFailuresResult {
  std::vector<std::string> cards;  // each card's end, as "r-2: Error: cannot reach r-2"
  std::string message;             // the refresh-all's whole message
};

NamedFailuresResult run_named_failures();

}  // namespace dashboard_app

#endif  // DASHBOARD_APP_NAMED_FAILURES_H_
