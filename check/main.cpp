// The dashboard refresh check: runs the registered scenarios under the GoogleTest harness, which
// reads its own command-line options, prints a line per scenario and a summary, and exits with 0
// only when every scenario passed. See run_check for the cases that fail the run before or after
// the harness has had its say.
#include "check/check_main.h"
#include "scenarios/registered_scenarios.h"

int main(int argc, char** argv) {
  return check::run_check(argc, argv, scenarios::registered_scenarios(), DASHBOARD_REFRESH_VERSION);
}
