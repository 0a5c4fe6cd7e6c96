// What the dashboard costs at scale, and what its background calls cost, as Qt Test benchmarks
// (run with -median N for a median of N runs). Timing decides nothing here: read the figures.
//
// - applyRefreshAllOutcome: one refresh-all outcome applied, by its ticket, to every card of a
//   shown window (which updates the status bar) and the cards in sight repainted. Each round first
//   asks for the refresh-all it then answers, so the round is "every card to Refreshing and back".
//   The rows without a repaint, and with one card, split the round into what the cards cost and
//   what painting costs. The long message is what a backend says when it cannot reach half of
//   10,000 recipients ("cannot reach r-1, r-3, ...", about 44,000 characters), which every card
//   holds a copy of.
// - roundTrip: commands sent to a backend that answers at once, until every answer is back on this
//   thread; through the RefreshRunner (QtConcurrent and a QFutureWatcher per command) and through a
//   bare thread pool whose workers post each answer back as a queued call.
#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>
#include <QThreadPool>
#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "dashboard_window.h"
#include "delayed_backend.h"
#include "refresh/dispatch.h"
#include "refresh_runner.h"

namespace desktop_dashboard {
namespace {

using namespace std::chrono_literals;

std::vector<session::CardSetup> cards(int count) {
  std::vector<session::CardSetup> setup;
  for (int i = 1; i <= count; ++i) {
    setup.push_back({"r-" + std::to_string(i), dashboard::RefreshControl::Button});
  }
  return setup;
}

}  // namespace

class DashboardBench : public QObject {
  Q_OBJECT

 private slots:
  void applyRefreshAllOutcome_data();
  void applyRefreshAllOutcome();
  void roundTrip_data();
  void roundTrip();
};

void DashboardBench::applyRefreshAllOutcome_data() {
  QTest::addColumn<int>("count");
  QTest::addColumn<bool>("fails");
  QTest::addColumn<bool>("repaints");
  QTest::addColumn<bool>("long_message");
  QTest::newRow("1000 cards, success") << 1000 << false << true << false;
  QTest::newRow("10000 cards, success") << 10'000 << false << true << false;
  QTest::newRow("10000 cards, failure") << 10'000 << true << true << false;
  QTest::newRow("10000 cards, failure, no repaint") << 10'000 << true << false << false;
  QTest::newRow("10000 cards, failure, long message") << 10'000 << true << true << true;
  QTest::newRow("10000 cards, failure, long message, no repaint")
      << 10'000 << true << false << true;
  QTest::newRow("1 card, failure (the repaint alone)") << 1 << true << true << false;
}

void DashboardBench::applyRefreshAllOutcome() {
  QFETCH(int, count);
  QFETCH(bool, fails);
  QFETCH(bool, repaints);
  QFETCH(bool, long_message);
  const DelayedRefreshBackend backend({.delay = 0ms});
  RefreshRunner runner(backend, 1);
  DashboardWindow window(cards(count), runner);
  window.resize(1000, 700);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  refresh::RefreshOutcome outcome;
  outcome.succeeded = !fails;
  if (fails) outcome.error = "cannot reach r-3";
  if (long_message) {
    std::string message = "cannot reach r-1";
    for (int i = 3; i <= count; i += 2) message += ", r-" + std::to_string(i);
    outcome.error = std::move(message);
  }

  QBENCHMARK {
    const session::RequestResult result = window.model().request_refresh_all(session::Clock::now());
    const auto* request = std::get_if<session::Request>(&result);
    QVERIFY(request != nullptr);
    QVERIFY(window.model().answer(request->ticket, outcome, session::Clock::now()));
    if (repaints) window.card_view()->viewport()->repaint();
  }
  QCOMPARE(window.session().failed_count(), fails ? std::size_t(count) : std::size_t{0});
}

void DashboardBench::roundTrip_data() {
  QTest::addColumn<bool>("through_runner");
  QTest::newRow("RefreshRunner (QtConcurrent)") << true;
  QTest::newRow("thread pool and queued call") << false;
}

void DashboardBench::roundTrip() {
  QFETCH(bool, through_runner);
  constexpr int kCommands = 200;
  const DelayedRefreshBackend backend({.delay = 0ms});
  RefreshRunner runner(backend, 8);
  QThreadPool pool;
  pool.setMaxThreadCount(8);
  int answers = 0;
  QObject receiver;
  connect(&runner, &RefreshRunner::answered, &receiver, [&answers] { ++answers; });

  QBENCHMARK {
    answers = 0;
    for (int i = 0; i < kCommands; ++i) {
      if (through_runner) {
        runner.send(session::Ticket{}, refresh::Recipient{"r-1"});
      } else {
        pool.start([&backend, &receiver, &answers] {
          refresh::RefreshOutcome outcome =
              refresh::dispatch_refresh_command(backend, refresh::Recipient{"r-1"});
          QMetaObject::invokeMethod(
              &receiver, [&answers, outcome = std::move(outcome)] { ++answers; },
              Qt::QueuedConnection);
        });
      }
    }
    while (answers < kCommands) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  pool.waitForDone();
  QCoreApplication::processEvents();
}

}  // namespace desktop_dashboard

QTEST_MAIN(desktop_dashboard::DashboardBench)
#include "dashboard_bench.moc"
