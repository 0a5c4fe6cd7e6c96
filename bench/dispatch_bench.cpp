// The cost of dispatch_refresh_command beside its floor: hand-written code with the dispatcher's
// interface that does the same work with the same types (one backend call, the outcome built from
// the answer, the id and the message moved in). Each case runs against three backends: one that
// answers success and does nothing else, one that answers a failure with a fresh short message
// (kept inline by std::string, so no allocation hides the dispatch), and one compiled in another
// translation unit, whose answer the compiler cannot see.
//
// Every case is named BM_<Case>, its floor BM_<Case>_Baseline and the natural form (a std::visit
// that fills a default outcome, as most code would) BM_<Case>_Natural, registered side by side so
// that all three run in the same process; bench/run_benchmarks pairs them by name. How to read
// the pairs, and what the compilers make of them, is in docs/benchmarks.md.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "bench/dispatch_backends.h"
#include "refresh/dispatch.h"
#include "refresh/refresh.h"

namespace dispatch_bench {

// An absent text made by a call rather than written as a constant; see hand_written_dispatch.
inline std::optional<std::string> absent_text() { return std::nullopt; }

// The floor: what a programmer would write by hand for this one job, with the dispatcher's
// interface and types, one return statement for each kind of command and answer, and every field
// of each outcome a run-time value rather than a constant, as the dispatcher builds it. Declared
// inline, as the dispatcher is, so the compiler weighs inlining the two alike.
template <typename Backend>
inline refresh::RefreshOutcome hand_written_dispatch(const Backend& backend,
                                                     refresh::RefreshCommand command) {
  using refresh::RefreshFailure;
  if (auto* recipient = std::get_if<refresh::Recipient>(&command)) {
    refresh::RefreshResult answer = backend.refresh_recipient(recipient->recipient_id);
    auto* failure = std::get_if<RefreshFailure>(&answer);
    if (failure == nullptr) {
      return {std::move(recipient->recipient_id), failure == nullptr, absent_text()};
    }
    return {std::move(recipient->recipient_id), failure == nullptr, std::move(failure->message)};
  }
  refresh::RefreshResult answer = backend.refresh_all();
  auto* failure = std::get_if<RefreshFailure>(&answer);
  if (failure == nullptr) return {absent_text(), failure == nullptr, absent_text()};
  return {absent_text(), failure == nullptr, std::move(failure->message)};
}

// The natural form: what a C++ engineer would write without measuring, a std::visit with one
// lambda per alternative that fills a default-built outcome field by field. It shows what the
// dispatcher's unusual form (one return statement per answer, no constants; see refresh/dispatch.h)
// buys over plain code.
template <typename Backend>
refresh::RefreshOutcome natural_dispatch(const Backend& backend, refresh::RefreshCommand command) {
  const auto report = [](refresh::RefreshResult answer, refresh::RefreshOutcome& outcome) {
    if (auto* failure = std::get_if<refresh::RefreshFailure>(&answer)) {
      outcome.error = std::move(failure->message);
    } else {
      outcome.succeeded = true;
    }
  };
  return std::visit(
      [&](auto& alternative) {
        refresh::RefreshOutcome outcome;
        if constexpr (std::is_same_v<std::decay_t<decltype(alternative)>, refresh::Recipient>) {
          report(backend.refresh_recipient(alternative.recipient_id), outcome);
          outcome.recipient_id = std::move(alternative.recipient_id);
        } else {
          report(backend.refresh_all(), outcome);
        }
        return outcome;
      },
      command);
}

}  // namespace dispatch_bench

