// The desktop dashboard in a real window: clicks and keys go through Qt's event system, backend
// calls run on the runner's workers, and answers come back through the event loop. The backend
// holds its answers where a test must look at the window while a refresh is surely in flight, so
// no test depends on how long anything takes.
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dashboard/card_view_state.h"
#include "dashboard_cards.h"
#include "dashboard_window.h"
#include "delayed_backend.h"
#include "refresh/refresh.h"
#include "refresh_runner.h"
#include "screenshot_scene.h"

namespace desktop_dashboard {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kIds = {"r-1", "r-2", "r-3", "r-4", "r-5", "r-6"};

std::vector<CardSetup> six_cards() {
  std::vector<CardSetup> setup;
  for (std::size_t i = 0; i < kIds.size(); ++i) {
    setup.push_back({kIds[i], i % 2 == 0 ? dashboard::RefreshControl::Button
                                         : dashboard::RefreshControl::Icon});
  }
  return setup;
}

// A shown window on a backend that answers at once unless held, and the runner between them.
class ShownDashboard {
 public:
  explicit ShownDashboard(std::vector<std::string> unreachable = {},
                          const std::vector<CardSetup>& setup = six_cards())
      : backend_({.delay = 0ms, .unreachable = std::move(unreachable)}),
        runner_(std::make_unique<RefreshRunner>(backend_, 8)),
        window_(std::make_unique<DashboardWindow>(DashboardCards(setup), *runner_)) {
    window_->show();
  }
  ShownDashboard(const ShownDashboard&) = delete;
  ShownDashboard& operator=(const ShownDashboard&) = delete;
  ShownDashboard(ShownDashboard&&) = delete;
  ShownDashboard& operator=(ShownDashboard&&) = delete;
  ~ShownDashboard() { backend_.release_answers(); }

  DelayedRefreshBackend& backend() { return backend_; }
  RefreshRunner& runner() { return *runner_; }
  DashboardWindow* window() { return window_.get(); }
  void destroy_window() { window_.reset(); }

  // Lets every call go, waits until each has returned, and gives every call the backend got, in
  // order: nothing can reach the backend afterwards.
  std::vector<std::string> all_calls() {
    backend_.release_answers();
    window_.reset();
    runner_.reset();
    return backend_.calls();
  }

  QAbstractButton* control(const std::string& id) {
    return window_->findChild<QAbstractButton*>(DashboardWindow::object_name("refresh", id));
  }
  QAbstractButton* refresh_all_control() {
    return window_->findChild<QAbstractButton*>(QStringLiteral("refresh-all"));
  }
  QString state(const std::string& id) {
    return window_->findChild<QLabel*>(DashboardWindow::object_name("state", id))->text();
  }
  QLabel* message(const std::string& id) {
    return window_->findChild<QLabel*>(DashboardWindow::object_name("message", id));
  }

  // Clicks the card's control as a user does.
  void click(const std::string& id) { QTest::mouseClick(control(id), Qt::LeftButton); }

 private:
  DelayedRefreshBackend backend_;
  std::unique_ptr<RefreshRunner> runner_;
  std::unique_ptr<DashboardWindow> window_;
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

std::vector<std::string> sorted(std::vector<std::string> calls) {
  std::sort(calls.begin(), calls.end());
  return calls;
}

}  // namespace

class DashboardWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void clickingACardDisablesThatCardOnly();
  void refreshAllSendsOneAllCommand_data();
  void refreshAllSendsOneAllCommand();
  void refreshAllWhileACardRefreshesWaitsForBoth();
  void failedRefreshShowsErrorAndARetryClearsIt();
  void messageThatLooksLikeMarkupIsShownAsText();
  void eventLoopTurnsWhileARefreshIsInFlight();
  void answersArriveOnTheUiThread();
  void closingTheWindowWhileARefreshIsInFlight();
  void cardWithoutAControlShowsNoneAndSendsNothing();
  void screenshotSceneShowsEachKindOfCard();
  void answersInAnyOrder_data();
  void answersInAnyOrder();
};

