// The demo backend's one story about who can be reached, its hold, and its stop. Calls run on
// threads of the test's own where a call must be seen waiting.
#include <QStringList>
#include <QTest>
#include <chrono>
#include <future>
#include <stop_token>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "delayed_backend.h"
#include "refresh/refresh.h"

namespace desktop_dashboard {
namespace {

using namespace std::chrono_literals;

// "ok" or the failure's message.
QString answer(const refresh::RefreshResult& result) {
  // get_if gives null when the result holds another alternative, so whatever is not a
  // RefreshFailure reads as "ok".
  if (const auto* failure = std::get_if<refresh::RefreshFailure>(&result)) {
    return QString::fromStdString(failure->message);
  }
  return QStringLiteral("ok");
}

// "ok", or the failure's message and then each recipient named, as "| id: message".
QString answer(const refresh::RefreshAllAnswer& named) {
  // The text starts with what the other overload says of the combined result. The names follow in
  // the order of `failed`, so a comparison checks their order too.
  QString text = answer(named.result);
  for (const refresh::RecipientFailure& failure : named.failed) {
    // Both values go into one arg() call, which fills the places in a single pass: a "%1" inside
    // an id or a message stays as it is.
    text += QStringLiteral(" | %1: %2")
                .arg(QString::fromStdString(failure.recipient_id),
                     QString::fromStdString(failure.message));
  }
  return text;
}

// Keeps the order and any duplicates; an empty list becomes an empty vector.
std::vector<std::string> to_ids(const QStringList& values) {
  std::vector<std::string> ids;
  for (const QString& value : values) ids.push_back(value.toStdString());
  return ids;
}

}  // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which supply the rows
// for the slot of the same name. Each test makes its own backend, so no failure, hold or stop
// carries over. Tests of waiting start the call with std::async, wait until calls() shows it, and
// only then act. Their futures are declared after the backend, so they are destroyed first, and
// each waits for its thread: no call outlives the backend it refers to.
class DelayedBackendTest : public QObject {
  Q_OBJECT

