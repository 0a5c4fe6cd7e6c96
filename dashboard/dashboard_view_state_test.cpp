/*
 * Drives the dashboard's card setters and reads the results back through find_card, mostly
 * comparing whole cards so that a change to a field the setter should leave alone shows up. A
 * table of starting card, call and expected card covers the setters' effects, and a list of
 * near-miss ids shows that cards stay apart. Two tests count heap blocks around lookups and
 * setters. Pointers from find_card are used only until the next setter call on that view, since a
 * setter may move the cards.
 */
#include "dashboard/dashboard_view_state.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dashboard/test_printers.h"
#include "testing/allocation_counter.h"

namespace dashboard {
namespace {

using testing_support::allocations_during;
using testing_support::deallocation_count;

// Ids that name distinct recipients byte for byte.
std::vector<std::string> distinct_ids() {
  // Positions matter to the tests: entry 7 is looked up by its own bytes, and the last entry is
  // singled out for refreshing. The two ids with a NUL need the explicit length 4, because
  // building from the literal alone would stop at the NUL and give "r-1", a duplicate of entry 0,
  // and "r". The last id is 1 MiB long (2 to the 20th bytes), far past any small-string buffer.
  return {"r-1",
          "R-1",
          "r-1 ",
          " r-1",
          "r-",
          "",
          std::string("r-1\0", 4),
          std::string("r\0-1", 4),
          "\xff\xfe\x80",
          std::string(std::size_t{1} << 20, 'x')};
}

// `base` with the three fields the setters write replaced.
CardViewState card_with(RefreshControl control, RefreshState state,
                        std::optional<std::string> error_message, CardViewState base = {}) {
  // The base is taken by value, so the caller's card stays as it was and its extra fields travel
  // along; without a base they hold their defaults.
  CardViewState card = std::move(base);
  card.refresh_control = control;
  card.refresh_state = state;
  card.error_message = std::move(error_message);
  return card;
}

TEST(DashboardViewStateTest, FreshViewStateHoldsOnlyDefaults) {
  const DashboardViewState view;
  EXPECT_TRUE(view.cards.empty());
  // Searching a map that has never held a card must give null, for the empty id too, which is an
  // ordinary id and not a mark for "no card".
  EXPECT_EQ(find_card(view.cards, "r-1"), nullptr);
  EXPECT_EQ(find_card(view.cards, ""), nullptr);

  EXPECT_FALSE(view.section_group.flag);
  EXPECT_EQ(view.section_group.time, std::nullopt);
  ASSERT_EQ(view.section_group.sections.size(), 4u);
  for (const SectionViewState& section : view.section_group.sections) {
    EXPECT_TRUE(section.text.empty());
    EXPECT_TRUE(section.first_set.empty());
    EXPECT_TRUE(section.second_set.empty());
    // Compared as a number, so this also pins Default to the value 2.
    EXPECT_EQ(static_cast<int>(section.choice), 2);
    EXPECT_EQ(section.optional_text, std::nullopt);
    EXPECT_FALSE(section.flag);
  }

  EXPECT_TRUE(view.auxiliary.values.empty());
  EXPECT_EQ(view.auxiliary.path, std::nullopt);
}

TEST(DashboardViewStateTest, FreshViewStateAndLookupsTakeNoStorage) {
  ASSERT_COUNTING_ALLOCATIONS();
  // The count covers both building and destroying the view, since both happen inside the lambda.
  EXPECT_EQ(allocations_during([] { const DashboardViewState view; }), 0u);

  DashboardViewState view;
  // Sixty-four bytes do not fit the small-string buffer of the common standard libraries, so a
  // copy of this id would need a heap block and be counted.
  const std::string long_id(64, 'r');
  view.set_card_refreshing(long_id, true);
  view.set_card_refreshing("r-2", false);
  const std::string_view missing_id = "an id long enough that a copy of it would allocate";
  const CardViewState* found = nullptr;
  // Starts at a real card, so the null check below passes only if the lookup ran and stored null;
  // found starts null for the opposite reason.
  const CardViewState* missing = &view.cards.begin()->value;
  EXPECT_EQ(allocations_during([&] {
              found = find_card(view.cards, long_id);
              missing = find_card(view.cards, missing_id);
            }),
            0u)
      << "a lookup allocated";
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found->is_refresh_disabled());
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(view.cards.size(), 2u);
}

TEST(DashboardViewStateTest, SetterOnAnExistingCardCopiesTheIdOnceAndKeepsTheKey) {
  ASSERT_COUNTING_ALLOCATIONS();
  DashboardViewState view;
  const std::string long_id(64, 'r');
  view.set_card_refresh_control(long_id, RefreshControl::Icon);
  view.set_card_refresh_control("r-1", RefreshControl::Icon);
  // Both cards exist by now, so the calls below are hits. The address of the key's characters
  // identifies its buffer: had a setter swapped in its own copy of the long id, the address would
  // differ.
  const char* key_data = view.cards.find(long_id)->key().data();

  // The promise is one copy of the id, released before the setter returns: at most one block,
  // and nothing left behind. Which ids need a block at all is std::string's business.
  for (const std::string_view id : {std::string_view(long_id), std::string_view("r-1")}) {
    const std::size_t deallocations_before = deallocation_count();
    // Neither card has an error message, so clearing it frees nothing and a block counted here
    // belongs to the id's copy. When the id needs no block, both counts are 0.
    const std::size_t allocations = allocations_during([&] { view.set_card_refreshing(id, true); });
    EXPECT_LE(allocations, 1u) << "for " << id.size() << "-byte id";
    EXPECT_EQ(deallocation_count() - deallocations_before, allocations)
        << "the copy of a " << id.size() << "-byte id is released at once";
  }
  EXPECT_EQ(view.cards.find(long_id)->key().data(), key_data) << "the entry keeps its original key";
  EXPECT_EQ(view.cards.size(), 2u);
}

TEST(DashboardViewStateTest, SettersGetOrCreateAndChangeOnlyTheirField) {
  using Apply = void (*)(DashboardViewState&);
  // No field holds its default here, so a setter that reset or rebuilt the card would be caught.
  // The extra text is present but empty, which is different from absent.
  const CardViewState carrying = [] {
    CardViewState card = card_with(RefreshControl::Icon, RefreshState::Error, "boom");
    card.extra_value = 7;
    card.extra_flag = true;
    card.extra_text = "";
    return card;
  }();
  const auto with = [&](RefreshControl control, RefreshState state,
                        std::optional<std::string> error_message) {
    // Copies the carrying card afresh for each row, so the expected extras are 7, true and the
    // empty text whatever the three named fields become.
    return card_with(control, state, std::move(error_message), carrying);
  };
  // Rows without a starting card expect the defaults plus what the call sets; rows with one expect
  // the extras kept. The row that refreshes an already refreshing card starts with an empty
  // message, which tells a message made absent from one merely emptied. The message with a NUL is
  // given its length, 4, so the bytes after the NUL must arrive too.
  const struct {
    const char* name;
    std::optional<CardViewState> before;  // absent: the recipient has no card yet
    Apply apply;
    CardViewState after;
  } cases[] = {
      {"control Button on a new card", std::nullopt,
       [](DashboardViewState& v) { v.set_card_refresh_control("r-1", RefreshControl::Button); },
       card_with(RefreshControl::Button, RefreshState::Idle, std::nullopt)},
      {"control Icon on a new card", std::nullopt,
       [](DashboardViewState& v) { v.set_card_refresh_control("r-1", RefreshControl::Icon); },
       card_with(RefreshControl::Icon, RefreshState::Idle, std::nullopt)},
      {"control None on a new card", std::nullopt,
       [](DashboardViewState& v) { v.set_card_refresh_control("r-1", RefreshControl::None); },
       CardViewState{}},
      {"refreshing on a new card", std::nullopt,
       [](DashboardViewState& v) { v.set_card_refreshing("r-1", true); },
       card_with(RefreshControl::None, RefreshState::Refreshing, std::nullopt)},
      {"idle on a new card", std::nullopt,
       [](DashboardViewState& v) { v.set_card_refreshing("r-1", false); }, CardViewState{}},
      {"control Button on a card", carrying,
       [](DashboardViewState& v) { v.set_card_refresh_control("r-1", RefreshControl::Button); },
       with(RefreshControl::Button, RefreshState::Error, "boom")},
      {"control None on a card", carrying,
       [](DashboardViewState& v) { v.set_card_refresh_control("r-1", RefreshControl::None); },
       with(RefreshControl::None, RefreshState::Error, "boom")},
      {"refreshing clears the error", carrying,
       [](DashboardViewState& v) { v.set_card_refreshing("r-1", true); },
       with(RefreshControl::Icon, RefreshState::Refreshing, std::nullopt)},
      {"idle keeps the error", carrying,
       [](DashboardViewState& v) { v.set_card_refreshing("r-1", false); },
       with(RefreshControl::Icon, RefreshState::Idle, "boom")},
      {"refreshing while refreshing", with(RefreshControl::Button, RefreshState::Refreshing, ""),
       [](DashboardViewState& v) { v.set_card_refreshing("r-1", true); },
       with(RefreshControl::Button, RefreshState::Refreshing, std::nullopt)},
      {"failed on a new card", std::nullopt,
       [](DashboardViewState& v) { v.set_card_refresh_failed("r-1", "cannot reach r-1"); },
       card_with(RefreshControl::None, RefreshState::Error, "cannot reach r-1")},
      {"failed on a refreshing card", with(RefreshControl::Button, RefreshState::Refreshing, {}),
       [](DashboardViewState& v) { v.set_card_refresh_failed("r-1", "cannot reach r-1"); },
       with(RefreshControl::Button, RefreshState::Error, "cannot reach r-1")},
      {"failed on an idle card", with(RefreshControl::Icon, RefreshState::Idle, {}),
       [](DashboardViewState& v) { v.set_card_refresh_failed("r-1", "cannot reach r-1"); },
       with(RefreshControl::Icon, RefreshState::Error, "cannot reach r-1")},
      {"failed replaces the earlier message", carrying,
       [](DashboardViewState& v) { v.set_card_refresh_failed("r-1", "timed out"); },
       with(RefreshControl::Icon, RefreshState::Error, "timed out")},
      {"failed with the empty message stores it",
       with(RefreshControl::Icon, RefreshState::Idle, {}),
       [](DashboardViewState& v) { v.set_card_refresh_failed("r-1", ""); },
       with(RefreshControl::Icon, RefreshState::Error, "")},
      {"failed keeps every byte of the message", std::nullopt,
       [](DashboardViewState& v) { v.set_card_refresh_failed("r-1", std::string("a\0b\xff", 4)); },
       card_with(RefreshControl::None, RefreshState::Error, std::string("a\0b\xff", 4))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DashboardViewState view;
    // The starting card goes straight into the map, so it does not depend on the setters being
    // tested and can hold a combination they would not leave behind, such as Refreshing with a
    // message.
    if (c.before) view.cards.try_emplace("r-1", *c.before);

    c.apply(view);

    ASSERT_EQ(view.cards.size(), 1u) << "exactly one card for the recipient";
    const CardViewState* card = find_card(view.cards, "r-1");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(*card, c.after);
  }
}

TEST(DashboardViewStateTest, FieldsSetEarlierSurviveTheOtherSetter) {
  DashboardViewState view;
  view.set_card_refresh_control("r-1", RefreshControl::Button);
  view.set_card_refreshing("r-1", true);
  view.set_card_refresh_control("r-1", RefreshControl::Icon);
  // The second control call came after the refresh started, so Refreshing here shows that it left
  // the state alone.
  EXPECT_EQ(*find_card(view.cards, "r-1"),
            card_with(RefreshControl::Icon, RefreshState::Refreshing, std::nullopt));

  // The last control set wins; None hides the control whatever the refresh state.
  view.set_card_refresh_control("r-1", RefreshControl::None);
  // Showing and disabling are independent answers: the card is still refreshing, so it is disabled
  // even with no control to show.
  EXPECT_FALSE(find_card(view.cards, "r-1")->should_show_refresh_control());
  EXPECT_TRUE(find_card(view.cards, "r-1")->is_refresh_disabled());
}

TEST(DashboardViewStateTest, ChangingOneCardLeavesEveryOtherCardAsItWas) {
  using Apply = void (*)(DashboardViewState&, std::string_view);
  using Expect = CardViewState (*)(const CardViewState& before);
  // Each change comes with a function that derives the expected card from the earlier one, because
  // the ids start from different cards and no single fixed result would fit them.
  const struct {
    const char* name;
    Apply apply;
    Expect after;  // the changed card, from what it was
  } changes[] = {
      {"refreshing",
       [](DashboardViewState& v, std::string_view id) { v.set_card_refreshing(id, true); },
       [](const CardViewState& c) {
         // Passing the earlier card as the base keeps its extra fields; only the state and the
         // message are replaced.
         return card_with(c.refresh_control, RefreshState::Refreshing, std::nullopt, c);
       }},
      {"idle", [](DashboardViewState& v, std::string_view id) { v.set_card_refreshing(id, false); },
       [](const CardViewState& c) {
         // Ending a refresh keeps the message, so the expected one is taken from the earlier card.
         return card_with(c.refresh_control, RefreshState::Idle, c.error_message, c);
       }},
      {"failed",
       [](DashboardViewState& v, std::string_view id) {
         v.set_card_refresh_failed(id, "cannot reach it");
       },
       [](const CardViewState& c) {
         return card_with(c.refresh_control, RefreshState::Error, "cannot reach it", c);
       }},
      {"control",
       [](DashboardViewState& v, std::string_view id) {
         v.set_card_refresh_control(id, RefreshControl::Icon);
       },
       [](const CardViewState& c) {
         return card_with(RefreshControl::Icon, c.refresh_state, c.error_message, c);
       }},
  };
  // Every id in turn changes among near misses of itself, each card carrying a state of its own,
  // and enough other cards that the table has grown.
  const std::vector<std::string> ids = distinct_ids();
  DashboardViewState start;
  // Controls alternate by 2 and states cycle by 3, so the first six ids cover all six pairings: id
  // 1 is Icon and Refreshing, id 2 Button and Error, id 3 Icon and Idle. Every id gets a card
  // here, so the later changes hit existing cards and must not add one.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    start.set_card_refresh_control(ids[i],
                                   i % 2 == 0 ? RefreshControl::Button : RefreshControl::Icon);
    if (i % 3 == 1) start.set_card_refreshing(ids[i], true);
    if (i % 3 == 2) start.set_card_refresh_failed(ids[i], "earlier failure");
  }
  // The "c-" prefix keeps these hundred ids apart from the ten above, for 110 cards in all.
  for (int i = 0; i < 100; ++i)
    start.set_card_refresh_control("c-" + std::to_string(i), RefreshControl::Button);

