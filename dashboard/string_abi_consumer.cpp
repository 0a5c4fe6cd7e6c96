// A program that uses the dashboard library the way an application does, for the
// dashboard.string_abi_mismatch_fails_to_link test: built with the library's std::string layout it
// links; built with the other (-D_GLIBCXX_USE_CXX11_ABI=0 against a library built with 1) it must
// not, because it would read the library's strings as the wrong type.
#include <string_view>

#include "dashboard/card_view_state.h"
#include "dashboard/dashboard_view_state.h"

int main() {
  dashboard::DashboardViewState view;
  view.set_card_refresh_control("recipient", dashboard::RefreshControl::Button);
  view.set_card_refreshing("recipient", true);
  const dashboard::CardViewState* card = dashboard::find_card(view.cards, "recipient");
  const bool refreshing = card != nullptr && card->is_refresh_disabled();
  return refreshing && to_string(card->refresh_state) == std::string_view("Refreshing") ? 0 : 1;
}
