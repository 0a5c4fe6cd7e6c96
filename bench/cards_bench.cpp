// Card operations on the view state's own table (text_table::TextMap) beside the same steps on the
// hash maps a C++ engineer would otherwise reach for: std::unordered_map, and, when they were found
// at configure time, Abseil's absl::flat_hash_map and Boost's boost::unordered_flat_map. Each of
// those runs twice, with its own default hash and with the project's hash (TextHash's fast hash,
// the one every table uses unless ids collide), so that a reader can tell the table's cost from
// the hash's. Ids are short ("r-123", inside std::string's small-string buffer) or 32 bytes
// (beyond it), at 10 to 1,000,000 cards.
//
// Naming: BM_<Op>/<cards> measures the project's table, BM_<Op>_<Anchor>/<cards> an anchor, with
// the same arguments, so that bench/run_benchmarks can pair them. Every anchor does the project's
// steps: the setter copies the id into an owned std::string before the search, and one
// try_emplace of that copy hashes once and searches once; a lookup is by the caller's id and
// copies nothing. Cards are inserted in one shuffled order and visited in another, so that the
// large tables pay their real cache misses rather than walking memory in insertion order.
//
// BM_Memory_<Anchor>/1000000 (and BM_Memory/1000000 for the project) fill a table with a million
// cards and report, as the counter bytes_per_card, the bytes the allocator handed out for it
// (malloc_usable_size of every live block, keys' own blocks included) divided by the cards.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#if defined(CARDS_BENCH_HAVE_ABSL)
#include <absl/container/flat_hash_map.h>
#endif
#if defined(CARDS_BENCH_HAVE_BOOST)
#include <boost/unordered/unordered_flat_map.hpp>
#endif

#include "dashboard/card_view_state.h"
#include "dashboard/dashboard_view_state.h"
#include "text_table/text_hash.h"

