// Card operations on the view state's own table (text_table::TextMap) beside the same steps on the
// hash maps a C++ engineer would otherwise reach for: std::unordered_map, and, when they were found
// at configure time, Abseil's absl::flat_hash_map and Boost's boost::unordered_flat_map. Each of
// those runs twice, with its own default hash and with the project's hash (TextHash's fast hash,
// the one every table uses unless ids collide; Boost is told that it avalanches, so that it does
// not mix it again), so that a reader can tell the table's cost from the hash's. Ids are short
// ("r-123", inside std::string's small-string buffer) or 32 bytes (beyond it), at 10 to 1,000,000
// cards.
//
// Every anchor does the project's steps: the setter copies the id into an owned std::string
// before the search, and one try_emplace of that copy hashes once and searches once; a lookup is
// by the caller's id and copies nothing.
//
// How a cell is timed, so that neither the branch predictor nor the machine's load can flatter
// one table: a cell (an operation, an id length, a card count) builds every table once, all of
// them together, a card at a time round the tables and each table in its own shuffled order of
// the ids (so that no table's memory is all allocated before another's), then runs rounds. In a
// round each table, in an order shuffled afresh, runs one lap: the same sequence of at least 16,384
// operations for every table, its ids in a shuffled order (at 10 cards, 1,639 shuffles of the ten
// ids one after another; a miss's lap, shuffles of at least 1,000 ids of no card, kLeastAbsentIds).
// Where a cell has more cards than a lap has operations, one shuffle of all its ids is cut into
// laps and each round runs the next one, so that a round meets cards no round touched just before,
// as a caller of a large table does: with one lap run again every round, its 16,384 cards
// (about 3 MB of one table's entries and keys) stay in the last-level cache, and a setter's or a
// hit's misses in memory are never measured. A lap's thread CPU time per operation is one sample;
// bench/run_benchmarks divides the project's sample by each anchor's of the same round and reports
// the median of those per-round ratios and their spread. The lap's ids are copies laid out in
// visiting order, so that the caller's ids are at hand and only the tables' own cache misses count.
//
// New cards: a lap fills fresh tables card by card, growth included, with at least 16,384 cards in
// all (1,639 tables of 10 cards, or one table at 100,000 cards and more); each table gets its own
// shuffled order. The empty tables are built, about 160 cards' worth at a time (16 tables of 10
// cards, one of 1,000), before the clock starts and released after it stops.
//
// The physical limit: in the cells of a million cards every round also runs a lap of dependent
// random reads (each read's address is the word the previous one read) over a block as large as
// the project's table there (242 MiB), in the same shuffled order as the tables, and its time per
// read is a series of its own ("DependentRead"), so that each table's time per operation can be
// read as a fraction of one memory access on this machine.
//
// Memory: each table filled with 1,000 to 1,000,000 cards, and the bytes the allocator handed out
// for it (malloc_usable_size of every live block, keys' own blocks included) divided by the cards.
//
// Every table of one process hashes under that process's random key, and at 10 to 1,000 cards
// where the ids fall, and which of them share a control byte, differs from key to key enough to
// move a cell by a tenth either way. bench/run_benchmarks therefore runs those cells in several
// processes and pools their rounds (--max-cards below).
//
// Usage: cards_bench [--quick] [--filter=REGEX] [--max-cards=N] [--out=FILE]. --quick stops at
// 10,000 cards and runs 5 rounds; --filter keeps the cells whose name (as BM_LookupHitId32/1000)
// matches; --max-cards drops the cells of more than N cards. The samples go to FILE (default:
// standard output) as JSON; bench/run_benchmarks reads them.
#include <benchmark/benchmark.h>
#include <time.h>  // NOLINT(modernize-deprecated-headers): clock_gettime is POSIX, not <ctime>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <regex>
#include <sstream>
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

#include "bench/heap_bytes.h"
#include "dashboard/card_view_state.h"
#include "dashboard/dashboard_view_state.h"
#include "text_table/text_hash.h"