void DashboardWindowTest::clickingACardDisablesThatCardOnly() {
  ShownDashboard dashboard;
  dashboard.backend().hold_answers();

  dashboard.click("r-2");

  QCOMPARE(dashboard.state("r-2"), QStringLiteral("Refreshing"));
  QVERIFY(!dashboard.control("r-2")->isEnabled());
  for (const std::string& id : kIds) {
    if (id == "r-2") continue;
    QVERIFY2(dashboard.control(id)->isEnabled(), id.c_str());
    QCOMPARE(dashboard.state(id), QStringLiteral("Idle"));
  }
  QVERIFY(dashboard.refresh_all_control()->isEnabled());
  QTRY_COMPARE(dashboard.backend().calls(), std::vector<std::string>{"refresh_recipient r-2"});

  // Another card stays usable while r-2's refresh is in flight.
  dashboard.click("r-4");
  QCOMPARE(dashboard.state("r-4"), QStringLiteral("Refreshing"));
  QCOMPARE(dashboard.state("r-2"), QStringLiteral("Refreshing"));
  QVERIFY(dashboard.control("r-1")->isEnabled());

  dashboard.backend().release_answers();
  QTRY_COMPARE(dashboard.state("r-2"), QStringLiteral("Idle"));
  QTRY_COMPARE(dashboard.state("r-4"), QStringLiteral("Idle"));
  QVERIFY(dashboard.control("r-2")->isEnabled());
  QVERIFY(dashboard.control("r-4")->isEnabled());
  QCOMPARE(sorted(dashboard.all_calls()),
           (std::vector<std::string>{"refresh_recipient r-2", "refresh_recipient r-4"}));
}

void DashboardWindowTest::refreshAllSendsOneAllCommand_data() {
  QTest::addColumn<bool>("by_key");
  QTest::newRow("F5") << true;
  QTest::newRow("refresh-all control") << false;
}

void DashboardWindowTest::refreshAllSendsOneAllCommand() {
  QFETCH(bool, by_key);
  ShownDashboard dashboard;
  QApplication::setActiveWindow(dashboard.window());
  QVERIFY(QTest::qWaitForWindowActive(dashboard.window()));
  dashboard.backend().hold_answers();
  const auto trigger = [&] {
    if (by_key) {
      QTest::keyClick(dashboard.window(), Qt::Key_F5);
    } else {
      QTest::mouseClick(dashboard.refresh_all_control(), Qt::LeftButton);
    }
  };

  trigger();

  for (const std::string& id : kIds) {
    QCOMPARE(dashboard.state(id), QStringLiteral("Refreshing"));
    QVERIFY2(!dashboard.control(id)->isEnabled(), id.c_str());
  }
  QVERIFY(!dashboard.refresh_all_control()->isEnabled());
  // Asking again while the first is in flight sends nothing more.
  trigger();
  QTest::keyClick(dashboard.window(), Qt::Key_F5);

  dashboard.backend().release_answers();
  for (const std::string& id : kIds) QTRY_COMPARE(dashboard.state(id), QStringLiteral("Idle"));
  QVERIFY(dashboard.refresh_all_control()->isEnabled());
  QCOMPARE(dashboard.all_calls(), std::vector<std::string>{"refresh_all"});
}

void DashboardWindowTest::refreshAllWhileACardRefreshesWaitsForBoth() {
  ShownDashboard dashboard;
  QApplication::setActiveWindow(dashboard.window());
  QVERIFY(QTest::qWaitForWindowActive(dashboard.window()));
  dashboard.backend().hold_answers();
  dashboard.click("r-2");

  QTest::keyClick(dashboard.window(), Qt::Key_F5);

  for (const std::string& id : kIds) QCOMPARE(dashboard.state(id), QStringLiteral("Refreshing"));
  dashboard.backend().release_answers();
  for (const std::string& id : kIds) QTRY_COMPARE(dashboard.state(id), QStringLiteral("Idle"));
  QCOMPARE(sorted(dashboard.all_calls()),
           (std::vector<std::string>{"refresh_all", "refresh_recipient r-2"}));
}

void DashboardWindowTest::failedRefreshShowsErrorAndARetryClearsIt() {
  ShownDashboard dashboard({"r-3"});

  dashboard.click("r-3");

  QTRY_COMPARE(dashboard.state("r-3"), QStringLiteral("Error"));
  QVERIFY(dashboard.message("r-3")->isVisible());
  QCOMPARE(dashboard.message("r-3")->text(), QStringLiteral("cannot reach r-3"));
  QVERIFY2(dashboard.control("r-3")->isEnabled(), "a card in Error can be retried");
  for (const std::string& id : kIds) {
    if (id == "r-3") continue;
    QCOMPARE(dashboard.state(id), QStringLiteral("Idle"));
    QVERIFY(!dashboard.message(id)->isVisible());
  }

  dashboard.backend().set_unreachable({});
  dashboard.backend().hold_answers();
  dashboard.click("r-3");
  QCOMPARE(dashboard.state("r-3"), QStringLiteral("Refreshing"));
  QVERIFY2(!dashboard.message("r-3")->isVisible(), "a new refresh clears the message");
  dashboard.backend().release_answers();
  QTRY_COMPARE(dashboard.state("r-3"), QStringLiteral("Idle"));
  QVERIFY(!dashboard.message("r-3")->isVisible());
  QCOMPARE(dashboard.all_calls(),
           (std::vector<std::string>{"refresh_recipient r-3", "refresh_recipient r-3"}));
}

