// The cost of a refresh session beside the bare view-state operations that its steps must make
// anyway. Every row BM_X has a partner BM_X_Setters, registered next to it and run in the same
// process, that makes those operations with the card setters on a DashboardViewState of the same
// cards; bench/run_benchmarks pairs them by name and reports session / setters.
//
//   BM_SessionRefreshAll, BM_SessionRefreshAllFails: a refresh-all request and its answer (success,
//     or a failure whose 38-byte message every card then shows) over n cards; the setters mark
//     every card refreshing and then idle, or failed with the message.
//   BM_SessionCardRequest: one card's request and its success answer, the cards taken in a
//     shuffled order; the setters mark that card refreshing and then idle.
//   BM_SessionExpireNothingDue: expire() with n card requests in flight and none due. It makes no
//     card operation at all; its partner is one set_card_refreshing on a table of n cards, the
//     cheapest card operation there is.
//   BM_SessionAddRemoveCard: add_card of a new card after every other card (range(1) 0), or
//     remove_card of the middle card (1), over n cards; the other change, which puts the session
//     back as it was, runs with the timing paused. Its partner makes the view state's table again
//     with the card added or without the removed one, which is what a view state must do for
//     either: its table has no single-entry removal, and an insertion may move every entry.
//   BM_SessionMemory: bytes per card that a session holds beyond a view state of the same cards
//     (what the allocator handed out, bench/heap_bytes.h), idle, with a refresh-all in flight, with
//     every card's own request in flight, and after, during and after again a refresh-all over
//     cards a refresh-all failed, and after a card was added or removed. It reports a counter,
//     not a time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "bench/heap_bytes.h"
#include "dashboard/dashboard_view_state.h"
#include "session/refresh_session.h"

namespace {

using namespace std::chrono_literals;
using session::RefreshSession;
using session::TimePoint;

const TimePoint kNow = TimePoint{} + 1h;
const std::string kMessage = "cannot reach r-3, r-5, r-7 and 40 more";

std::vector<session::CardSetup> setups(std::size_t cards) {
  std::vector<session::CardSetup> result;
  result.reserve(cards);
  for (std::size_t i = 0; i < cards; ++i) result.push_back({"r-" + std::to_string(i + 1)});
  return result;
}

dashboard::DashboardViewState view_of(const std::vector<session::CardSetup>& cards) {
  dashboard::DashboardViewState view;
  for (const session::CardSetup& card : cards) {
    view.set_card_refresh_control(card.recipient_id, card.control);
  }
  return view;
}

// The cards' ids over and over, in a shuffled order that is the same in every run.
class ShuffledIds {
 public:
  explicit ShuffledIds(const std::vector<session::CardSetup>& cards) {
    ids_.reserve(cards.size());
    for (const session::CardSetup& card : cards) ids_.push_back(card.recipient_id);
    // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp): a fixed seed, so every run visits the same order
    std::shuffle(ids_.begin(), ids_.end(), std::mt19937(12345));
  }

  const std::string& next() {
    const std::string& id = ids_[next_];
    next_ = next_ + 1 == ids_.size() ? 0 : next_ + 1;
    return id;
  }