namespace {

using dispatch_bench::hand_written_dispatch;
using dispatch_bench::natural_dispatch;
using dispatch_bench::OpaqueBackend;
using refresh::All;
using refresh::Recipient;
using refresh::RefreshCommand;
using refresh::RefreshFailure;
using refresh::RefreshOutcome;
using refresh::RefreshResult;
using refresh::RefreshSuccess;

struct SucceedingBackend {
  static RefreshResult refresh_all() { return RefreshSuccess{}; }
  static RefreshResult refresh_recipient(std::string_view) { return RefreshSuccess{}; }
};

// The message is built on each call, as a backend reporting a fresh failure would.
struct FailingBackend {
  static RefreshResult refresh_all() { return RefreshFailure{std::string("all failed")}; }
  static RefreshResult refresh_recipient(std::string_view) {
    return RefreshFailure{std::string("card failed")};
  }
};

// Which form of dispatch a benchmark runs.
enum class Side { kDispatcher, kHandWritten, kNatural };

// Dispatches `command` in the form `side`.
template <Side side>
RefreshOutcome dispatch(const auto& backend, RefreshCommand command) {
  if constexpr (side == Side::kDispatcher) {
    return refresh::dispatch_refresh_command(backend, std::move(command));
  } else if constexpr (side == Side::kHandWritten) {
    return hand_written_dispatch(backend, std::move(command));
  } else {
    return natural_dispatch(backend, std::move(command));
  }
}

// Dispatches All once per iteration and releases the outcome.
template <Side side>
void dispatch_all(benchmark::State& state, const auto& backend) {
  for (auto _ : state) {
    RefreshOutcome outcome = dispatch<side>(backend, All{});
    benchmark::DoNotOptimize(outcome);
  }
}

// Builds a Recipient command for "r-1" and dispatches it once per iteration, as a caller issuing
// the request must; the id is short enough to stay inline in std::string.
template <Side side>
void dispatch_recipient(benchmark::State& state, const auto& backend) {
  for (auto _ : state) {
    RefreshOutcome outcome = dispatch<side>(backend, Recipient{"r-1"});
    benchmark::DoNotOptimize(outcome);
  }
}

template <Side side>
void BM_DispatchAll_Success(benchmark::State& state) {
  dispatch_all<side>(state, SucceedingBackend{});
}
template <Side side>
void BM_DispatchAll_Failure(benchmark::State& state) {
  dispatch_all<side>(state, FailingBackend{});
}
template <Side side>
void BM_DispatchAll_OpaqueSuccess(benchmark::State& state) {
  dispatch_all<side>(state, OpaqueBackend(false));
}
template <Side side>
void BM_DispatchAll_OpaqueFailure(benchmark::State& state) {
  dispatch_all<side>(state, OpaqueBackend(true));
}
template <Side side>
void BM_DispatchRecipient_Success(benchmark::State& state) {
  dispatch_recipient<side>(state, SucceedingBackend{});
}
template <Side side>
void BM_DispatchRecipient_Failure(benchmark::State& state) {
  dispatch_recipient<side>(state, FailingBackend{});
}
template <Side side>
void BM_DispatchRecipient_OpaqueSuccess(benchmark::State& state) {
  dispatch_recipient<side>(state, OpaqueBackend(false));
}
template <Side side>
void BM_DispatchRecipient_OpaqueFailure(benchmark::State& state) {
  dispatch_recipient<side>(state, OpaqueBackend(true));
}

// Registers a case, its floor and the natural form next to each other under the names the results
// script pairs.
#define DISPATCH_BENCHMARK(name)                                         \
  BENCHMARK_TEMPLATE(name, Side::kDispatcher)->Name(#name);              \
  BENCHMARK_TEMPLATE(name, Side::kHandWritten)->Name(#name "_Baseline"); \
  BENCHMARK_TEMPLATE(name, Side::kNatural)->Name(#name "_Natural")

DISPATCH_BENCHMARK(BM_DispatchAll_Success);
DISPATCH_BENCHMARK(BM_DispatchAll_Failure);
DISPATCH_BENCHMARK(BM_DispatchAll_OpaqueSuccess);
DISPATCH_BENCHMARK(BM_DispatchAll_OpaqueFailure);
DISPATCH_BENCHMARK(BM_DispatchRecipient_Success);
DISPATCH_BENCHMARK(BM_DispatchRecipient_Failure);
DISPATCH_BENCHMARK(BM_DispatchRecipient_OpaqueSuccess);
DISPATCH_BENCHMARK(BM_DispatchRecipient_OpaqueFailure);

}  // namespace
