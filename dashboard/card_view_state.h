// The view state of one recipient's card on the dashboard: whether it carries a refresh control,
// and whether it is refreshing, which disables that control. Disabling is per card: while one card
// refreshes, every other card's control stays usable.
//
// A CardViewState is a small plain value that lives inline in its entry of the dashboard's card
// map. Its queries are const, cannot fail and may run on any thread that may read the card.
#ifndef DASHBOARD_CARD_VIEW_STATE_H_
#define DASHBOARD_CARD_VIEW_STATE_H_

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "dashboard/abi_namespace.h"

namespace dashboard {
inline namespace DASHBOARD_REFRESH_ABI_NAMESPACE {

// Where a card's refresh stands. set_card_refreshing moves it to Refreshing (true) or Idle (false);
// set_card_refresh_failed moves it to Error.
enum class RefreshState : std::uint8_t {
  Idle,
  Refreshing,
  Error,
};
static_assert(sizeof(RefreshState) == 1 && static_cast<int>(RefreshState::Idle) == 0 &&
                  static_cast<int>(RefreshState::Refreshing) == 1 &&
                  static_cast<int>(RefreshState::Error) == 2,
              "a card's refresh state is one byte: 0 Idle, 1 Refreshing, 2 Error");

// The state's name: exactly "Idle", "Refreshing" or "Error".
std::string_view to_string(RefreshState state);

// Writes the state's name; this is also how test failures show a state.
std::ostream& operator<<(std::ostream& os, RefreshState state);

// Which refresh control a card carries. Button and Icon both show a control and are treated alike;
// None, the default, shows none.
enum class RefreshControl : std::uint8_t {
  Button = 0,
  Icon = 1,
  None = 2,
};
static_assert(sizeof(RefreshControl) == 1, "a card's refresh control is one byte: 0, 1 or 2");

struct CardViewState {
  // True exactly when the card is Refreshing; its control must then be disabled. Ignores
  // refresh_control.
  bool is_refresh_disabled() const { return refresh_state == RefreshState::Refreshing; }

  // True exactly when the card carries a control (Button or Icon). Ignores refresh_state.
  bool should_show_refresh_control() const { return refresh_control != RefreshControl::None; }

  friend bool operator==(const CardViewState&, const CardViewState&) = default;

  RefreshControl refresh_control = RefreshControl::None;
  RefreshState refresh_state = RefreshState::Idle;
  // The message of the card's last failed refresh, stored by set_card_refresh_failed; made absent
  // whenever the card starts refreshing.
  std::optional<std::string> error_message;
  // Carried with the card for the application; nothing in this program reads or changes them.
  std::uint8_t extra_value = 0;
  bool extra_flag = false;
  std::optional<std::string> extra_text;
};

}  // namespace DASHBOARD_REFRESH_ABI_NAMESPACE
}  // namespace dashboard

#endif  // DASHBOARD_CARD_VIEW_STATE_H_