// Every heap block of the program goes through these, so that a memory benchmark can sum the
// bytes the allocator handed out while it builds a table. Counting is off outside those
// benchmarks; what is left is one well-predicted branch per allocation, the same for every table.
namespace {
bool counting_bytes = false;
std::int64_t live_bytes = 0;

void* allocate(std::size_t size, std::size_t alignment) {
  void* block = alignment <= alignof(std::max_align_t)
                    ? std::malloc(size == 0 ? 1 : size)
                    : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (block == nullptr) throw std::bad_alloc();
  if (counting_bytes) live_bytes += static_cast<std::int64_t>(malloc_usable_size(block));
  return block;
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  if (counting_bytes) live_bytes -= static_cast<std::int64_t>(malloc_usable_size(block));
  std::free(block);  // NOLINT(cppcoreguidelines-no-malloc): the allocator itself
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size, 0); }
void* operator new[](std::size_t size) { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { release(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { release(block); }
void operator delete(void* block, std::align_val_t /*alignment*/) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t /*alignment*/) noexcept { release(block); }
void operator delete(void* block, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  release(block);
}
void operator delete[](void* block, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  release(block);
}

namespace {

using dashboard::CardViewState;
using dashboard::RefreshState;

// The project: the view state and its card operations.
struct Project {
  void set_refreshing(std::string_view id) { view.set_card_refreshing(id, true); }
  const CardViewState* find(const std::string& id) const {
    return dashboard::find_card(view.cards, id);
  }

  dashboard::DashboardViewState view;
};

// An anchor: the same steps on another map. Copy the id, try_emplace the copy (one hash, one
// search; on a hit the copy is released), set the fields; look up by the id itself.
template <typename Map>
struct Anchor {
  void set_refreshing(std::string_view id) {
    CardViewState& card = cards.try_emplace(std::string(id)).first->second;
    card.refresh_state = RefreshState::Refreshing;
    card.error_message.reset();
  }
  const CardViewState* find(const std::string& id) const {
    const auto entry = cards.find(id);
    return entry == cards.end() ? nullptr : &entry->second;
  }

  Map cards;
};

// The project's hash, for the anchors: TextHash's fast hash, as every TextMap uses it.
struct ProjectHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return text_table::TextHash::fast(text);
  }
};

using Std = Anchor<std::unordered_map<std::string, CardViewState>>;
using StdProjectHash =
    Anchor<std::unordered_map<std::string, CardViewState, ProjectHash, std::equal_to<>>>;
#if defined(CARDS_BENCH_HAVE_ABSL)
using Absl = Anchor<absl::flat_hash_map<std::string, CardViewState>>;
using AbslProjectHash =
    Anchor<absl::flat_hash_map<std::string, CardViewState, ProjectHash, std::equal_to<>>>;
#endif
#if defined(CARDS_BENCH_HAVE_BOOST)
using Boost = Anchor<boost::unordered_flat_map<std::string, CardViewState>>;
using BoostProjectHash =
    Anchor<boost::unordered_flat_map<std::string, CardViewState, ProjectHash, std::equal_to<>>>;
#endif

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

// The fixture of the benchmark that runs now. Google Benchmark calls a benchmark's function once
// per repetition and several times more to choose its iteration count; a table of a million cards
// takes longer to build than all those runs take to measure, so the last fixture is kept for the
// next call with the same table, size and ids. Only one is kept, so that the tables of a million
// cards are never alive at once.
struct KeptFixture {
  std::shared_ptr<void> fixture;
  const void* table = nullptr;  // which Table, by the address of table_tag<Table>
  std::size_t count = 0;
  std::size_t id_length = 0;
};
KeptFixture kept_fixture;

template <typename Table>
constexpr char table_tag = 0;

template <typename Table>
Fixture<Table>& fixture_for(std::size_t count, std::size_t id_length) {
  KeptFixture& kept = kept_fixture;
  if (kept.fixture == nullptr || kept.table != &table_tag<Table> || kept.count != count ||
      kept.id_length != id_length) {
    kept.fixture.reset();  // the old tables go before the new ones are built
    kept.fixture = std::make_shared<Fixture<Table>>(count, id_length);
    kept = {kept.fixture, &table_tag<Table>, count, id_length};
  }
  return *static_cast<Fixture<Table>*>(kept.fixture.get());
}

std::size_t next(std::size_t i, std::size_t count) { return i + 1 == count ? 0 : i + 1; }

template <typename Table, std::size_t kIdLength>
void set_refreshing_existing(benchmark::State& state) {
  Fixture<Table>& fixture = fixture_for<Table>(static_cast<std::size_t>(state.range(0)), kIdLength);
  std::size_t i = 0;
  for (auto _ : state) {
    fixture.table.set_refreshing(fixture.present[i]);
    i = next(i, fixture.present.size());
  }
}

// A lookup of every card in turn: of the cards present, or of as many absent ids.
template <typename Table, std::size_t kIdLength, bool kPresent>
void lookup(benchmark::State& state) {
  const Fixture<Table>& fixture =
      fixture_for<Table>(static_cast<std::size_t>(state.range(0)), kIdLength);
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

// The heap a table of `count` cards holds, per card, in the counter bytes_per_card.
template <typename Table, std::size_t kIdLength>
void memory(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::vector<std::string> ids = make_ids("r-", count, kIdLength, 1);
  double per_card = 0;
  for (auto _ : state) {
    live_bytes = 0;
    counting_bytes = true;
    {
      Table table;
      for (const std::string& id : ids) table.set_refreshing(id);
      per_card = static_cast<double>(live_bytes) / static_cast<double>(count);
      benchmark::DoNotOptimize(table);
    }
    counting_bytes = false;
  }
  state.counters["bytes_per_card"] = per_card;
}

// Registers the operation `body` as `name` on the project's table and as `name`_<Anchor> on each
// anchor that was built, at each card count.
#define CARD_ANCHOR(name, anchor, body, ...) \
  BENCHMARK_TEMPLATE(body, anchor, __VA_ARGS__)->Name(#name "_" #anchor)->CARD_COUNTS
#if defined(CARDS_BENCH_HAVE_ABSL)
#define CARD_ABSL(name, body, ...)            \
  CARD_ANCHOR(name, Absl, body, __VA_ARGS__); \
  CARD_ANCHOR(name, AbslProjectHash, body, __VA_ARGS__)
#else
#define CARD_ABSL(name, body, ...) static_assert(true)
#endif
#if defined(CARDS_BENCH_HAVE_BOOST)
#define CARD_BOOST(name, body, ...)            \
  CARD_ANCHOR(name, Boost, body, __VA_ARGS__); \
  CARD_ANCHOR(name, BoostProjectHash, body, __VA_ARGS__)
#else
#define CARD_BOOST(name, body, ...) static_assert(true)
#endif
#define CARD_BENCHMARK(name, body, ...)                                     \
  BENCHMARK_TEMPLATE(body, Project, __VA_ARGS__)->Name(#name)->CARD_COUNTS; \
  CARD_ANCHOR(name, Std, body, __VA_ARGS__);                                \
  CARD_ANCHOR(name, StdProjectHash, body, __VA_ARGS__);                     \
  CARD_ABSL(name, body, __VA_ARGS__);                                       \
  CARD_BOOST(name, body, __VA_ARGS__)

#define CARD_COUNTS Arg(10)->Arg(100)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)
CARD_BENCHMARK(BM_SetRefreshingExisting, set_refreshing_existing, kShortIds);
CARD_BENCHMARK(BM_LookupHit, lookup, kShortIds, true);
CARD_BENCHMARK(BM_LookupMiss, lookup, kShortIds, false);
CARD_BENCHMARK(BM_InsertNew, insert_new, kShortIds);
CARD_BENCHMARK(BM_SetRefreshingExistingId32, set_refreshing_existing, kLongIds);
CARD_BENCHMARK(BM_LookupHitId32, lookup, kLongIds, true);
CARD_BENCHMARK(BM_LookupMissId32, lookup, kLongIds, false);
CARD_BENCHMARK(BM_InsertNewId32, insert_new, kLongIds);
#undef CARD_COUNTS

// One filling per table is enough: the count does not vary.
#define CARD_COUNTS Arg(1'000'000)->Iterations(1)->Repetitions(1)
CARD_BENCHMARK(BM_Memory, memory, kShortIds);
CARD_BENCHMARK(BM_MemoryId32, memory, kLongIds);
#undef CARD_COUNTS

}  // namespace