void DashboardWindowTest::messageThatLooksLikeMarkupIsShownAsText() {
  // A backend's message is outside text: shown as rich text, it could restyle the window or load
  // images.
  const std::string id = "<img src=\"x.png\"><b>r-7</b>";
  ShownDashboard dashboard({id}, {{id, dashboard::RefreshControl::Button}});

  dashboard.click(id);

  QTRY_COMPARE(dashboard.state(id), QStringLiteral("Error"));
  QCOMPARE(dashboard.message(id)->text(), QString::fromStdString("cannot reach " + id));
  QCOMPARE(dashboard.message(id)->textFormat(), Qt::PlainText);
}

void DashboardWindowTest::eventLoopTurnsWhileARefreshIsInFlight() {
  ShownDashboard dashboard;
  QVERIFY(QTest::qWaitForWindowExposed(dashboard.window()));
  dashboard.backend().hold_answers();
  dashboard.click("r-1");
  QTRY_COMPARE(dashboard.backend().calls().size(), std::size_t{1});

  bool fired = false;
  QTimer::singleShot(1ms, dashboard.window(), [&] { fired = true; });
  PaintCounter counter;
  dashboard.window()->installEventFilter(&counter);
  dashboard.window()->update();

  QTRY_VERIFY(fired);
  QTRY_VERIFY(counter.paints > 0);
  // The answer is still held: all of this happened while the refresh was in flight.
  QCOMPARE(dashboard.state("r-1"), QStringLiteral("Refreshing"));
  dashboard.window()->removeEventFilter(&counter);
}

void DashboardWindowTest::answersArriveOnTheUiThread() {
  ShownDashboard dashboard;
  std::vector<QThread*> threads;
  connect(
      &dashboard.runner(), &RefreshRunner::answered, this,
      [&threads] { threads.push_back(QThread::currentThread()); }, Qt::DirectConnection);

  dashboard.click("r-1");
  dashboard.window()->refresh_all();

  QTRY_COMPARE(threads.size(), std::size_t{2});
  QCOMPARE(threads[0], QThread::currentThread());
  QCOMPARE(threads[1], QThread::currentThread());
}

void DashboardWindowTest::closingTheWindowWhileARefreshIsInFlight() {
  ShownDashboard dashboard;
  dashboard.backend().hold_answers();
  dashboard.click("r-2");
  QTRY_COMPARE(dashboard.backend().calls().size(), std::size_t{1});
  const QSignalSpy answers(&dashboard.runner(), &RefreshRunner::answered);

  QVERIFY(dashboard.window()->close());
  dashboard.destroy_window();
  dashboard.backend().release_answers();

  // The answer arrives with no window left to show it.
  QTRY_COMPARE(answers.count(), 1);
}

void DashboardWindowTest::cardWithoutAControlShowsNoneAndSendsNothing() {
  std::vector<CardSetup> setup = six_cards();
  setup[1].control = dashboard::RefreshControl::None;
  ShownDashboard dashboard({}, setup);

  QVERIFY(!dashboard.control("r-2")->isVisible());
  QVERIFY(dashboard.control("r-1")->isVisible());
  dashboard.window()->refresh_card("r-2");
  QCOMPARE(dashboard.state("r-2"), QStringLiteral("Idle"));
  QCOMPARE(dashboard.all_calls(), std::vector<std::string>{});
}

void DashboardWindowTest::screenshotSceneShowsEachKindOfCard() {
  ShownDashboard dashboard({"r-4"});

  QVERIFY(stage_screenshot_scene(*dashboard.window(), dashboard.backend(), {"r-4"}, "r-2",
                                 QDeadlineTimer(10s)));

  QCOMPARE(dashboard.state("r-2"), QStringLiteral("Refreshing"));
  QVERIFY(!dashboard.control("r-2")->isEnabled());
  QCOMPARE(dashboard.state("r-4"), QStringLiteral("Error"));
  QCOMPARE(dashboard.message("r-4")->text(), QStringLiteral("cannot reach r-4"));
  for (const char* id : {"r-1", "r-3", "r-5", "r-6"}) {
    QCOMPARE(dashboard.state(id), QStringLiteral("Idle"));
  }
  const QImage picture = dashboard.window()->grab().toImage();
  QCOMPARE(picture.size(), dashboard.window()->size());
}

