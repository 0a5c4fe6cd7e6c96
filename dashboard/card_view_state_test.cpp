/*
 * Checks a card's defaults, its two yes-or-no queries and the text form of its refresh state, with
 * no dashboard around it. The tables pair inputs with expected answers, and a trace or the
 * compared text identifies the row that fails.
 */
#include "dashboard/card_view_state.h"

#include <gtest/gtest.h>

namespace dashboard {
namespace {

TEST(CardViewStateTest, DefaultCardShowsNoControlAndIsNotDisabled) {
  const CardViewState card;
  EXPECT_EQ(card.refresh_control, RefreshControl::None);
  EXPECT_EQ(card.refresh_state, RefreshState::Idle);
  EXPECT_EQ(card.error_message, std::nullopt);
  EXPECT_EQ(card.extra_value, 0);
  EXPECT_FALSE(card.extra_flag);
  EXPECT_EQ(card.extra_text, std::nullopt);
  EXPECT_FALSE(card.should_show_refresh_control());
  EXPECT_FALSE(card.is_refresh_disabled());
}

// The table holds all nine pairs of control and state, so a query that looked at the wrong field
// would miss in some row: None with Refreshing must show no control and yet be disabled.
TEST(CardViewStateTest, QueriesEachDependOnTheirOwnFieldOnly) {
  const struct {
    RefreshControl control;
    RefreshState state;
    bool shows_control;
    bool disabled;
  } cases[] = {
      {RefreshControl::None, RefreshState::Idle, false, false},
      {RefreshControl::None, RefreshState::Refreshing, false, true},
      {RefreshControl::None, RefreshState::Error, false, false},
      {RefreshControl::Button, RefreshState::Idle, true, false},
      {RefreshControl::Button, RefreshState::Refreshing, true, true},
      {RefreshControl::Button, RefreshState::Error, true, false},
      {RefreshControl::Icon, RefreshState::Idle, true, false},
      {RefreshControl::Icon, RefreshState::Refreshing, true, true},
      {RefreshControl::Icon, RefreshState::Error, true, false},
  };
  for (const auto& c : cases) {
    // A scoped enum does not convert to a number by itself, so the control is cast, while the
    // state prints through its own operator.
    SCOPED_TRACE(testing::Message()
                 << "control " << static_cast<int>(c.control) << ", state " << c.state);
    CardViewState card;
    card.refresh_control = c.control;
    card.refresh_state = c.state;
    card.error_message = "stale";  // carried fields never change the answers
    card.extra_flag = true;
    EXPECT_EQ(card.should_show_refresh_control(), c.shows_control);
    EXPECT_EQ(card.is_refresh_disabled(), c.disabled);
  }
}

TEST(RefreshStateTest, TextFormIsTheNameAndIsWhatFailuresShow) {
  const struct {
    RefreshState state;
    const char* name;
  } cases[] = {
      {RefreshState::Idle, "Idle"},
      {RefreshState::Refreshing, "Refreshing"},
      {RefreshState::Error, "Error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_string(c.state), c.name);
    // GoogleTest's printer picks up the stream operator, so this checks what a failed comparison
    // would show.
    EXPECT_EQ(testing::PrintToString(c.state), c.name);
  }
}

}  // namespace
}  // namespace dashboard
