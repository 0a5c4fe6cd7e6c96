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
// - filterCards: one change of the filter on 10,000 cards in a shown window, as the user types:
//   the field's text set, the view laid out again, and the cards in sight repainted. Each round
//   goes one way, from the first text (or choice) to the second, or back, so that every round is
//   one keystroke, alternately typing the character and erasing it. The rows with failed cards
//   fail them first: every other card on its own, or all of them by a failed refresh-all (with a
//   short message, or the long one above, which the cards share).
// - addOrRemoveCard: one card added (DashboardWindow::add_card, after every other card), the
//   current card removed, or removed and put back (Undo), at 10,000 and 100,000 cards in a shown
//   window; with or without the view laid out and the cards in sight repainted. The session makes
//   its card table again for each, so each is O(n) in the cards.
// - refreshFailedCards: Refresh failed cards on a shown window whose every card a refresh-all
//   failed, timed once (QBENCHMARK_ONCE): a request per card, each sent to the runner, and what
//   the window does after each, until the last is sent; the answers come after.
// - roundTrip: commands sent to a backend that answers at once, until every answer is back on this
//   thread; through the RefreshRunner (the library's runner and a queued call per answer) and
//   through a bare thread pool whose workers post each answer back as a queued call.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QTest>
#include <QThreadPool>
#include <chrono>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "card_filter_model.h"
#include "card_list_model.h"
#include "card_view.h"
#include "dashboard_window.h"
#include "delayed_backend.h"
#include "numbered_cards.h"
#include "refresh/dispatch.h"
#include "refresh_runner.h"
#include "shown_dashboard.h"

namespace desktop_dashboard {
namespace {

using namespace std::chrono_literals;

// What a backend says when it cannot reach every other one of `count` recipients: "cannot reach
// r-1, r-3, ...".
std::string unreachable_every_other(int count) {
  std::string message = "cannot reach r-1";
  for (int i = 3; i <= count; i += 2) message += ", r-" + std::to_string(i);
  return message;
}

}  // namespace

class DashboardBench : public QObject {
  Q_OBJECT

