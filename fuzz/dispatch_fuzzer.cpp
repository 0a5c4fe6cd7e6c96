// Drives dispatch_refresh_command against a ScriptedRefreshBackend with random commands, ids and
// switch settings, and checks every outcome and the call log against the rules:
//   All            -> logs "all"; outcome (absent, !fail_global,
//                     fail_global ? "global refresh failed" : absent)
//   Recipient id   -> logs "recipient:" + id verbatim; outcome (id, failing != id,
//                     failing == id ? "recipient refresh failed" : absent)
// Each dispatch adds exactly one log entry, and the log keeps call order: its length and newest
// entry are checked after every dispatch, the whole log every kLogInterval operations and at the
// end.
//
// The input is a stream of records, one operation each:
//   op byte o, then by o & 3:
//     0  dispatch All
//     1  dispatch Recipient with the next id (fuzz_input.h)
//     2  set fail_global to (o >> 2) & 1
//     3  set failing_recipient to the next id when (o >> 2) & 1, else clear it
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "refresh/dispatch.h"
#include "refresh/refresh.h"
#include "scenarios/scripted_refresh_backend.h"

namespace {

constexpr std::size_t kLogInterval = 16;

// What the backend's switches hold and what its log must read, kept apart from the backend.
struct Expected {
  bool fail_global = false;
  std::optional<std::string> failing_recipient;
  std::vector<std::string> calls;
};

void check_newest_call(const scenarios::ScriptedRefreshBackend& backend, const Expected& expected) {
  const auto calls = backend.calls.read();
  FUZZ_CHECK(calls->size() == expected.calls.size());
  FUZZ_CHECK(calls->back() == expected.calls.back());
}

void dispatch_all(const scenarios::ScriptedRefreshBackend& backend, Expected& expected) {
  const refresh::RefreshOutcome outcome =
      refresh::dispatch_refresh_command(backend, refresh::All{});
  expected.calls.emplace_back("all");
  FUZZ_CHECK(!outcome.recipient_id.has_value());
  FUZZ_CHECK(outcome.succeeded == !expected.fail_global);
  if (expected.fail_global) {
    FUZZ_CHECK(outcome.error == std::optional<std::string>("global refresh failed"));
  } else {
    FUZZ_CHECK(!outcome.error.has_value());
  }
  check_newest_call(backend, expected);
}

void dispatch_recipient(const scenarios::ScriptedRefreshBackend& backend, Expected& expected,
                        const std::string& id) {
  const refresh::RefreshOutcome outcome =
      refresh::dispatch_refresh_command(backend, refresh::Recipient{id});
  expected.calls.push_back("recipient:" + id);
  const bool fails = expected.failing_recipient == id;
  FUZZ_CHECK(outcome.recipient_id == std::optional<std::string>(id));
  FUZZ_CHECK(outcome.succeeded == !fails);
  if (fails) {
    FUZZ_CHECK(outcome.error == std::optional<std::string>("recipient refresh failed"));
  } else {
    FUZZ_CHECK(!outcome.error.has_value());
  }
  check_newest_call(backend, expected);
}

void check_whole_log(const scenarios::ScriptedRefreshBackend& backend, const Expected& expected) {
  FUZZ_CHECK(*backend.calls.read() == expected.calls);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteReader input(data, size);
  fuzz::IdSource ids;
  const scenarios::ScriptedRefreshBackend backend;
  Expected expected;

  for (std::size_t operation = 1; !input.empty(); ++operation) {
    const std::uint8_t op = input.byte();
    const bool flag = ((op >> 2) & 1) != 0;
    switch (op & 3) {
      case 0:
        dispatch_all(backend, expected);
        break;
      case 1:
        dispatch_recipient(backend, expected, ids.next(input));
        break;
      case 2:
        backend.fail_global.set(flag);
        expected.fail_global = flag;
        break;
      default: {
        std::optional<std::string> failing;
        if (flag) failing = ids.next(input);
        backend.failing_recipient.set(failing);
        expected.failing_recipient = std::move(failing);
        break;
      }
    }
    if (operation % kLogInterval == 0) check_whole_log(backend, expected);
  }
  check_whole_log(backend, expected);
  return 0;
}