  for (const auto& change : changes) {
    for (std::size_t changed = 0; changed < ids.size(); ++changed) {
      SCOPED_TRACE(std::string(change.name) + ", id #" + std::to_string(changed));
      DashboardViewState view;
      // A view state cannot be copied but its card map can, so each of the 40 runs (4 changes
      // times 10 ids) starts from the same cards.
      view.cards = start.cards;

      change.apply(view, ids[changed]);

      ASSERT_EQ(view.cards.size(), start.cards.size());
      // Walking the starting cards finds one that was lost, and the equal sizes checked above then
      // rule out one that was added.
      for (const CardMap::Entry& entry : start.cards) {
        const CardViewState* now = find_card(view.cards, entry.key());
        ASSERT_NE(now, nullptr);
        // Only the changed id gets a derived expectation; the other 109 cards must equal their
        // earlier value in every field.
        EXPECT_EQ(*now, entry.key() == ids[changed] ? change.after(entry.value) : entry.value);
      }
    }
  }
}

TEST(DashboardViewStateTest, RetryAfterAFailureClearsTheError) {
  DashboardViewState view;
  view.set_card_refresh_control("r-1", RefreshControl::Button);
  view.set_card_refresh_failed("r-1", "cannot reach r-1");
  // This pointer serves only up to the next setter call, which may move the cards; the last check
  // looks the card up again.
  const CardViewState* card = find_card(view.cards, "r-1");
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->is_refresh_disabled()) << "a card in Error can be retried";
  EXPECT_TRUE(card->should_show_refresh_control());

  // The message goes when the refresh starts, not when it ends: the call with false alone would
  // leave the card Idle but still carrying the message.
  view.set_card_refreshing("r-1", true);
  view.set_card_refreshing("r-1", false);
  EXPECT_EQ(*find_card(view.cards, "r-1"),
            card_with(RefreshControl::Button, RefreshState::Idle, std::nullopt));
}

