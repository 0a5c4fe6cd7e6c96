// The window on a backend with a recipient that stopped answering: refresh-all after refresh-all
// hangs on r-1 and fails at its deadline, and then a refresh of r-2, a card the backend can reach,
// must still reach the backend and land. Counted in backend calls, never in milliseconds.
#include <QAction>
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dashboard_window.h"
#include "delayed_backend.h"
#include "numbered_cards.h"
#include "refresh_runner.h"
#include "runner/refresh_runner.h"

namespace desktop_dashboard {
namespace {

using namespace std::chrono_literals;

constexpr int kCards = 6;

std::size_t count_of(const std::vector<std::string>& calls, const std::string& call) {
  return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
}

// Waits on this thread, without turning the event loop, until `done` holds; false if it never
// does. With the loop still, no deadline timer can fire meanwhile.
template <typename Done>
bool wait_without_events(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace

class HungBackendTest : public QObject {
  Q_OBJECT

 private slots:
  void hungRefreshAllsLeaveTheDashboardUsable_data();
  void hungRefreshAllsLeaveTheDashboardUsable();
};

void HungBackendTest::hungRefreshAllsLeaveTheDashboardUsable_data() {
  QTest::addColumn<bool>("hard");
  QTest::addColumn<int>("refresh_alls");
  QTest::newRow("--hang r-1, 7 refresh-alls") << false << 7;
  QTest::newRow("--hang r-1, 100 refresh-alls") << false << 100;
  QTest::newRow("--hang-hard r-1, 7 refresh-alls") << true << 7;
  QTest::newRow("--hang-hard r-1, 100 refresh-alls") << true << 100;
}

void HungBackendTest::hungRefreshAllsLeaveTheDashboardUsable() {
  QFETCH(bool, hard);
  QFETCH(int, refresh_alls);
  DelayedRefreshBackend::Options options{.delay = 0ms};
  (hard ? options.hanging_hard : options.hanging) = {"r-1"};
  const auto backend = std::make_shared<DelayedRefreshBackend>(std::move(options));
  const runner::RefreshRunner::Limits limits = RefreshRunner::limits_for(kCards);
  {
    // As the application makes them: a worker per card and one for refresh-all.
    RefreshRunner runner(backend, limits);
    DashboardWindow window(numbered_cards(kCards), runner, 20ms);
    window.show();
    auto* refresh_all = window.findChild<QAction*>(QStringLiteral("refresh-all"));
    QVERIFY(refresh_all != nullptr);
    // Calls that honour the stop all reach the backend; of those that ignore it, the runner's
    // quota for one command.
    const std::size_t reaching =
        hard ? limits.stranded_per_command : static_cast<std::size_t>(refresh_alls);
    for (std::size_t i = 0; i < static_cast<std::size_t>(refresh_alls); ++i) {
      QTRY_VERIFY(refresh_all->isEnabled());
      // The calls called off so far have returned, and hold nothing.
      if (!hard) QTRY_COMPARE(runner.load().stranded, std::size_t{0});
      refresh_all->trigger();  // as F5 does
      QVERIFY(!refresh_all->isEnabled());
      // Its call is in the backend before its deadline can pass.
      if (i < reaching) {
        QVERIFY(wait_without_events(
            [&] { return count_of(backend->calls(), "refresh_all") == i + 1; }));
      }
    }
    QTRY_VERIFY(refresh_all->isEnabled());
    // A call that honours the stop ends when its request does; hard-hung ones are held to the
    // runner's quota for refresh-all, and every later refresh-all fails at once saying so.
    QCOMPARE(count_of(backend->calls(), "refresh_all"), reaching);
    if (hard) {
      const session::RefreshSession& cards = window.session();
      QCOMPARE(cards.message(*cards.position("r-3")),
               std::string_view("not sent: 2 earlier calls for refresh-all never returned"));
    } else {
      QTRY_COMPARE(backend->called_off_calls(), static_cast<std::size_t>(refresh_alls));
    }
    QVERIFY(runner.load().threads <= 2 * limits.workers + limits.stranded - 1);

    window.refresh_card("r-2");
    const session::RefreshSession& cards = window.session();
    const std::size_t r2 = *cards.position("r-2");
    QTRY_COMPARE(cards.card(r2).refresh_state, dashboard::RefreshState::Idle);
    QVERIFY(cards.last_success(r2).has_value());
    QCOMPARE(count_of(backend->calls(), "refresh_recipient r-2"), std::size_t{1});
  }
  // The runner is gone, and the hard-hung calls with it once the backend lets them go.
  backend->stop();
  QTRY_COMPARE(runner::RefreshRunner::threads_in_process(), std::size_t{0});
}

}  // namespace desktop_dashboard

QTEST_MAIN(desktop_dashboard::HungBackendTest)
#include "hung_backend_test.moc"
