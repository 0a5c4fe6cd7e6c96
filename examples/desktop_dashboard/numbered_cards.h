// numbered_cards: the cards r-1 to r-N that the desktop dashboard's tests and benchmarks start
// their windows and models with. Test code only; the program makes its own from its command line
// (card_setup in app_options.h), a button on every card unless --icon names it.
#ifndef DESKTOP_DASHBOARD_NUMBERED_CARDS_H_
#define DESKTOP_DASHBOARD_NUMBERED_CARDS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "dashboard/card_view_state.h"
#include "session/refresh_session.h"

namespace desktop_dashboard {

enum class CardControls {
  Buttons,          // every card a button
  ButtonsAndIcons,  // r-1 a button, r-2 an icon, r-3 a button, ...
};

inline std::vector<session::CardSetup> numbered_cards(
    int count, CardControls controls = CardControls::Buttons) {
  std::vector<session::CardSetup> setup;
  setup.reserve(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) {
    const bool icon = controls == CardControls::ButtonsAndIcons && i % 2 == 0;
    setup.push_back({"r-" + std::to_string(i),
                     icon ? dashboard::RefreshControl::Icon : dashboard::RefreshControl::Button});
  }
  return setup;
}

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_NUMBERED_CARDS_H_