// Answers fed straight to the cards, in orders the worker threads may produce. A step is
// "request <id>", "request all", "answer <id|all> ok" or "answer <id|all> fail <message>"; the
// expected cards are "<id> <state>[ <message>]".
void DashboardWindowTest::answersInAnyOrder_data() {
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<int>("commands");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("a card's own failure")
      << QStringList{"request r-1", "answer r-1 fail cannot reach r-1"} << 1
      << QStringList{"r-1 Error cannot reach r-1", "r-2 Idle"};
  QTest::newRow("own answer while refresh-all is in flight")
      << QStringList{"request r-1", "request all", "answer r-1 ok"} << 2
      << QStringList{"r-1 Refreshing", "r-2 Refreshing"};
  QTest::newRow("refresh-all answered first, the card's own failure last")
      << QStringList{"request r-1", "request all", "answer all ok",
                     "answer r-1 fail cannot reach r-1"}
      << 2 << QStringList{"r-1 Error cannot reach r-1", "r-2 Idle"};
  QTest::newRow("the card's own failure first, refresh-all's success last")
      << QStringList{"request r-1", "request all", "answer r-1 fail cannot reach r-1",
                     "answer all ok"}
      << 2 << QStringList{"r-1 Idle", "r-2 Idle"};
  QTest::newRow("refresh-all fails on every card")
      << QStringList{"request all", "answer all fail cannot reach the service"} << 1
      << QStringList{"r-1 Error cannot reach the service", "r-2 Error cannot reach the service"};
  QTest::newRow("refresh-all after a failure clears it")
      << QStringList{"request r-2", "answer r-2 fail down", "request all", "answer all ok"} << 2
      << QStringList{"r-1 Idle", "r-2 Idle"};
  QTest::newRow("refresh-all cannot be asked for twice at once")
      << QStringList{"request all", "request all", "answer all ok", "answer all fail down"} << 1
      << QStringList{"r-1 Idle", "r-2 Idle"};
  QTest::newRow("an answer nobody asked for changes nothing")
      << QStringList{"answer r-1 fail down", "answer all fail down", "answer r-9 ok"} << 0
      << QStringList{"r-1 Idle", "r-2 Idle"};
  QTest::newRow("a second answer to one request changes nothing")
      << QStringList{"request r-1", "answer r-1 ok", "answer r-1 fail down"} << 1
      << QStringList{"r-1 Idle", "r-2 Idle"};
  QTest::newRow("a card cannot be asked for twice at once")
      << QStringList{"request r-1", "request r-1", "answer r-1 ok", "answer r-1 fail down"} << 1
      << QStringList{"r-1 Idle", "r-2 Idle"};
}

void DashboardWindowTest::answersInAnyOrder() {
  QFETCH(QStringList, steps);
  QFETCH(int, commands);
  QFETCH(QStringList, expected);
  DashboardCards cards({{"r-1"}, {"r-2"}});

  for (const QString& step : steps) {
    const QStringList words = step.split(QLatin1Char(' '));
    const std::string target = words[1].toStdString();
    if (words[0] == QStringLiteral("request")) {
      const std::optional<refresh::RefreshCommand> command =
          target == "all" ? cards.request_refresh_all() : cards.request_card_refresh(target);
      if (command) {
        QCOMPARE(std::holds_alternative<refresh::All>(*command), target == "all");
        --commands;
      }
      continue;
    }
    refresh::RefreshOutcome outcome;
    if (target != "all") outcome.recipient_id = target;
    outcome.succeeded = words[2] == QStringLiteral("ok");
    if (!outcome.succeeded) outcome.error = words.mid(3).join(QLatin1Char(' ')).toStdString();
    cards.apply(outcome);
  }

  QCOMPARE(commands, 0);  // every command expected was sent, and no other
  QStringList shown;
  for (const std::string& id : cards.recipient_ids()) {
    const dashboard::CardViewState& card = cards.card(id);
    QString line = QString::fromStdString(id) + QLatin1Char(' ') +
                   QString::fromUtf8(dashboard::to_string(card.refresh_state).data());
    if (card.refresh_state == dashboard::RefreshState::Error && card.error_message) {
      line += QLatin1Char(' ') + QString::fromStdString(*card.error_message);
    }
    shown << line;
  }
  QCOMPARE(shown, expected);
}

}  // namespace desktop_dashboard

QTEST_MAIN(desktop_dashboard::DashboardWindowTest)
#include "dashboard_window_test.moc"