 private slots:
  void everyCallThatCoversARecipientTellsTheSameStory_data();
  void everyCallThatCoversARecipientTellsTheSameStory();
  void refreshAllByRecipientNamesWhomItCouldNotReach_data();
  void refreshAllByRecipientNamesWhomItCouldNotReach();
  void aCalledOffRefreshAllNamesNoOne();
  void failuresCanBeLiftedWhileRunning();
  void aHoldWaitsUntilReleased();
  void stopEndsAWaitingCallAtOnce();
  void callsCoveringAHangingRecipientWaitUntilStopped();
  void aHungCallEndsWhenCalledOffAndAHardHungOneDoesNot();
};

// Each call is "all" or a recipient id; the answers are "ok" or the message.
void DelayedBackendTest::everyCallThatCoversARecipientTellsTheSameStory_data() {
  // Each row must stream its values in the order and with the types of these columns, and QFETCH
  // finds them by name. Calls and answers pair up by position.
  QTest::addColumn<QStringList>("unreachable");
  QTest::addColumn<QStringList>("unreachable_once");
  QTest::addColumn<bool>("service_down");
  QTest::addColumn<QStringList>("calls");
  QTest::addColumn<QStringList>("answers");
  QTest::newRow("everyone reachable") << QStringList{} << QStringList{} << false
                                      << QStringList{"all", "r-1"} << QStringList{"ok", "ok"};
  // The r-1 between the failures shows that r-3 affects only calls that cover it, and the repeats
  // show that the failure lasts.
  QTest::newRow("an unreachable recipient fails its own refresh and every refresh-all")
      << QStringList{"r-3"} << QStringList{} << false
      << QStringList{"r-3", "all", "r-1", "all", "r-3"}
      << QStringList{"cannot reach r-3", "cannot reach r-3", "ok", "cannot reach r-3",
                     "cannot reach r-3"};
  // r-7 fails one call only, so the first answer lists r-3, r-5, r-7 and the second r-3, r-5.
  QTest::newRow("refresh-all names every unreachable recipient")
      << QStringList{"r-3", "r-5"} << QStringList{"r-7"} << false << QStringList{"all", "all"}
      << QStringList{"cannot reach r-3, r-5, r-7", "cannot reach r-3, r-5"};
  // The leading r-1 does not cover r-3 and leaves its failure unspent; the first refresh-all
  // spends it, so r-3 and the last refresh-all succeed.
  QTest::newRow("a one-call failure is used up by refresh-all")
      << QStringList{} << QStringList{"r-3"} << false << QStringList{"r-1", "all", "r-3", "all"}
      << QStringList{"ok", "cannot reach r-3", "ok", "ok"};
  QTest::newRow("a one-call failure is used up by its own refresh")
      << QStringList{} << QStringList{"r-3"} << false << QStringList{"r-3", "r-3", "all"}
      << QStringList{"cannot reach r-3", "ok", "ok"};
  // r-3 is unreachable as well, yet the refresh-all gives the service's message: that failure
  // comes before any recipient's.
  QTest::newRow("the service down fails everything")
      << QStringList{"r-3"} << QStringList{} << true << QStringList{"r-1", "all"}
      << QStringList{"cannot reach the service", "cannot reach the service"};
}

void DelayedBackendTest::everyCallThatCoversARecipientTellsTheSameStory() {
  QFETCH(QStringList, unreachable);
  QFETCH(QStringList, unreachable_once);
  QFETCH(bool, service_down);
  QFETCH(QStringList, calls);
  QFETCH(QStringList, answers);
  // One backend takes the whole row, because a once-only failure must be remembered from call to
  // call. With no delay and nothing hanging, the calls can run on the test's own thread.
  const DelayedRefreshBackend backend({.delay = 0ms,
                                       .unreachable = to_ids(unreachable),
                                       .unreachable_once = to_ids(unreachable_once),
                                       .service_down = service_down});
  QStringList got;
  for (const QString& call : calls) {
    got << answer(call == QStringLiteral("all") ? backend.refresh_all()
                                                : backend.refresh_recipient(call.toStdString()));
  }
  // Comparing whole lists also fails on a missing or extra answer.
  QCOMPARE(got, answers);
}

// Each call is "all" (refresh_all_by_recipient) or a recipient id, as above.
void DelayedBackendTest::refreshAllByRecipientNamesWhomItCouldNotReach_data() {
  QTest::addColumn<QStringList>("unreachable");
  QTest::addColumn<QStringList>("unreachable_once");
  QTest::addColumn<bool>("service_down");
  QTest::addColumn<bool>("names_failures");
  QTest::addColumn<QStringList>("calls");
  QTest::addColumn<QStringList>("answers");
  QTest::newRow("everyone reachable names no one")
      << QStringList{} << QStringList{} << false << true << QStringList{"all"} << QStringList{"ok"};
  // r-3 is in both lists but is named once, and it still fails the second call through the lasting
  // list; only r-7 drops out.
  QTest::newRow("each unreachable recipient with its own message, once-only ones used up")
      << QStringList{"r-3", "r-5"} << QStringList{"r-7", "r-3"} << false << true
      << QStringList{"all", "all", "r-5"}
      << QStringList{
             "cannot reach r-3, r-5, r-7 | r-3: cannot reach r-3 | r-5: cannot reach r-5 "
             "| r-7: cannot reach r-7",
             "cannot reach r-3, r-5 | r-3: cannot reach r-3 | r-5: cannot reach r-5",
             "cannot reach r-5"};
  QTest::newRow("the service down fails every card: no one named")
      << QStringList{"r-3"} << QStringList{} << true << true << QStringList{"all"}
      << QStringList{"cannot reach the service"};
  // The once-only r-4 is used up by the first call even though no one is named.
  QTest::newRow("naming turned off: the same failure, no one named")
      << QStringList{"r-3"} << QStringList{"r-4"} << false << false << QStringList{"all", "all"}
      << QStringList{"cannot reach r-3, r-4", "cannot reach r-3"};
}

void DelayedBackendTest::refreshAllByRecipientNamesWhomItCouldNotReach() {
  QFETCH(QStringList, unreachable);
  QFETCH(QStringList, unreachable_once);
  QFETCH(bool, service_down);
  QFETCH(bool, names_failures);
  QFETCH(QStringList, calls);
  QFETCH(QStringList, answers);
  const DelayedRefreshBackend backend({.delay = 0ms,
                                       .unreachable = to_ids(unreachable),
                                       .unreachable_once = to_ids(unreachable_once),
                                       .service_down = service_down,
                                       .names_failures = names_failures});
  QStringList got;
  for (const QString& call : calls) {
    // answer() is called inside each branch because the two calls return different types, and each
    // needs its own overload.
    got << (call == QStringLiteral("all") ? answer(backend.refresh_all_by_recipient())
                                          : answer(backend.refresh_recipient(call.toStdString())));
  }
  QCOMPARE(got, answers);
  // One call each, recorded as refresh-all's.
  QCOMPARE(backend.calls().size(), static_cast<std::size_t>(calls.size()));
  // Holds because every row starts with "all"; a new row must do the same.
  QCOMPARE(backend.calls().front(), std::string("refresh_all"));
}

// r-3 cannot be reached, but a refresh-all that hangs on r-2 and is called off, or stopped, did
// not learn that: it names no one.
void DelayedBackendTest::aCalledOffRefreshAllNamesNoOne() {
  DelayedRefreshBackend backend({.delay = 0ms, .unreachable = {"r-3"}, .hanging = {"r-2"}});
  std::stop_source stop;
  auto called_off = std::async(std::launch::async, [&] {
    return answer(backend.refresh_all_by_recipient(stop.get_token()));
  });
  auto stopped =
      std::async(std::launch::async, [&] { return answer(backend.refresh_all_by_recipient()); });
  // Both calls must be inside the backend before either is ended, or the test would not show a
  // waiting call being let go.
  QTRY_COMPARE(backend.calls().size(), std::size_t{2});
  stop.request_stop();
  // Taken before backend.stop(), which would otherwise compete with the token to end this call.
  // The other call was given no token, so only stop() can end it.
  QCOMPARE(called_off.get(), QStringLiteral("called off"));
  backend.stop();
  QCOMPARE(stopped.get(), QStringLiteral("stopped"));
}

void DelayedBackendTest::failuresCanBeLiftedWhileRunning() {
  DelayedRefreshBackend backend({.delay = 0ms, .unreachable = {"r-3"}, .service_down = true});
  QCOMPARE(answer(backend.refresh_recipient("r-3")), QStringLiteral("cannot reach the service"));
  // Lifts the service failure and r-3's own together: the next r-3 call would still fail if either
  // remained.
  backend.make_everything_reachable();
  QCOMPARE(answer(backend.refresh_recipient("r-3")), QStringLiteral("ok"));
  QCOMPARE(answer(backend.refresh_all()), QStringLiteral("ok"));
  // Failed calls are recorded too. The extra parentheses keep the commas in the braces from
  // splitting the macro's arguments.
  QCOMPARE(backend.calls(), (std::vector<std::string>{"refresh_recipient r-3",
                                                      "refresh_recipient r-3", "refresh_all"}));
}

void DelayedBackendTest::aHoldWaitsUntilReleased() {
  DelayedRefreshBackend backend({.delay = 0ms});
  backend.hold_answers();
  auto call = std::async(std::launch::async, [&] { return answer(backend.refresh_all()); });
  // A call is recorded before it is answered, so a count of one means that it has arrived while
  // its answer is held.
  QTRY_COMPARE(backend.calls().size(), std::size_t{1});
  QCOMPARE(call.wait_for(50ms), std::future_status::timeout);
  // The thread that holds is never held itself.
  QCOMPARE(answer(backend.refresh_recipient("r-1")), QStringLiteral("ok"));
  backend.release_answers();
  QCOMPARE(call.get(), QStringLiteral("ok"));
  // Index 1 is the r-1 call made on this thread; the wait above put the held refresh-all at index
  // 0.
  QCOMPARE(backend.calls_with_threads()[1].thread, std::this_thread::get_id());
}

void DelayedBackendTest::stopEndsAWaitingCallAtOnce() {
  // With an hour's delay, get() can return in a test's time only if stop() cuts the wait short.
  DelayedRefreshBackend backend({.delay = 1h});
  auto waiting = std::async(std::launch::async, [&] { return answer(backend.refresh_all()); });
  QTRY_COMPARE(backend.calls().size(), std::size_t{1});

  backend.stop();

  QCOMPARE(waiting.get(), QStringLiteral("stopped"));
  // Read before the next call, so the count covers the waiting call alone.
  QCOMPARE(backend.interrupted_calls(), std::size_t{1});
  // Later calls answer at once too.
  QCOMPARE(answer(backend.refresh_recipient("r-1")), QStringLiteral("stopped"));
}

void DelayedBackendTest::callsCoveringAHangingRecipientWaitUntilStopped() {
  // A refresh-all covers both r-2 and r-3, and it must wait on the hang rather than fail early
  // with r-3's message.
  DelayedRefreshBackend backend({.delay = 0ms, .unreachable = {"r-3"}, .hanging = {"r-2"}});
  auto own =
      std::async(std::launch::async, [&] { return answer(backend.refresh_recipient("r-2")); });
  auto all = std::async(std::launch::async, [&] { return answer(backend.refresh_all()); });
  QTRY_COMPARE(backend.calls().size(), std::size_t{2});
  // Calls that do not cover r-2 go on as before, while both calls that cover it wait.
  QCOMPARE(answer(backend.refresh_recipient("r-1")), QStringLiteral("ok"));
  QCOMPARE(answer(backend.refresh_recipient("r-3")), QStringLiteral("cannot reach r-3"));
  QCOMPARE(own.wait_for(100ms), std::future_status::timeout);
  // Zero is enough here: this call has already had the 100 ms spent waiting on the other.
  QCOMPARE(all.wait_for(0ms), std::future_status::timeout);
  // Nothing but stop() lets them go: not a release, not reachability.
  backend.release_answers();
  backend.make_everything_reachable();
  QCOMPARE(own.wait_for(50ms), std::future_status::timeout);

  backend.stop();

  QCOMPARE(own.get(), QStringLiteral("stopped"));
  QCOMPARE(all.get(), QStringLiteral("stopped"));
  // Two of the four calls: r-1 and r-3 had their answers before the stop and are not counted.
  QCOMPARE(backend.interrupted_calls(), std::size_t{2});
}

void DelayedBackendTest::aHungCallEndsWhenCalledOffAndAHardHungOneDoesNot() {
  // A call on r-1 can be ended by its own token or by stop(), one on r-2 by stop() alone.
  DelayedRefreshBackend backend({.delay = 0ms, .hanging = {"r-1"}, .hanging_hard = {"r-2"}});
  // Separate sources, so that each request reaches just its own call.
  std::stop_source soft_stop;
  std::stop_source hard_stop;
  auto soft = std::async(std::launch::async, [&] {
    return answer(backend.refresh_recipient("r-1", soft_stop.get_token()));
  });
  auto hard = std::async(std::launch::async, [&] {
    return answer(backend.refresh_recipient("r-2", hard_stop.get_token()));
  });
  QTRY_COMPARE(backend.calls().size(), std::size_t{2});

  soft_stop.request_stop();
  hard_stop.request_stop();

  QCOMPARE(soft.get(), QStringLiteral("called off"));
  // One, not two: the hard-hung call was asked to stop as well but has not returned. get() above
  // has already waited for the soft one, so the count can be read at once.
  QCOMPARE(backend.called_off_calls(), std::size_t{1});
  // The hard hang saw its stop and waits on; only stop() ends it.
  QCOMPARE(hard.wait_for(50ms), std::future_status::timeout);
  backend.stop();
  QCOMPARE(hard.get(), QStringLiteral("stopped"));
  // The call ended by its token is not counted here, only the one that stop() ended.
  QCOMPARE(backend.interrupted_calls(), std::size_t{1});
}

}  // namespace desktop_dashboard

// The guiless main makes a QCoreApplication, so the test needs no display. The moc file is
// included because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(desktop_dashboard::DelayedBackendTest)
#include "delayed_backend_test.moc"
