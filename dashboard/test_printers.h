// How GoogleTest prints this component's types in a failure message, for every test that compares
// them: without a printer it shows their raw bytes. Test-only; each type has its one printer here.
#ifndef DASHBOARD_TEST_PRINTERS_H_
#define DASHBOARD_TEST_PRINTERS_H_

#include <gtest/gtest.h>

#include <ostream>

#include "dashboard/card_view_state.h"

namespace dashboard {

// {control N, state, error "message" or nullopt}.
inline void PrintTo(const CardViewState& card, std::ostream* os) {
  *os << "{control " << static_cast<int>(card.refresh_control) << ", " << card.refresh_state
      << ", error " << testing::PrintToString(card.error_message) << "}";
}

}  // namespace dashboard

#endif  // DASHBOARD_TEST_PRINTERS_H_
