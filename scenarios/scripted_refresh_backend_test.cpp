/*
 * Pins down the scripted backend that scenarios dispatch against, partly by calling it directly
 * and partly through the refresh dispatcher. Each test builds its own const backend, turns
 * failures on or off through the backend's cells, makes calls, and then compares both the results
 * and the call log. The last test holds a cell open across a call to show which step is refused,
 * which also fixes the order inside a call: log first, then read the switch.
 */
#include "scenarios/scripted_refresh_backend.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "refresh/dispatch.h"
#include "refresh/test_printers.h"

namespace scenarios {
namespace {

using refresh::RefreshFailure;
using refresh::RefreshResult;
using Calls = std::vector<std::string>;

// The message of a failure, or nothing for a success.
std::optional<std::string> failure_message(const RefreshResult& result) {
  if (const auto* failure = std::get_if<RefreshFailure>(&result)) return failure->message;
  return std::nullopt;
}

TEST(ScriptedRefreshBackendTest, StartsEmptyWithNoFailureSwitched) {
  const ScriptedRefreshBackend backend;
  EXPECT_TRUE(backend.calls.read()->empty());
  EXPECT_EQ(*backend.failing_recipient.read(), std::nullopt);
  EXPECT_FALSE(*backend.fail_global.read());
}

// The log has three entries although the middle call failed, which shows that failing calls are
// logged too.
TEST(ScriptedRefreshBackendTest, RefreshAllLogsAndFailsOnlyWhenTheGlobalSwitchIsOn) {
  const ScriptedRefreshBackend backend;
  backend.failing_recipient.set("r-1");  // has no effect on refresh_all
  EXPECT_EQ(failure_message(backend.refresh_all()), std::nullopt);

  backend.fail_global.set(true);
  EXPECT_EQ(failure_message(backend.refresh_all()), "global refresh failed");

  backend.fail_global.set(false);
  EXPECT_EQ(failure_message(backend.refresh_all()), std::nullopt);

  EXPECT_EQ(*backend.calls.read(), (Calls{"all", "all", "all"}));
}

// Matching is by bytes and length, so case, blanks and prefixes all count as different ids. The
// strings with an embedded NUL are built with an explicit length of 3 (r, NUL, 1), because a plain
// literal would stop at the NUL and turn the case into a comparison of "r" with "r".
TEST(ScriptedRefreshBackendTest, RefreshRecipientFailsForExactlyTheFailingId) {
  const struct {
    const char* name;
    std::optional<std::string> failing;
    std::string id;
    bool fails;
  } cases[] = {
      {"same id", "r-1", "r-1", true},
      {"other id", "r-1", "r-2", false},
      {"other case", "r-1", "R-1", false},
      {"trailing blank", "r-1", "r-1 ", false},
      {"leading blank", "r-1", " r-1", false},
      {"prefix", "r-1", "r-", false},
      {"embedded NUL, same", std::string("r\0001", 3), std::string("r\0001", 3), true},
      {"embedded NUL, cut short", std::string("r\0001", 3), "r", false},
      {"not UTF-8, same", "\xff\xfe", "\xff\xfe", true},
      {"empty id, switch off", std::nullopt, "", false},
      {"empty id, other id failing", "r-1", "", false},
      {"empty id, empty id failing", "", "", true},
      {"long id, same", std::string(std::size_t{1} << 20, 'x'),
       std::string(std::size_t{1} << 20, 'x'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh backend for each case keeps the log down to the single entry compared below.
    const ScriptedRefreshBackend backend;
    backend.fail_global.set(true);  // has no effect on refresh_recipient
    backend.failing_recipient.set(c.failing);

    const RefreshResult result = backend.refresh_recipient(c.id);

    EXPECT_EQ(failure_message(result),
              c.fails ? std::optional<std::string>("recipient refresh failed") : std::nullopt);
    // Logged verbatim whether or not the call failed.
    EXPECT_EQ(*backend.calls.read(), Calls{"recipient:" + c.id});
  }
}

// The second failing call shows that a failure does not use up the switch: it holds until it is
// set to something else.
TEST(ScriptedRefreshBackendTest, FailureDoesNotStickOnceTheSwitchIsCleared) {
  const ScriptedRefreshBackend backend;
  backend.failing_recipient.set("r-1");
  EXPECT_EQ(failure_message(backend.refresh_recipient("r-1")), "recipient refresh failed");
  EXPECT_EQ(failure_message(backend.refresh_recipient("r-1")), "recipient refresh failed");
  backend.failing_recipient.set(std::nullopt);
  EXPECT_EQ(failure_message(backend.refresh_recipient("r-1")), std::nullopt);
  EXPECT_EQ(*backend.calls.read(), (Calls{"recipient:r-1", "recipient:r-1", "recipient:r-1"}));
}

TEST(ScriptedRefreshBackendTest, DispatchReachesItThroughConstAccess) {
  const ScriptedRefreshBackend backend;
  backend.failing_recipient.set("r-2");
  EXPECT_TRUE(refresh::dispatch_refresh_command(backend, refresh::All{}).succeeded);
  // The outcome carries the recipient's id, the failed flag and the backend's message unchanged.
  EXPECT_EQ(refresh::dispatch_refresh_command(backend, refresh::Recipient{"r-2"}),
            (refresh::RefreshOutcome{"r-2", false, "recipient refresh failed"}));
  EXPECT_EQ(*backend.calls.read(), (Calls{"all", "recipient:r-2"}));
}

TEST(ScriptedRefreshBackendTest, CallingWhileAFieldIsOpenIsCaughtAsAConflict) {
  const ScriptedRefreshBackend backend;
  {
    // This read access stays open to the end of the block, so the append that begins either
    // operation is refused and nothing is logged.
    const auto log = backend.calls.read();
    EXPECT_THROW(backend.refresh_all(), ConflictingAccess);
    EXPECT_THROW(backend.refresh_recipient("r-1"), ConflictingAccess);
  }
  {
    // The log is free here, so "recipient:r-1" is appended before the read of the open switch
    // throws.
    const auto switch_open = backend.failing_recipient.write();
    EXPECT_THROW(backend.refresh_recipient("r-1"), ConflictingAccess);
  }
  {
    const auto switch_open = backend.fail_global.write();
    // The exception also passes through the dispatcher instead of being turned into a failed
    // outcome.
    EXPECT_THROW(refresh::dispatch_refresh_command(backend, refresh::All{}), ConflictingAccess);
  }
  // The refused appends never happened; the two calls whose switch read was refused were logged
  // first, as every call is.
  EXPECT_EQ(*backend.calls.read(), (Calls{"recipient:r-1", "all"}));
}

}  // namespace
}  // namespace scenarios