 private:
  std::vector<std::string> ids_;
  std::size_t next_ = 0;
};

session::Ticket ticket_of(const session::RequestResult& result) {
  return std::get<session::Request>(result).ticket;
}

void BM_SessionRefreshAll(benchmark::State& state) {
  const auto cards = static_cast<std::size_t>(state.range(0));
  RefreshSession session(setups(cards));
  for (auto _ : state) {
    const session::Ticket ticket = ticket_of(session.request_all(kNow, 30s));
    benchmark::DoNotOptimize(session.answer(ticket, {std::nullopt, true, std::nullopt}, kNow));
  }
}

void BM_SessionRefreshAll_Setters(benchmark::State& state) {
  const std::vector<session::CardSetup> cards = setups(static_cast<std::size_t>(state.range(0)));
  dashboard::DashboardViewState view = view_of(cards);
  for (auto _ : state) {
    for (const session::CardSetup& card : cards) view.set_card_refreshing(card.recipient_id, true);
    for (const session::CardSetup& card : cards) view.set_card_refreshing(card.recipient_id, false);
    benchmark::ClobberMemory();
  }
}

void BM_SessionRefreshAllFails(benchmark::State& state) {
  RefreshSession session(setups(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    const session::Ticket ticket = ticket_of(session.request_all(kNow, 30s));
    benchmark::DoNotOptimize(session.answer(ticket, {std::nullopt, false, kMessage}, kNow));
  }
}

void BM_SessionRefreshAllFails_Setters(benchmark::State& state) {
  const std::vector<session::CardSetup> cards = setups(static_cast<std::size_t>(state.range(0)));
  dashboard::DashboardViewState view = view_of(cards);
  for (auto _ : state) {
    for (const session::CardSetup& card : cards) view.set_card_refreshing(card.recipient_id, true);
    for (const session::CardSetup& card : cards) {
      view.set_card_refresh_failed(card.recipient_id, kMessage);
    }
    benchmark::ClobberMemory();
  }
}

void BM_SessionCardRequest(benchmark::State& state) {
  const std::vector<session::CardSetup> cards = setups(static_cast<std::size_t>(state.range(0)));
  ShuffledIds ids(cards);
  RefreshSession session(cards);
  for (auto _ : state) {
    const session::Ticket ticket = ticket_of(session.request(ids.next(), kNow, 30s));
    benchmark::DoNotOptimize(session.answer(ticket, {std::nullopt, true, std::nullopt}, kNow));
  }
}

void BM_SessionCardRequest_Setters(benchmark::State& state) {
  const std::vector<session::CardSetup> cards = setups(static_cast<std::size_t>(state.range(0)));
  ShuffledIds ids(cards);
  dashboard::DashboardViewState view = view_of(cards);
  for (auto _ : state) {
    const std::string& id = ids.next();
    view.set_card_refreshing(id, true);
    view.set_card_refreshing(id, false);
    benchmark::ClobberMemory();
  }
}

void BM_SessionExpireNothingDue(benchmark::State& state) {
  const std::vector<session::CardSetup> cards = setups(static_cast<std::size_t>(state.range(0)));
  RefreshSession session(cards);
  for (const session::CardSetup& card : cards) {
    benchmark::DoNotOptimize(session.request(card.recipient_id, kNow, 30s));
  }
  for (auto _ : state) benchmark::DoNotOptimize(session.expire(kNow + 1s));
}

void BM_SessionExpireNothingDue_Setters(benchmark::State& state) {
  const std::vector<session::CardSetup> cards = setups(static_cast<std::size_t>(state.range(0)));
  ShuffledIds ids(cards);
  dashboard::DashboardViewState view = view_of(cards);
  for (auto _ : state) {
    view.set_card_refreshing(ids.next(), true);
    benchmark::ClobberMemory();
  }
}

void BM_SessionAddRemoveCard(benchmark::State& state) {
  const std::vector<session::CardSetup> cards = setups(static_cast<std::size_t>(state.range(0)));
  const bool removes = state.range(1) == 1;
  const session::CardSetup& middle = cards[cards.size() / 2];
  const session::CardSetup added{"new card"};
  RefreshSession session(cards);
  for (auto _ : state) {
    if (removes) {
      benchmark::DoNotOptimize(session.remove_card(middle.recipient_id));
      state.PauseTiming();
      benchmark::DoNotOptimize(session.add_card(middle, cards.size() / 2));
      state.ResumeTiming();
    } else {
      benchmark::DoNotOptimize(session.add_card(added));
      state.PauseTiming();
      benchmark::DoNotOptimize(session.remove_card(added.recipient_id));
      state.ResumeTiming();
    }
  }
}

void BM_SessionAddRemoveCard_Setters(benchmark::State& state) {
  const std::vector<session::CardSetup> cards = setups(static_cast<std::size_t>(state.range(0)));
  const bool removes = state.range(1) == 1;
  const std::string& middle = cards[cards.size() / 2].recipient_id;
  dashboard::DashboardViewState view = view_of(cards);
  for (auto _ : state) {
    dashboard::CardMap remade;
    remade.reserve(view.cards.size() + (removes ? -1 : 1));
    for (dashboard::CardMap::Entry& entry : view.cards) {
      if (!removes || entry.key() != middle) {
        remade.try_emplace(std::string(entry.key()), std::move(entry.value));
      }
    }
    if (!removes) remade.try_emplace(std::string("new card"));
    benchmark::DoNotOptimize(remade.size());
    state.PauseTiming();
    view = view_of(cards);
    state.ResumeTiming();
  }
}

// range(1): 0 idle, 1 a refresh-all in flight, 2 every card's own request in flight, 3 every card
// in Error after a failed refresh-all, 4 then a second refresh-all in flight over those cards, 5
// after it too has failed, 6 after one card was added, 7 after one was removed.
void BM_SessionMemory(benchmark::State& state) {
  const std::vector<session::CardSetup> cards = setups(static_cast<std::size_t>(state.range(0)));
  double per_card = 0;
  // Built and dropped once first: glibc moves its threshold for mapping a large block on the first
  // release of a mapped one, and the view state's table alone and the session's then come from the
  // heap alike.
  { const dashboard::DashboardViewState warm_up = view_of(cards); }
  for (auto _ : state) {
    std::int64_t view_bytes = 0;
    {
      const heap_bytes::HeapBytes counted;
      const dashboard::DashboardViewState view = view_of(cards);
      view_bytes = counted.held();
    }
    const heap_bytes::HeapBytes counted;
    RefreshSession session(cards);
    if (state.range(1) == 1) benchmark::DoNotOptimize(session.request_all(kNow, 30s));
    for (int refresh_all = 0; refresh_all < (state.range(1) - 1) / 2; ++refresh_all) {
      const session::Ticket ticket = ticket_of(session.request_all(kNow, 30s));
      benchmark::DoNotOptimize(session.answer(ticket, {std::nullopt, false, kMessage}, kNow));
    }
    if (state.range(1) == 4) benchmark::DoNotOptimize(session.request_all(kNow, 30s));
    if (state.range(1) == 2) {
      for (const session::CardSetup& card : cards) {
        benchmark::DoNotOptimize(session.request(card.recipient_id, kNow, 30s));
      }
    }
    if (state.range(1) == 6) benchmark::DoNotOptimize(session.add_card({"new card"}));
    if (state.range(1) == 7) benchmark::DoNotOptimize(session.remove_card(cards[0].recipient_id));
    per_card = static_cast<double>(counted.held() - view_bytes) / static_cast<double>(cards.size());
  }
  state.counters["bytes_per_card"] = per_card;
}

}  // namespace

BENCHMARK(BM_SessionRefreshAll)->Arg(10'000);
BENCHMARK(BM_SessionRefreshAll_Setters)->Arg(10'000);
BENCHMARK(BM_SessionRefreshAllFails)->Arg(10'000);
BENCHMARK(BM_SessionRefreshAllFails_Setters)->Arg(10'000);
BENCHMARK(BM_SessionCardRequest)->Arg(10)->Arg(10'000);
BENCHMARK(BM_SessionCardRequest_Setters)->Arg(10)->Arg(10'000);
BENCHMARK(BM_SessionExpireNothingDue)->Arg(10'000);
BENCHMARK(BM_SessionExpireNothingDue_Setters)->Arg(10'000);
BENCHMARK(BM_SessionAddRemoveCard)->ArgsProduct({{10'000, 100'000}, {0, 1}});
BENCHMARK(BM_SessionAddRemoveCard_Setters)->ArgsProduct({{10'000, 100'000}, {0, 1}});
BENCHMARK(BM_SessionMemory)
    ->ArgsProduct({{10, 1'000, 10'000}, {0, 1, 2, 3, 4, 5, 6, 7}})
    ->Iterations(1);

BENCHMARK_MAIN();