 private slots:
  void applyRefreshAllOutcome_data();
  void applyRefreshAllOutcome();
  void filterCards_data();
  void filterCards();
  void addOrRemoveCard_data();
  void addOrRemoveCard();
  void refreshFailedCards_data();
  void refreshFailedCards();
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
  QTest::newRow("100000 cards, success") << 100'000 << false << true << false;
  QTest::newRow("100000 cards, failure") << 100'000 << true << true << false;
}

void DashboardBench::applyRefreshAllOutcome() {
  QFETCH(int, count);
  QFETCH(bool, fails);
  QFETCH(bool, repaints);
  QFETCH(bool, long_message);
  ShownDashboard shown({.delay = 0ms}, numbered_cards(count), DashboardWindow::kDefaultTimeout,
                       ShownDashboard::ModelChecks::None);
  DashboardWindow& window = *shown.window();
  window.resize(1000, 700);
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  refresh::RefreshOutcome outcome;
  outcome.succeeded = !fails;
  if (fails) outcome.error = "cannot reach r-3";
  if (long_message) outcome.error = unreachable_every_other(count);

  auto* model = window.findChild<CardListModel*>(QStringLiteral("card-model"));
  auto* view = window.findChild<CardView*>(QStringLiteral("cards"));
  QVERIFY(model != nullptr && view != nullptr);

  QBENCHMARK {
    const session::RequestResult result = model->request_refresh_all(session::Clock::now());
    const auto* request = std::get_if<session::Request>(&result);
    QVERIFY(request != nullptr);
    QVERIFY(model->answer(request->ticket, outcome, session::Clock::now()));
    if (repaints) view->viewport()->repaint();
  }
  QCOMPARE(model->session().failed_count(), fails ? std::size_t(count) : std::size_t{0});
}

void DashboardBench::filterCards_data() {
  QTest::addColumn<QString>("from");
  QTest::addColumn<QString>("to");
  QTest::addColumn<int>("choice_from");
  QTest::addColumn<int>("choice_to");
  QTest::addColumn<QString>("failures");
  QTest::addColumn<bool>("lays_out");
  QTest::addColumn<int>("count");
  constexpr int kAll = static_cast<int>(CardFilterModel::StateChoice::All);
  constexpr int kFailed = static_cast<int>(CardFilterModel::StateChoice::Failed);
  constexpr int kRefreshing = static_cast<int>(CardFilterModel::StateChoice::Refreshing);
  QTest::newRow("'' and 'r' (every card matches)") << ""
                                                   << "r" << kAll << kAll << "" << true << 10'000;
  QTest::newRow("'r-' and 'r-1' (10,000 and 1,112 shown)")
      << "r-"
      << "r-1" << kAll << kAll << "" << true << 10'000;
  QTest::newRow("'r-1' and 'r-12' (1,112 and 112 shown)")
      << "r-1"
      << "r-12" << kAll << kAll << "" << true << 10'000;
  QTest::newRow("'r-12' and 'r-123' (112 and 12 shown)")
      << "r-12"
      << "r-123" << kAll << kAll << "" << true << 10'000;
  QTest::newRow("'' and '5' (3,439 shown, scattered)")
      << ""
      << "5" << kAll << kAll << "" << true << 10'000;
  QTest::newRow("'' and '5', no layout or repaint") << ""
                                                    << "5" << kAll << kAll << "" << false << 10'000;
  QTest::newRow("'' and 'reach', every other card failed on its own")
      << ""
      << "reach" << kAll << kAll << "own" << true << 10'000;
  QTest::newRow("'' and 'reach', a failed refresh-all")
      << ""
      << "reach" << kAll << kAll << "all" << true << 10'000;
  QTest::newRow("'' and 'disk', a failed refresh-all's long message")
      << ""
      << "disk" << kAll << kAll << "long" << true << 10'000;
  QTest::newRow("choice all and failed, every other card failed")
      << ""
      << "" << kAll << kFailed << "own" << true << 10'000;
  QTest::newRow("choice all and refreshing, none refreshing")
      << ""
      << "" << kAll << kRefreshing << "" << true << 10'000;
  // The window's figures at 100,000 cards, beside the same keystrokes timed from outside
  // (frames_under_xvfb.sh).
  QTest::newRow("100,000 cards: '' and '5'") << ""
                                             << "5" << kAll << kAll << "" << true << 100'000;
  QTest::newRow("100,000 cards: '' and 'x' (none match)")
      << ""
      << "x" << kAll << kAll << "" << true << 100'000;
  QTest::newRow("100,000 cards: choice all and failed, every other card failed")
      << ""
      << "" << kAll << kFailed << "own" << true << 100'000;
}

void DashboardBench::filterCards() {
  QFETCH(QString, from);
  QFETCH(QString, to);
  QFETCH(int, choice_from);
  QFETCH(int, choice_to);
  QFETCH(QString, failures);
  QFETCH(bool, lays_out);
  QFETCH(int, count);
  const int kCount = count;
  ShownDashboard shown({.delay = 0ms}, numbered_cards(kCount), DashboardWindow::kDefaultTimeout,
                       ShownDashboard::ModelChecks::None);
  DashboardWindow& window = *shown.window();
  window.resize(1000, 700);
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* model = window.findChild<CardListModel*>(QStringLiteral("card-model"));
  auto* view = window.findChild<CardView*>(QStringLiteral("cards"));
  auto* field = window.findChild<QLineEdit*>(QStringLiteral("filter-text"));
  auto* choice = window.findChild<QComboBox*>(QStringLiteral("state-choice"));
  QVERIFY(model != nullptr && view != nullptr && field != nullptr && choice != nullptr);
  const session::TimePoint now = session::Clock::now();
  refresh::RefreshOutcome failure;
  failure.succeeded = false;
  if (failures == QStringLiteral("own")) {
    for (int row = 0; row < kCount; row += 2) {
      const session::RequestResult result = model->request_card_refresh(row, now);
      const auto* request = std::get_if<session::Request>(&result);
      QVERIFY(request != nullptr);
      failure.error = "cannot reach r-" + std::to_string(row + 1);
      QVERIFY(model->answer(request->ticket, failure, now));
    }
  } else if (!failures.isEmpty()) {
    failure.error = "cannot reach r-3";
    if (failures == QStringLiteral("long")) failure.error = unreachable_every_other(kCount);
    const session::RequestResult result = model->request_refresh_all(now);
    const auto* request = std::get_if<session::Request>(&result);
    QVERIFY(request != nullptr);
    QVERIFY(model->answer(request->ticket, failure, now));
  }
  field->setText(from);
  choice->setCurrentIndex(choice->findData(choice_from));
  view->doItemsLayout();
  bool forth = true;

  QBENCHMARK {
    if (from != to) field->setText(forth ? to : from);
    if (choice_from != choice_to)
      choice->setCurrentIndex(choice->findData(forth ? choice_to : choice_from));
    forth = !forth;
    if (lays_out) {
      view->doItemsLayout();
      view->viewport()->repaint();
    }
  }
}

void DashboardBench::addOrRemoveCard_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<int>("count");
  QTest::addColumn<bool>("repaints");
  for (const int count : {10'000, 100'000}) {
    for (const char* change : {"add", "remove", "remove and undo"}) {
      for (const bool repaints : {true, false}) {
        QTest::addRow("%d cards, %s%s", count, change, repaints ? "" : ", no layout or repaint")
            << QString::fromLatin1(change) << count << repaints;
      }
    }
  }
}