TEST(DashboardViewStateTest, IdsAreComparedByteForByte) {
  const std::vector<std::string> ids = distinct_ids();
  DashboardViewState view;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // Neighbours get opposite controls, so if "r-1" at 0 and "R-1" at 1 shared a card, one of them
    // would give the wrong answer below, besides the count falling short of ten.
    view.set_card_refresh_control(ids[i],
                                  i % 2 == 0 ? RefreshControl::Button : RefreshControl::None);
  }
  view.set_card_refreshing(ids.back(), true);

  ASSERT_EQ(view.cards.size(), ids.size()) << "every id got a card of its own";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE("id #" + std::to_string(i));
    const CardViewState* card = find_card(view.cards, ids[i]);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->should_show_refresh_control(), i % 2 == 0);
    // True only at position 9, the 1 MiB id, which is also odd and so is disabled without showing
    // a control.
    EXPECT_EQ(card->is_refresh_disabled(), i + 1 == ids.size());
  }
  // A NUL byte is part of the id, not its end.
  EXPECT_EQ(find_card(view.cards, std::string_view("r\0-1", 4)), find_card(view.cards, ids[7]));
  // This is what id 7 would become if it were cut at its NUL, so it must not be found.
  EXPECT_EQ(find_card(view.cards, "r"), nullptr);
}

