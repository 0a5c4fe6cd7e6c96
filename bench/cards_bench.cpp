// Card operations on the dashboard's seeded map beside the same operations on a plain
// std::unordered_map<std::string, CardViewState> with std::hash, at 10, 1,000 and 1,000,000 cards.
// Ids are visited in a shuffled order so that the large maps pay their real cache misses.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dashboard/card_view_state.h"
#include "dashboard/dashboard_view_state.h"

namespace {

using dashboard::CardViewState;
using dashboard::DashboardViewState;
using dashboard::RefreshState;
using PlainCardMap = std::unordered_map<std::string, CardViewState>;

std::vector<std::string> ids_with_prefix(const char* prefix, std::size_t count) {
  std::vector<std::string> ids;
  ids.reserve(count);
  for (std::size_t i = 0; i < count; ++i) ids.push_back(prefix + std::to_string(i));
  std::shuffle(ids.begin(), ids.end(), std::mt19937(42));  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  return ids;
}

// What set_card_refreshing(id, true) does, step for step, on the plain map.
void plain_set_refreshing(PlainCardMap& cards, std::string_view recipient_id) {
  CardViewState& card = cards.try_emplace(std::string(recipient_id)).first->second;
  card.refresh_state = RefreshState::Refreshing;
  card.error_message.reset();
}

struct Cards {
  explicit Cards(std::size_t count) : ids(ids_with_prefix("r-", count)) {
    for (const std::string& id : ids) {
      view.set_card_refreshing(id, false);
      plain.try_emplace(id);
    }
  }

  std::vector<std::string> ids;
  DashboardViewState view;
  PlainCardMap plain;
};

void BM_SetRefreshingExisting(benchmark::State& state) {
  Cards cards(static_cast<std::size_t>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    cards.view.set_card_refreshing(cards.ids[i], true);
    i = (i + 1 == cards.ids.size()) ? 0 : i + 1;
  }
}

void BM_PlainSetRefreshingExisting(benchmark::State& state) {
  Cards cards(static_cast<std::size_t>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    plain_set_refreshing(cards.plain, cards.ids[i]);
    i = (i + 1 == cards.ids.size()) ? 0 : i + 1;
  }
}

// Creates a card and erases it again, so the map stays at its size.
void BM_SetRefreshingNew(benchmark::State& state) {
  Cards cards(static_cast<std::size_t>(state.range(0)));
  const std::vector<std::string> fresh = ids_with_prefix("new-", 1024);
  std::size_t i = 0;
  for (auto _ : state) {
    cards.view.set_card_refreshing(fresh[i], true);
    cards.view.cards.erase(fresh[i]);
    i = (i + 1) % fresh.size();
  }
}

void BM_PlainSetRefreshingNew(benchmark::State& state) {
  Cards cards(static_cast<std::size_t>(state.range(0)));
  const std::vector<std::string> fresh = ids_with_prefix("new-", 1024);
  std::size_t i = 0;
  for (auto _ : state) {
    plain_set_refreshing(cards.plain, fresh[i]);
    cards.plain.erase(fresh[i]);
    i = (i + 1) % fresh.size();
  }
}

void BM_Lookup(benchmark::State& state) {
  Cards cards(static_cast<std::size_t>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dashboard::find_card(cards.view.cards, cards.ids[i]));
    i = (i + 1 == cards.ids.size()) ? 0 : i + 1;
  }
}

void BM_PlainLookup(benchmark::State& state) {
  Cards cards(static_cast<std::size_t>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cards.plain.find(cards.ids[i]));
    i = (i + 1 == cards.ids.size()) ? 0 : i + 1;
  }
}

#define CARD_COUNTS Arg(10)->Arg(1'000)->Arg(1'000'000)
BENCHMARK(BM_SetRefreshingExisting)->CARD_COUNTS;
BENCHMARK(BM_PlainSetRefreshingExisting)->CARD_COUNTS;
BENCHMARK(BM_SetRefreshingNew)->CARD_COUNTS;
BENCHMARK(BM_PlainSetRefreshingNew)->CARD_COUNTS;
BENCHMARK(BM_Lookup)->CARD_COUNTS;
BENCHMARK(BM_PlainLookup)->CARD_COUNTS;

}  // namespace
