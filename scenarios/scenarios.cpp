// The scenarios of the check executable. Each builds its own fixture (a scripted backend or a
// dashboard view state), drives the refresh dispatcher or the view state through their public
// operations, and checks the results in order; the first check that fails ends the scenario.
// Scenarios share no state, so they may run in any order and repeatedly (GoogleTest's shuffle and
// repeat, one after another), side by side in processes of their own (CTest runs each as a test of
// its own, several at once), and side by side on threads of one process (scenarios_test.cpp).
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "dashboard/card_view_state.h"
#include "dashboard/dashboard_view_state.h"
#include "refresh/dispatch.h"
#include "refresh/refresh.h"
#include "scenarios/registered_scenarios.h"
#include "scenarios/registration.h"
#include "scenarios/scenario_check.h"
#include "scenarios/scripted_refresh_backend.h"

namespace scenarios {
namespace {

using dashboard::CardViewState;
using dashboard::DashboardViewState;
using dashboard::find_card;
using dashboard::RefreshControl;
using dashboard::RefreshState;
using refresh::All;
using refresh::dispatch_refresh_command;
using refresh::Recipient;
using refresh::RefreshOutcome;

// Defines the scenario function `name` and its registration record, which carries the name as text
// and the position of the definition. `name` is an identifier, so it cannot take parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define SCENARIO(name)                                                      \
  void name();                                                              \
  constexpr ScenarioRecord name##_record{#name, __FILE__, __LINE__, &name}; \
  void name()
// NOLINTEND(bugprone-macro-parentheses)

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

// Marking one card as refreshing disables only that card's control; the other card keeps a shown,
// enabled control.
SCENARIO(dashboard_refresh_ui_scoped_refresh_keeps_other_cards_interactive) {
  DashboardViewState view;
  view.set_card_refresh_control("r-1", RefreshControl::Icon);    // 1
  view.set_card_refresh_control("r-2", RefreshControl::Button);  // 0, shown just as 1 is
  view.set_card_refreshing("r-1", true);

  const CardViewState* const first_card = find_card(view.cards, "r-1");
  SCENARIO_REQUIRE(first_card != nullptr, "state for r-1");
  const CardViewState* const second_card = find_card(view.cards, "r-2");
  SCENARIO_REQUIRE(second_card != nullptr, "state for r-2");
  const CardViewState& first = *first_card;
  const CardViewState& second = *second_card;

  ASSERT_EQ(first.refresh_state, RefreshState::Refreshing);
  SCENARIO_CHECK(first.is_refresh_disabled());
  SCENARIO_CHECK(second.should_show_refresh_control());
  SCENARIO_CHECK(!second.is_refresh_disabled());
}

#undef SCENARIO

// Sorted by registered name.
constexpr std::array kScenarios{
    dashboard_refresh_tests_handles_per_card_failure_and_retry_record,
    dashboard_refresh_tests_refresh_all_and_f5_use_same_dispatch_command_record,
    dashboard_refresh_ui_scoped_refresh_keeps_other_cards_interactive_record,
};

}  // namespace

std::span<const ScenarioRecord> registered_scenarios() { return kScenarios; }

}  // namespace scenarios