namespace {

using dashboard::CardViewState;
using dashboard::RefreshState;

// The project: the view state and its card operations. A lookup is the cards map's own lookup, made
// on the map directly.
struct Project {
  void set_refreshing(std::string_view id) { view.set_card_refreshing(id, true); }
  // always_inline (so Anchor::find): each lookup then runs inside the lap's loop, as a caller's
  // lookup of the map itself would; g++ 12 otherwise kept this one and Abseil's a call and inlined
  // Boost's, and the call alone took g++'s miss at a million cards from 1.01 to 1.12 of the faster
  // map (docs/benchmarks.md).
  [[gnu::always_inline]] const CardViewState* find(const std::string& id) const {
    const auto* entry = view.cards.find(id);
    return entry == nullptr ? nullptr : &entry->value;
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
  [[gnu::always_inline]] const CardViewState* find(const std::string& id) const {
    const auto entry = cards.find(id);
    return entry == cards.end() ? nullptr : &entry->second;
  }

  Map cards;
};

// The project's hash, for the anchors: TextHash's fast hash, as every TextMap uses it. Its output
// is already well mixed in every bit, which Boost's tables take from is_avalanching.
struct ProjectHash {
  using is_transparent = void;
  using is_avalanching = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return text_table::TextHash::fast(text);
  }
};

enum class Operation { SetRefreshingExisting, LookupHit, LookupMiss, InsertNew };
constexpr Operation kOperations[] = {Operation::SetRefreshingExisting, Operation::LookupHit,
                                     Operation::LookupMiss, Operation::InsertNew};

const char* operation_name(Operation operation) {
  switch (operation) {
    case Operation::SetRefreshingExisting:
      return "SetRefreshingExisting";
    case Operation::LookupHit:
      return "LookupHit";
    case Operation::LookupMiss:
      return "LookupMiss";
    case Operation::InsertNew:
      return "InsertNew";
  }
  return "";
}

// The least number of operations in one lap.
constexpr std::size_t kLapOperations = 16'384;
// The least number of ids of no card a cell's misses look up. Which absent ids share a control
// byte with a card, or land in an overflowed group, depends on the process's hash key: with only
// as many absent ids as cards, one or two unlucky ids among ten moved the miss at 10 cards from
// 0.77 to 1.35 of the faster map between 9 processes (0.90 to 0.97 with 1,000 absent ids).
constexpr std::size_t kLeastAbsentIds = 1'000;

// What the laps of a cell visit, the same for every table. Round r runs present[r % size] (and
// absent[r % size]).
struct Laps {
  std::vector<std::vector<std::string>> present;  // ids of cards in the tables, in visiting order
  std::vector<std::vector<std::string>> absent;   // ids of no card, at least kLeastAbsentIds
  std::vector<std::vector<std::string>> fills;    // new cards: one fresh table per list
};

// `count` distinct ids that start with `prefix`, in order. With a length, each id is padded with
// zeros after the prefix to exactly that many bytes.
std::vector<std::string> make_ids(std::string_view prefix, std::size_t count, std::size_t length) {
  std::vector<std::string> ids;
  ids.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    std::string id(prefix);
    if (length > id.size() + number.size()) id.append(length - id.size() - number.size(), '0');
    id += number;
    ids.push_back(std::move(id));
  }
  return ids;
}