void DashboardBench::addOrRemoveCard() {
  QFETCH(QString, change);
  QFETCH(int, count);
  QFETCH(bool, repaints);
  ShownDashboard shown({.delay = 0ms}, numbered_cards(count), DashboardWindow::kDefaultTimeout,
                       ShownDashboard::ModelChecks::None);
  DashboardWindow& window = *shown.window();
  window.resize(1000, 700);
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* view = window.findChild<CardView*>(QStringLiteral("cards"));
  auto* undo = window.findChild<QAction*>(QStringLiteral("undo-removal"));
  QVERIFY(view != nullptr && undo != nullptr);
  // A card in the middle is current: a removal moves half the cards.
  view->setCurrentIndex(view->model()->index(count / 2, 0));
  int added = 0;
  QString reason;

  QBENCHMARK {
    if (change == QStringLiteral("add")) {
      QVERIFY(window.add_card(QStringLiteral("new-%1").arg(++added), reason));
    } else {
      QVERIFY(window.remove_current_card());
      if (change == QStringLiteral("remove and undo")) undo->trigger();
    }
    if (repaints) {
      view->doItemsLayout();
      view->viewport()->repaint();
    }
  }
}

void DashboardBench::refreshFailedCards_data() {
  QTest::addColumn<int>("count");
  QTest::newRow("1000 failed cards") << 1000;
  QTest::newRow("10000 failed cards") << 10'000;
}

void DashboardBench::refreshFailedCards() {
  QFETCH(int, count);
  ShownDashboard shown({.delay = 0ms, .service_down = true}, numbered_cards(count),
                       DashboardWindow::kDefaultTimeout, ShownDashboard::ModelChecks::None);
  DashboardWindow& window = *shown.window();
  window.resize(1000, 700);
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.refresh_all();
  QTRY_COMPARE(shown.model().session().failed_count(), std::size_t(count));
  QTRY_VERIFY(shown.model().session().is_refresh_all_allowed());
  auto* refresh_failed = shown.find<QAction>("refresh-failed");
  QVERIFY(refresh_failed != nullptr);

  QBENCHMARK_ONCE { refresh_failed->trigger(); }
  QCOMPARE(shown.model().session().in_flight_count(), std::size_t(count));
}

void DashboardBench::roundTrip_data() {
  QTest::addColumn<bool>("through_runner");
  QTest::newRow("RefreshRunner (DashboardRefresh::runner)") << true;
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
        // A ticket each: the runner keeps each call by its ticket until it is delivered.
        runner.send(session::Ticket{static_cast<std::uint64_t>(i) + 1, 0},
                    refresh::Recipient{"r-1"});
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
