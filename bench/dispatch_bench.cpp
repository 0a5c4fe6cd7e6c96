// The cost of dispatch_refresh_command over calling a backend directly. The backend does nothing,
// so what remains is the dispatcher's own work: choosing the operation and building the outcome.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "refresh/dispatch.h"
#include "refresh/refresh.h"

namespace {

using refresh::RefreshResult;

struct NullBackend {
  static RefreshResult refresh_all() { return refresh::RefreshSuccess{}; }
  static RefreshResult refresh_recipient(std::string_view recipient_id) {
    benchmark::DoNotOptimize(recipient_id.data());
    return refresh::RefreshSuccess{};
  }
};

void BM_DirectRefreshAll(benchmark::State& state) {
  for (auto _ : state) {
    RefreshResult result = NullBackend::refresh_all();
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_DirectRefreshAll);

void BM_DispatchAll(benchmark::State& state) {
  const NullBackend backend;
  for (auto _ : state) {
    refresh::RefreshOutcome outcome = refresh::dispatch_refresh_command(backend, refresh::All{});
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_DispatchAll);

// Both sides build the id text, as a caller must to issue the request.
void BM_DirectRefreshRecipient(benchmark::State& state) {
  for (auto _ : state) {
    std::string recipient_id = "r-1";
    RefreshResult result = NullBackend::refresh_recipient(recipient_id);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(recipient_id);
  }
}
BENCHMARK(BM_DirectRefreshRecipient);

void BM_DispatchRecipient(benchmark::State& state) {
  const NullBackend backend;
  for (auto _ : state) {
    refresh::RefreshOutcome outcome =
        refresh::dispatch_refresh_command(backend, refresh::Recipient{"r-1"});
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_DispatchRecipient);

}  // namespace
