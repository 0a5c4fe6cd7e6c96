// Card operations on the dashboard's own table (TextMap with the seeded SipHash-1-3) beside the
// same steps on a plain std::unordered_map<std::string, CardViewState> with std::hash, at 10, 1,000
// and 1,000,000 cards, with short ids ("r-123", inside std::string's small-string buffer) and with
// 32-byte ids (beyond it).
//
// Naming: BM_<Op> measures the dashboard's table and BM_<Op>_Baseline the plain map, with the same
// arguments, so that a script can pair them. Cards are inserted in one shuffled order and visited
// in another, so that the large tables pay their real cache misses rather than walking memory in
// insertion order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dashboard/card_view_state.h"
#include "dashboard/dashboard_view_state.h"

namespace {

using dashboard::CardViewState;
using dashboard::RefreshState;

// The dashboard's view state and its card operations.
struct Dashboard {
  void set_refreshing(std::string_view id) { view.set_card_refreshing(id, true); }
  const CardViewState* find(const std::string& id) const {
    return dashboard::find_card(view.cards, id);
  }

  dashboard::DashboardViewState view;
};

// The same steps on a plain map: copy the id, try_emplace the copy (one hash, one search), set
// the fields; look up by the id itself.
struct Baseline {
  void set_refreshing(std::string_view id) {
    CardViewState& card = cards.try_emplace(std::string(id)).first->second;
    card.refresh_state = RefreshState::Refreshing;
    card.error_message.reset();
  }
  const CardViewState* find(const std::string& id) const {
    const auto entry = cards.find(id);
    return entry == cards.end() ? nullptr : &entry->second;
  }

  std::unordered_map<std::string, CardViewState> cards;
};

constexpr std::size_t kShortIds = 0;  // "r-0", "r-1", ...
constexpr std::size_t kLongIds = 32;  // 32 bytes each

// `count` distinct ids that start with `prefix`, in an order shuffled by `seed`. With a length,
// each id is padded with zeros after the prefix to exactly that many bytes.
std::vector<std::string> make_ids(std::string_view prefix, std::size_t count, std::size_t length,
                                  std::uint32_t seed) {
  std::vector<std::string> ids;
  ids.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    std::string id(prefix);
    if (length > id.size() + number.size()) id.append(length - id.size() - number.size(), '0');
    id += number;
    ids.push_back(std::move(id));
  }
  std::shuffle(ids.begin(), ids.end(), std::mt19937(seed));
  // Copied once more so that ids beyond the small-string buffer also lie in memory in the order
  // they are visited: a caller's id is at hand, and only the table's own misses should count.
  return {ids.begin(), ids.end()};
}

// A table of `count` cards, with the ids to visit: those present in a second shuffled order, and
// as many absent ones.
template <typename Table>
struct Fixture {
  Fixture(std::size_t count, std::size_t id_length)
      : present(make_ids("r-", count, id_length, 1)), absent(make_ids("x-", count, id_length, 3)) {
    for (const std::string& id : make_ids("r-", count, id_length, 2)) table.set_refreshing(id);
  }

  std::vector<std::string> present;
  std::vector<std::string> absent;
  Table table;
};

std::size_t next(std::size_t i, std::size_t count) { return i + 1 == count ? 0 : i + 1; }

template <typename Table, std::size_t kIdLength>
void set_refreshing_existing(benchmark::State& state) {
  Fixture<Table> fixture(static_cast<std::size_t>(state.range(0)), kIdLength);
  std::size_t i = 0;
  for (auto _ : state) {
    fixture.table.set_refreshing(fixture.present[i]);
    i = next(i, fixture.present.size());
  }
}

// A lookup of every card in turn: of the cards present, or of as many absent ids.
template <typename Table, std::size_t kIdLength, bool kPresent>
void lookup(benchmark::State& state) {
  const Fixture<Table> fixture(static_cast<std::size_t>(state.range(0)), kIdLength);
  const std::vector<std::string>& ids = kPresent ? fixture.present : fixture.absent;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixture.table.find(ids[i]));
    i = next(i, ids.size());
  }
}

// The new-card path: each iteration fills a fresh table with `count` new cards, growth included,
// and releases it. `per_card` is the time per card created.
template <typename Table, std::size_t kIdLength>
void insert_new(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::vector<std::string> ids = make_ids("r-", count, kIdLength, 1);
  for (auto _ : state) {
    Table table;
    for (const std::string& id : ids) table.set_refreshing(id);
    benchmark::DoNotOptimize(table);
  }
  state.counters["per_card"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// Registers the operation `body` on the dashboard's table as `name`, and on the plain map as
// `name`_Baseline, at 10, 1,000 and 1,000,000 cards.
#define CARD_BENCHMARK(name, body, ...)                                       \
  BENCHMARK_TEMPLATE(body, Dashboard, __VA_ARGS__)->Name(#name)->CARD_COUNTS; \
  BENCHMARK_TEMPLATE(body, Baseline, __VA_ARGS__)->Name(#name "_Baseline")->CARD_COUNTS
#define CARD_COUNTS Arg(10)->Arg(1'000)->Arg(1'000'000)

CARD_BENCHMARK(BM_SetRefreshingExisting, set_refreshing_existing, kShortIds);
CARD_BENCHMARK(BM_LookupHit, lookup, kShortIds, true);
CARD_BENCHMARK(BM_LookupMiss, lookup, kShortIds, false);
CARD_BENCHMARK(BM_InsertNew, insert_new, kShortIds);
CARD_BENCHMARK(BM_SetRefreshingExistingId32, set_refreshing_existing, kLongIds);
CARD_BENCHMARK(BM_LookupHitId32, lookup, kLongIds, true);
CARD_BENCHMARK(BM_LookupMissId32, lookup, kLongIds, false);
CARD_BENCHMARK(BM_InsertNewId32, insert_new, kLongIds);

}  // namespace