TEST(DashboardViewStateTest, LookupsCreateNothing) {
  DashboardViewState view;
  EXPECT_EQ(find_card(view.cards, "r-1"), nullptr);
  EXPECT_TRUE(view.cards.empty());

  // Setting Idle still creates a card, equal to a default one. The lookups then run on a map that
  // holds something, one of them with a case variant of the stored id.
  view.set_card_refreshing("r-1", false);
  EXPECT_EQ(find_card(view.cards, "r-2"), nullptr);
  EXPECT_EQ(find_card(view.cards, "R-1"), nullptr);
  EXPECT_EQ(view.cards.size(), 1u);
}

TEST(DashboardViewStateTest, ViewStatesAreIndependent) {
  DashboardViewState first;
  const DashboardViewState second;
  first.set_card_refreshing("r-1", true);
  EXPECT_EQ(first.cards.size(), 1u);
  EXPECT_TRUE(second.cards.empty());

  // Moving hands over the cards whole.
  const DashboardViewState moved = std::move(first);
  // The card is looked up in its new owner, and the view it was moved from is not read again.
  ASSERT_NE(find_card(moved.cards, "r-1"), nullptr);
  EXPECT_TRUE(find_card(moved.cards, "r-1")->is_refresh_disabled());
}

}  // namespace
}  // namespace dashboard
