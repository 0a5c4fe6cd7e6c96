// The example application: two cards, one refreshed alone while the other stays usable, a refresh
// that fails, a refresh-all, and a lookup of a card that does not exist; then two answers that
// cross on a thread pool, through a refresh session; then a call called off by its deadline; then a
// refresh-all that names the one recipient it failed for. Prints
// what happened and exits with 1 if anything differs from what the dashboard promises.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "called_off_call.h"
#include "card_refresher.h"
#include "crossing_answers.h"
#include "dashboard/card_view_state.h"
#include "dashboard/dashboard_view_state.h"
#include "in_memory_backend.h"
#include "named_failures.h"
#include "refresh/dispatch.h"
#include "refresh/refresh.h"

namespace {

using dashboard::DashboardViewState;
using dashboard::find_card;
using dashboard::RefreshControl;

bool all_good = true;

void expect(bool holds, std::string_view what) {
  std::cout << (holds ? "ok    " : "WRONG ") << what << '\n';
  all_good = all_good && holds;
}

}  // namespace

int main() {
  const dashboard_app::InMemoryRefreshBackend backend({"r-2"});
  DashboardViewState view;
  view.set_card_refresh_control("r-1", RefreshControl::Button);
  view.set_card_refresh_control("r-2", RefreshControl::Icon);

  const refresh::RefreshOutcome first =
      dashboard_app::refresh_card(view, backend, "r-1", [](const DashboardViewState& during) {
        expect(find_card(during.cards, "r-1")->is_refresh_disabled(),
               "r-1's control is disabled while r-1 refreshes");
        expect(!find_card(during.cards, "r-2")->is_refresh_disabled(),
               "r-2's control stays usable meanwhile");
      });
  expect(first.succeeded && first.recipient_id == "r-1", "refreshing r-1 worked");
  expect(!find_card(view.cards, "r-1")->is_refresh_disabled(), "r-1's control is usable again");

  const refresh::RefreshOutcome second =
      refresh::dispatch_refresh_command(backend, refresh::Recipient{"r-2"});
  expect(!second.succeeded && second.error == "cannot reach r-2",
         "refreshing r-2 failed with the backend's message");

  const refresh::RefreshOutcome all = refresh::dispatch_refresh_command(backend, refresh::All{});
  expect(all.succeeded && !all.recipient_id, "refresh-all worked");

  expect(backend.refresh_count() == 3, "each request was one backend call");
  expect(find_card(view.cards, "r-3") == nullptr, "r-3 has no card");
  expect(find_card(view.cards, "r-1")->should_show_refresh_control(), "r-1 shows its control");

  const dashboard_app::CrossingResult crossing = dashboard_app::run_crossing_answers();
  expect(crossing.answered_in_crossed_order,
         "the refresh-all, asked after r-1's own refresh, answered first");
  expect(crossing.late_answer_applied, "r-1's own, older answer (a failure) came after it");
  for (const dashboard_app::CardEnd& card : crossing.cards) {
    std::cout << "      " << card.recipient_id << " ends " << card.shown << '\n';
    expect(card.shown == "Idle, refreshed",
           card.recipient_id + " shows the newer request's success");
  }

  const dashboard_app::CalledOffResult called_off = dashboard_app::run_called_off_call();
  for (const std::string& card : called_off.cards) std::cout << "      " << card << '\n';
  expect(called_off.cards ==
             std::vector<std::string>{"r-1: Error: no answer within 50 ms", "r-2: Idle"},
         "r-1 failed at its deadline while r-2 was refreshed");
  expect(called_off.call_saw_the_stop, "r-1's call was called off when its deadline passed");
  expect(called_off.called_off_answer_dropped, "the called-off call's answer reached no card");

  const dashboard_app::NamedFailuresResult named = dashboard_app::run_named_failures();
  for (const std::string& card : named.cards) std::cout << "      " << card << '\n';
  expect(named.cards ==
             std::vector<std::string>{"r-1: Idle", "r-2: Error: cannot reach r-2", "r-3: Idle"},
         "a refresh-all that named r-2 failed r-2 alone, with its own message");
  expect(named.message == "cannot reach r-2", "the refresh-all's whole message is kept");

  std::cout << (all_good ? "dashboard_app: all good\n" : "dashboard_app: something is wrong\n");
  return all_good ? 0 : 1;
}
