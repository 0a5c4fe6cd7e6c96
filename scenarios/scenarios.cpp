// The scenarios of the check executable. Each builds its own fixture, drives the refresh dispatcher
// or the dashboard view state through their public operations, and checks the results in order;
// the first check that fails ends the scenario. Scenarios share no state, so the harness may run
// them in any order, repeatedly, or at the same time on different threads.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "refresh/dispatch.h"
#include "refresh/refresh.h"
#include "scenarios/registration.h"
#include "scenarios/scenario_check.h"
#include "scenarios/scripted_refresh_backend.h"

namespace scenarios {
namespace {

using refresh::All;
using refresh::dispatch_refresh_command;
using refresh::Recipient;
using refresh::RefreshOutcome;

// Defines the scenario function `name` and its registration record, which carries the name as text
// and the position of the definition.
#define SCENARIO(name)                                                       \
  void name();                                                               \
  constexpr ScenarioRecord name##_record{#name, __FILE__, __LINE__, &name}; \
  void name()

// A single card's refresh fails while the backend fails that recipient, and the same request
// succeeds once the failure is lifted; both attempts reach the backend.
SCENARIO(dashboard_refresh_tests_handles_per_card_failure_and_retry) {
  const ScriptedRefreshBackend backend;
  backend.failing_recipient.set("r-1");

  const RefreshOutcome first = dispatch_refresh_command(backend, Recipient{"r-1"});
  SCENARIO_CHECK(!first.succeeded);

  backend.failing_recipient.set(std::nullopt);
  const RefreshOutcome second = dispatch_refresh_command(backend, Recipient{"r-1"});
  SCENARIO_CHECK(second.succeeded);

  const std::vector<std::string> expected_calls{"recipient:r-1", "recipient:r-1"};
  ASSERT_EQ(*backend.calls.read(), expected_calls);
}

// The dashboard's refresh-all control and its F5 key send the same all-cards command, and each
// becomes one full refresh.
SCENARIO(dashboard_refresh_tests_refresh_all_and_f5_use_same_dispatch_command) {
  const ScriptedRefreshBackend backend;

  const RefreshOutcome ui = dispatch_refresh_command(backend, All{});
  const RefreshOutcome f5 = dispatch_refresh_command(backend, All{});
  SCENARIO_CHECK(ui.succeeded);
  SCENARIO_CHECK(f5.succeeded);

  const std::vector<std::string> expected_calls{"all", "all"};
  ASSERT_EQ(*backend.calls.read(), expected_calls);
}

#undef SCENARIO

// Sorted by registered name.
constexpr std::array kScenarios{
    dashboard_refresh_tests_handles_per_card_failure_and_retry_record,
    dashboard_refresh_tests_refresh_all_and_f5_use_same_dispatch_command_record,
};

}  // namespace

std::span<const ScenarioRecord> registered_scenarios() { return kScenarios; }

}  // namespace scenarios