// The laps over `ids`: with at most kLapOperations ids, one lap of shuffles of the whole list one
// after another, cut at kLapOperations; with more, one shuffle of every id cut into as many laps
// of at least kLapOperations ids as it holds.
std::vector<std::vector<std::string>> laps_of(const std::vector<std::string>& ids,
                                              std::mt19937_64& random) {
  std::vector<std::size_t> order(ids.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (ids.size() > kLapOperations) {
    std::shuffle(order.begin(), order.end(), random);
    const std::size_t count = ids.size() / kLapOperations;
    const std::size_t length = ids.size() / count;
    std::vector<std::vector<std::string>> laps(count);
    for (std::size_t lap = 0; lap < count; ++lap) {
      laps[lap].reserve(length);
      for (std::size_t i = lap * length; i < (lap + 1) * length; ++i) {
        laps[lap].push_back(ids[order[i]]);
      }
    }
    return laps;
  }
  std::vector<std::string> lap;
  lap.reserve(kLapOperations);
  while (lap.size() < kLapOperations) {
    std::shuffle(order.begin(), order.end(), random);
    for (const std::size_t i : order) {
      if (lap.size() == kLapOperations) break;
      lap.push_back(ids[i]);
    }
  }
  return {std::move(lap)};
}

// A table under test, behind one virtual call per lap.
class Contender {
 public:
  Contender() = default;
  Contender(const Contender&) = delete;
  Contender& operator=(const Contender&) = delete;
  virtual ~Contender() = default;

  virtual const char* name() const = 0;
  // Starts the fresh table of a cell.
  virtual void create() = 0;
  // Gives the cell's table a card for `id`, through the setter.
  virtual void add(const std::string& id) = 0;
  virtual void release() = 0;
  // Runs the lap of `operation` for round `round` and returns its thread CPU time in seconds.
  virtual double run(Operation operation, const Laps& laps, std::size_t round) = 0;
  // The bytes per card the allocator hands out for a table of `ids`.
  virtual double bytes_per_card(const std::vector<std::string>& ids) = 0;
};

double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Cells of at least this many cards run the dependent reads beside the tables.
constexpr std::size_t kDependentReadCards = 1'000'000;

// A chain of dependent reads through `bytes` of memory: one 64-byte line after another in a
// random cycle through every line (Sattolo's shuffle), each read's address taken from the word
// the previous read returned, so that no two reads overlap.
class DependentReads {
 public:
  DependentReads(std::size_t bytes, std::mt19937_64& random) : next_(bytes / sizeof(Line)) {
    std::vector<std::size_t> order(next_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    for (std::size_t i = order.size() - 1; i > 0; --i) {
      std::swap(order[i], order[std::uniform_int_distribution<std::size_t>(0, i - 1)(random)]);
    }
    for (std::size_t i = 0; i < order.size(); ++i) next_[i].next = order[i];
  }

  // Runs `reads` dependent reads on from where the last lap stopped; returns the lap's thread CPU
  // time in seconds.
  double run(std::size_t reads) {
    std::size_t at = at_;
    const double start = thread_seconds();
    for (std::size_t i = 0; i < reads; ++i) at = next_[at].next;
    const double seconds = thread_seconds() - start;
    at_ = at;
    benchmark::DoNotOptimize(at_);
    return seconds;
  }

 private:
  struct alignas(64) Line {
    std::size_t next;
  };
  std::vector<Line> next_;
  std::size_t at_ = 0;
};

// The bytes of the project's table at a million cards: 131,072 groups of 15 entries of 128 bytes
// and 16 control bytes.
constexpr std::size_t kDependentReadBytes = std::size_t{131'072} * (15 * 128 + 16);

template <typename Table>
class ContenderOf final : public Contender {
 public:
  explicit ContenderOf(const char* name) : name_(name) {}

  const char* name() const override { return name_; }

  void create() override { table_ = std::make_unique<Table>(); }
  void add(const std::string& id) override { table_->set_refreshing(id); }
  void release() override { table_.reset(); }

  double run(Operation operation, const Laps& laps, std::size_t round) override {
    if (operation == Operation::InsertNew) return run_insert_new(laps);
    const std::vector<std::string>& present = laps.present[round % laps.present.size()];
    const std::vector<std::string>& absent = laps.absent[round % laps.absent.size()];
    const double start = thread_seconds();
    switch (operation) {
      case Operation::SetRefreshingExisting:
        for (const std::string& id : present) table_->set_refreshing(id);
        benchmark::ClobberMemory();
        break;
      case Operation::LookupHit:
        for (const std::string& id : present) benchmark::DoNotOptimize(table_->find(id));
        break;
      case Operation::LookupMiss:
        for (const std::string& id : absent) benchmark::DoNotOptimize(table_->find(id));
        break;
      case Operation::InsertNew:
        break;
    }
    return thread_seconds() - start;
  }

  // New cards go into fresh tables built before the clock starts and released after it stops, a
  // few tables at a time: what is timed is the cards' insertion, growth included, not the making
  // or releasing of the table around them (for the project a whole view state, nine tables and
  // more), and the few tables stay in the caches as one table would.
  double run_insert_new(const Laps& laps) {
    // About 160 cards' worth of tables at once: 16 tables of 10 cards, one of 1,000.
    const std::size_t tables_at_once = std::max<std::size_t>(1, 160 / laps.fills.front().size());
    double seconds = 0;
    for (std::size_t done = 0; done < laps.fills.size(); done += tables_at_once) {
      const std::size_t count = std::min(tables_at_once, laps.fills.size() - done);
      auto fresh = std::make_unique<Table[]>(count);
      const double start = thread_seconds();
      for (std::size_t i = 0; i < count; ++i) {
        for (const std::string& id : laps.fills[done + i]) fresh[i].set_refreshing(id);
        benchmark::DoNotOptimize(fresh[i]);
      }
      seconds += thread_seconds() - start;
    }
    return seconds;
  }

  double bytes_per_card(const std::vector<std::string>& ids) override {
    const heap_bytes::HeapBytes counted;
    Table table;
    for (const std::string& id : ids) table.set_refreshing(id);
    benchmark::DoNotOptimize(table);
    return static_cast<double>(counted.held()) / static_cast<double>(ids.size());
  }

 private:
  const char* name_;
  std::unique_ptr<Table> table_;
};

std::vector<std::unique_ptr<Contender>> contenders() {
  std::vector<std::unique_ptr<Contender>> all;
  const auto add = [&all]<typename Table>(const char* name, Table* /*type*/) {
    all.push_back(std::make_unique<ContenderOf<Table>>(name));
  };
  add("Project", static_cast<Project*>(nullptr));
  add("Std", static_cast<Anchor<std::unordered_map<std::string, CardViewState>>*>(nullptr));
  add("StdProjectHash",
      static_cast<
          Anchor<std::unordered_map<std::string, CardViewState, ProjectHash, std::equal_to<>>>*>(
          nullptr));
#if defined(CARDS_BENCH_HAVE_ABSL)
  add("Absl", static_cast<Anchor<absl::flat_hash_map<std::string, CardViewState>>*>(nullptr));
  add("AbslProjectHash",
      static_cast<
          Anchor<absl::flat_hash_map<std::string, CardViewState, ProjectHash, std::equal_to<>>>*>(
          nullptr));
#endif
#if defined(CARDS_BENCH_HAVE_BOOST)
  add("Boost",
      static_cast<Anchor<boost::unordered_flat_map<std::string, CardViewState>>*>(nullptr));
  add("BoostProjectHash",
      static_cast<Anchor<
          boost::unordered_flat_map<std::string, CardViewState, ProjectHash, std::equal_to<>>>*>(
          nullptr));
#endif
  return all;
}

struct Options {
  bool quick = false;
  std::regex filter{".*"};
  std::size_t max_cards = std::numeric_limits<std::size_t>::max();
  std::string out;
};

std::string cell_name(Operation operation, std::size_t id_length, std::size_t cards) {
  return std::string("BM_") + operation_name(operation) + (id_length == 0 ? "" : "Id32") + "/" +
         std::to_string(cards);
}

// Writes `values` as a JSON array.
void write_array(std::ostream& out, const std::vector<double>& values) {
  out << '[';
  for (std::size_t i = 0; i < values.size(); ++i) out << (i == 0 ? "" : ",") << values[i];
  out << ']';
}

int run(const Options& options) {
  std::vector<std::size_t> counts =
      options.quick ? std::vector<std::size_t>{10, 100, 1'000, 10'000}
                    : std::vector<std::size_t>{10, 100, 1'000, 10'000, 100'000, 1'000'000};
  std::erase_if(counts, [&options](std::size_t count) { return count > options.max_cards; });
  // A cell runs at least kMinRounds and at most kMaxRounds rounds, and stops adding rounds once
  // it has run for kCellSeconds.
  const std::size_t min_rounds = options.quick ? 3 : 11;
  const std::size_t max_rounds = options.quick ? 5 : 61;
  constexpr double kCellSeconds = 8;

  std::vector<std::unique_ptr<Contender>> tables = contenders();
  std::ostringstream json;
  json.precision(6);
  json << R"({"compiler":")" << __VERSION__ << R"(","lap_operations":)" << kLapOperations
       << ",\"tables\":[";
  for (std::size_t t = 0; t < tables.size(); ++t) {
    json << (t == 0 ? "" : ",") << '"' << tables[t]->name() << '"';
  }
  json << "],\"cells\":[";
  bool first_cell = true;
  // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp): a fixed seed, so every run visits the same ids
  std::mt19937_64 random(20261221);
  std::unique_ptr<DependentReads> dependent_reads;

  for (const std::size_t id_length : {std::size_t{0}, std::size_t{32}}) {
    for (const std::size_t count : counts) {
      std::vector<Operation> operations;
      for (const Operation operation : kOperations) {
        if (std::regex_search(cell_name(operation, id_length, count), options.filter)) {
          operations.push_back(operation);
        }
      }
      if (operations.empty()) continue;

      const std::vector<std::string> ids = make_ids("r-", count, id_length);
      // Each table's own order of adding the cards.
      std::vector<std::vector<std::size_t>> build_orders(tables.size());
      for (auto& build_order : build_orders) {
        build_order.resize(count);
        std::iota(build_order.begin(), build_order.end(), std::size_t{0});
        std::shuffle(build_order.begin(), build_order.end(), random);
      }
      Laps laps;
      laps.present = laps_of(ids, random);
      laps.absent = laps_of(make_ids("x-", std::max(count, kLeastAbsentIds), id_length), random);
      for (std::size_t cards = 0; cards < kLapOperations; cards += count) {
        std::vector<std::string> fill = ids;
        std::shuffle(fill.begin(), fill.end(), random);
        laps.fills.push_back(std::move(fill));
      }

      for (const Operation operation : operations) {
        const std::string name = cell_name(operation, id_length, count);
        std::cerr << name << std::flush;
        const bool needs_table = operation != Operation::InsertNew;
        if (needs_table) {
          // Every table is built at once, one card at a time round the tables, each in its own
          // order: so that no table's entries and keys are all allocated before another's (at a
          // million cards, the 32-byte setter's ratio moved by about 0.15 with which table was
          // built first), and so that a key's neighbours in memory, which may share its cache
          // line, are other tables' keys of other ids, which the same lap seldom visits.
          for (auto& table : tables) table->create();
          for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t t = 0; t < tables.size(); ++t) tables[t]->add(ids[build_orders[t][i]]);
          }
        }
        const auto operations_per_lap =
            static_cast<double>(operation == Operation::LookupMiss  ? laps.absent.front().size()
                                : operation == Operation::InsertNew ? laps.fills.size() * count
                                                                    : laps.present.front().size());
        // The dependent reads, where the cell has them, run as one more entry of the order.
        const bool with_reads = count >= kDependentReadCards;
        if (with_reads && !dependent_reads) {
          dependent_reads = std::make_unique<DependentReads>(kDependentReadBytes, random);
          dependent_reads->run(kLapOperations);
        }
        std::vector<std::vector<double>> samples(tables.size() + (with_reads ? 1 : 0));
        std::vector<std::size_t> order(samples.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        // One round first that counts for nothing: it brings each table's memory in. (It runs lap
        // 0, so that the counted rounds start on a lap it has not touched.)
        for (auto& table : tables) table->run(operation, laps, 0);
        const double start = thread_seconds();
        for (std::size_t round = 0;
             round < max_rounds && (round < min_rounds || thread_seconds() - start < kCellSeconds);
             ++round) {
          std::shuffle(order.begin(), order.end(), random);
          for (const std::size_t t : order) {
            if (t == tables.size()) {
              samples[t].push_back(dependent_reads->run(kLapOperations) * 1e9 /
                                   static_cast<double>(kLapOperations));
              continue;
            }
            samples[t].push_back(tables[t]->run(operation, laps, round + 1) * 1e9 /
                                 operations_per_lap);
          }
        }
        if (needs_table) {
          for (auto& table : tables) table->release();
        }
        std::cerr << ": " << samples[0].size() << " rounds\n";

        json << (first_cell ? "" : ",") << R"({"name":")" << name << R"(","operation":")"
             << operation_name(operation) << R"(","id_length":)" << id_length
             << ",\"cards\":" << count << ",\"ns_per_operation\":{";
        first_cell = false;
        for (std::size_t t = 0; t < tables.size(); ++t) {
          json << (t == 0 ? "" : ",") << '"' << tables[t]->name() << "\":";
          write_array(json, samples[t]);
        }
        if (with_reads) {
          json << R"(,"DependentRead":)";
          write_array(json, samples.back());
        }
        json << "}}";
      }
    }
  }

  json << "],\"memory\":[";
  bool first_memory = true;
  for (const std::size_t id_length : {std::size_t{0}, std::size_t{32}}) {
    for (const std::size_t count : counts) {
      if (count < 1'000) continue;
      const std::string name =
          std::string("BM_Memory") + (id_length == 0 ? "" : "Id32") + "/" + std::to_string(count);
      if (!std::regex_search(name, options.filter)) continue;
      std::vector<std::string> ids = make_ids("r-", count, id_length);
      std::shuffle(ids.begin(), ids.end(), random);
      json << (first_memory ? "" : ",") << R"({"name":")" << name << R"(","id_length":)"
           << id_length << ",\"cards\":" << count << ",\"bytes_per_card\":{";
      first_memory = false;
      for (std::size_t t = 0; t < tables.size(); ++t) {
        json << (t == 0 ? "" : ",") << '"' << tables[t]->name()
             << "\":" << tables[t]->bytes_per_card(ids);
      }
      json << "}}";
      std::cerr << name << '\n';
    }
  }
  json << "]}\n";

  if (options.out.empty()) {
    std::cout << json.str();
    return std::cout ? 0 : 1;
  }
  std::ofstream file(options.out);
  file << json.str();
  return file ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) try {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--quick") {
      options.quick = true;
    } else if (argument.starts_with("--filter=")) {
      options.filter = std::regex(std::string(argument.substr(9)));
    } else if (argument.starts_with("--max-cards=")) {
      options.max_cards = std::stoul(std::string(argument.substr(12)));
    } else if (argument.starts_with("--out=")) {
      options.out = std::string(argument.substr(6));
    } else {
      std::cerr << "usage: cards_bench [--quick] [--filter=REGEX] [--max-cards=N] [--out=FILE]\n";
      return 2;
    }
  }
  return run(options);
} catch (const std::exception& error) {
  std::cerr << "cards_bench: " << error.what() << '\n';
  return 1;
}
