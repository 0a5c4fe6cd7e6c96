// The dashboard's actions and keys in a shown window: clicks on the cards' controls, F5, the menus
// and the tool bar, the keys on the current card, the card menu, cancelling, deadlines, closing
// with calls in flight, and cards added, removed and put back.
//
// The backend holds its answers where a test must look at the window while a refresh is surely in
// flight, so no test depends on how long anything takes.
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFrame>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app_options.h"
#include "card_delegate.h"
#include "card_filter_model.h"
#include "card_list_model.h"
#include "card_view.h"
#include "dashboard/card_view_state.h"
#include "dashboard_window.h"
#include "delayed_backend.h"
#include "numbered_cards.h"
#include "refresh/refresh.h"
#include "refresh_runner.h"
#include "screenshot_scene.h"
#include "session/refresh_session.h"
#include "shown_dashboard.h"
#include "window_tests.h"

namespace desktop_dashboard {
namespace {

using namespace std::chrono_literals;

// The status bar's whole summary, which its label may show cut short.
QString summary(ShownDashboard& dashboard) { return dashboard.find<QLabel>("summary")->toolTip(); }

QStringList ids(const QAbstractItemModel& model) {
  QStringList ids;
  for (int row = 0; row < model.rowCount(); ++row) {
    ids << model.index(row, 0).data(CardListModel::RecipientIdRole).toString();
  }
  return ids;
}

// Ctrl+Z on the cards.
void press_undo(ShownDashboard& dashboard) {
  QTest::keyClick(dashboard.view(), Qt::Key_Z, Qt::ControlModifier);
}

// Opens r-3's card menu as a right click does and chooses `action` in it with the mouse; false
// when the menu did not open and close.
bool choose_in_card_menu(ShownDashboard& dashboard, QAction* action) {
  auto* menu = dashboard.find<QMenu>("card-menu");
  const QPoint at = dashboard.card_rect("r-3").center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                          dashboard.view()->viewport()->mapToGlobal(at));
  QApplication::sendEvent(dashboard.view()->viewport(), &event);
  if (!QTest::qWaitForWindowExposed(menu)) return false;
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
  return QTest::qWaitFor([&] { return !menu->isVisible(); });
}

}  // namespace

class ActionsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void clickingACardDisablesThatCardOnly();
  void refreshAllSendsOneAllCommand_data();
  void refreshAllSendsOneAllCommand();
  void keyOnTheCurrentCardRefreshesItOnly_data();
  void keyOnTheCurrentCardRefreshesItOnly();
  void arrowKeysMoveBetweenCards();
  void focusStaysWhereItWasThroughARefreshAll();
  void refreshAllWhileACardRefreshesWaitsForBoth();
  void theUiThreadNeverCallsTheBackend();
  void closingWithRefreshesInFlightDoesNotWait_data();
  void closingWithRefreshesInFlightDoesNotWait();
  void aCallThatNeverAnswersFailsAtItsDeadline();
  void escapeCancelsTheCurrentCardsOwnRefresh();
  void theCardMenuRefreshesAndCancels();
  void aRefreshAllInFlightCanBeCancelled_data();
  void aRefreshAllInFlightCanBeCancelled();
  void refreshFailedCardsRefreshesEachFailedCard();
  void aClickNeedsThePressAndTheReleaseOnOneControl();
  void aCardsMessageCanBeCopied();
  void cardWithoutAControlShowsNoneAndSendsNothing();
  void addCardRefusesAnEmptyIdAndOneTheDashboardHas_data();
  void addCardRefusesAnEmptyIdAndOneTheDashboardHas();
  void aRemovedCardComesBackWhereItWasWithItsLastSuccess_data();
  void aRemovedCardComesBackWhereItWasWithItsLastSuccess();
  void aRemovalCannotBeUndoneOnceItsTimeIsUp();
  void undoUndoesTheLastUndoableAction_data();
  void undoUndoesTheLastUndoableAction();
  void removingACardEndsItsOwnRequestAndDropsItsAnswer();
  void aRefreshAllInFlightGoesOnForTheCardsLeft();
  void aCardOfTheRemovedOnesIdEndsTheUndo();

  // moc needs the slots in a section of their own; this one holds the fixture's data.
 private:  // NOLINT(readability-redundant-access-specifiers)
  QTemporaryDir settings_dir_;
};

void ActionsTest::initTestCase() {
  // A throwaway settings location: the tests never read or write the user's own.
  QVERIFY(settings_dir_.isValid());
  prepare_window_tests(settings_dir_);
}

void ActionsTest::clickingACardDisablesThatCardOnly() {
  ShownDashboard dashboard;
  dashboard.backend().hold_answers();

  dashboard.click("r-2");

  QCOMPARE(dashboard.state("r-2"), QStringLiteral("Refreshing"));
  QVERIFY(dashboard.control_disabled("r-2"));
  for (const std::string& id : kIds) {
    if (id == "r-2") continue;
    QVERIFY2(!dashboard.control_disabled(id), id.c_str());
    QCOMPARE(dashboard.state(id), QStringLiteral("Idle"));
  }
  QVERIFY(dashboard.find<QAction>("refresh-all")->isEnabled());
  QTRY_COMPARE(dashboard.backend().calls(), std::vector<std::string>{"refresh_recipient r-2"});

  // Another card stays usable while r-2's refresh is in flight; a click on r-2's disabled control
  // sends nothing.
  dashboard.click("r-4");
  dashboard.click("r-2");
  QCOMPARE(dashboard.state("r-4"), QStringLiteral("Refreshing"));
  QCOMPARE(dashboard.state("r-2"), QStringLiteral("Refreshing"));
  QVERIFY(!dashboard.control_disabled("r-1"));

  dashboard.backend().release_answers();
  QTRY_COMPARE(dashboard.state("r-2"), QStringLiteral("Idle"));
  QTRY_COMPARE(dashboard.state("r-4"), QStringLiteral("Idle"));
  QCOMPARE(sorted(dashboard.all_calls()),
           (std::vector<std::string>{"refresh_recipient r-2", "refresh_recipient r-4"}));
}

void ActionsTest::refreshAllSendsOneAllCommand_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("F5") << "F5";
  QTest::newRow("menu") << "menu";
  QTest::newRow("tool bar") << "tool bar";
}

void ActionsTest::refreshAllSendsOneAllCommand() {
  QFETCH(QString, how);
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  auto* action = dashboard.find<QAction>("refresh-all");
  // One action serves the menu, the tool bar and the key.
  auto* menu = dashboard.window()->menuBar()->findChild<QMenu*>();
  QVERIFY(menu != nullptr && menu->actions().contains(action));
  auto* tools = dashboard.find<QToolBar>("dashboard-tools");
  QVERIFY(tools != nullptr);
  auto* tool_button = qobject_cast<QToolButton*>(tools->widgetForAction(action));
  QVERIFY(tool_button != nullptr);
  QVERIFY(action->shortcuts().contains(QKeySequence(Qt::Key_F5)));
  dashboard.backend().hold_answers();
  const auto trigger = [&] {
    if (how == QStringLiteral("F5")) {
      QTest::keyClick(dashboard.view(), Qt::Key_F5);
    } else if (how == QStringLiteral("menu")) {
      // As a chosen menu entry does; a disabled entry cannot be chosen.
      if (action->isEnabled()) action->trigger();
    } else {
      QTest::mouseClick(tool_button, Qt::LeftButton);
    }
  };

  trigger();

  for (const std::string& id : kIds) {
    QCOMPARE(dashboard.state(id), QStringLiteral("Refreshing"));
    QVERIFY2(dashboard.control_disabled(id), id.c_str());
  }
  // And the window shows it: every card's state is painted in the refreshing colour.
  const QImage picture = dashboard.picture();
  for (const std::string& id : kIds) {
    QVERIFY2(pixels_near(picture, dashboard.parts(id).state, dashboard.colours().refreshing) > 10,
             id.c_str());
  }
  QVERIFY(!action->isEnabled());
  QVERIFY(!tool_button->isEnabled());
  // Asking again while the first is in flight sends nothing more, whichever way.
  trigger();
  QTest::keyClick(dashboard.view(), Qt::Key_F5);
  QTRY_COMPARE(dashboard.backend().calls().size(), std::size_t{1});

  dashboard.backend().release_answers();
  for (const std::string& id : kIds) QTRY_COMPARE(dashboard.state(id), QStringLiteral("Idle"));
  QVERIFY(action->isEnabled());
  QCOMPARE(dashboard.all_calls(), std::vector<std::string>{"refresh_all"});
}

void ActionsTest::keyOnTheCurrentCardRefreshesItOnly_data() {
  QTest::addColumn<int>("key");
  QTest::newRow("Space") << static_cast<int>(Qt::Key_Space);
  QTest::newRow("Return") << static_cast<int>(Qt::Key_Return);
  QTest::newRow("Enter") << static_cast<int>(Qt::Key_Enter);
}

void ActionsTest::keyOnTheCurrentCardRefreshesItOnly() {
  QFETCH(int, key);
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  QCOMPARE(dashboard.current(), QStringLiteral("r-1"));
  dashboard.backend().hold_answers();

  // Pressed three times while r-1's own refresh is in flight.
  for (int press = 0; press < 3; ++press) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
  }

  QCOMPARE(dashboard.state("r-1"), QStringLiteral("Refreshing"));
  for (const char* id : {"r-2", "r-3", "r-4"}) {
    QCOMPARE(dashboard.state(id), QStringLiteral("Idle"));
  }
  QCOMPARE(QApplication::focusWidget(), dashboard.view());
  QCOMPARE(dashboard.current(), QStringLiteral("r-1"));
  QCOMPARE(dashboard.all_calls(), std::vector<std::string>{"refresh_recipient r-1"});
}

void ActionsTest::arrowKeysMoveBetweenCards() {
  ShownDashboard dashboard;
  dashboard.window()->resize(900, 600);
  QVERIFY(dashboard.activate());
  QTRY_VERIFY(dashboard.card_rect("r-2").top() == dashboard.card_rect("r-1").top());
  int columns = 0;
  for (const std::string& id : kIds) {
    if (dashboard.card_rect(id).top() == dashboard.card_rect("r-1").top()) ++columns;
  }
  QVERIFY2(columns >= 2 && columns < 6, "the test needs a second row of cards");

  QTest::keyClick(dashboard.view(), Qt::Key_Right);
  QCOMPARE(dashboard.current(), QStringLiteral("r-2"));
  QTest::keyClick(dashboard.view(), Qt::Key_Down);
  QCOMPARE(dashboard.current(), QStringLiteral("r-%1").arg(2 + columns));
  QTest::keyClick(dashboard.view(), Qt::Key_Left);
  QCOMPARE(dashboard.current(), QStringLiteral("r-%1").arg(1 + columns));
  QTest::keyClick(dashboard.view(), Qt::Key_Up);
  QCOMPARE(dashboard.current(), QStringLiteral("r-1"));
  QCOMPARE(dashboard.all_calls(), std::vector<std::string>{});
}

void ActionsTest::focusStaysWhereItWasThroughARefreshAll() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  dashboard.view()->setCurrentIndex(dashboard.index("r-3"));
  dashboard.backend().hold_answers();

  QTest::keyClick(dashboard.view(), Qt::Key_F5);
  QCOMPARE(dashboard.state("r-3"), QStringLiteral("Refreshing"));
  QCOMPARE(QApplication::focusWidget(), dashboard.view());
  dashboard.backend().release_answers();
  QTRY_COMPARE(dashboard.state("r-3"), QStringLiteral("Idle"));

  QCOMPARE(QApplication::focusWidget(), dashboard.view());
  QCOMPARE(dashboard.current(), QStringLiteral("r-3"));
  // The keyboard goes on where it was: Space refreshes r-3.
  QTest::keyClick(dashboard.view(), Qt::Key_Space);
  QCOMPARE(dashboard.all_calls(),
           (std::vector<std::string>{"refresh_all", "refresh_recipient r-3"}));
}

void ActionsTest::refreshAllWhileACardRefreshesWaitsForBoth() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  dashboard.backend().hold_answers();
  dashboard.click("r-2");

  QTest::keyClick(dashboard.view(), Qt::Key_F5);

  for (const std::string& id : kIds) QCOMPARE(dashboard.state(id), QStringLiteral("Refreshing"));
  dashboard.backend().release_answers();
  for (const std::string& id : kIds) QTRY_COMPARE(dashboard.state(id), QStringLiteral("Idle"));
  QCOMPARE(sorted(dashboard.all_calls()),
           (std::vector<std::string>{"refresh_all", "refresh_recipient r-2"}));
}

void ActionsTest::theUiThreadNeverCallsTheBackend() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  // Held here, on the UI thread: a call that came on this thread would not wait, and shows at once.
  dashboard.backend().hold_answers();

  dashboard.click("r-1");
  QTest::keyClick(dashboard.view(), Qt::Key_F5);

  QTRY_COMPARE(dashboard.backend().calls_with_threads().size(), std::size_t{2});
  for (const DelayedRefreshBackend::Call& call : dashboard.backend().calls_with_threads()) {
    QVERIFY2(call.thread != std::this_thread::get_id(), call.text.c_str());
  }
  // Both are still held, so the window went on without them.
  QCOMPARE(dashboard.state("r-1"), QStringLiteral("Refreshing"));
  QVERIFY(dashboard.window()->isVisible());
}

void ActionsTest::closingWithRefreshesInFlightDoesNotWait_data() {
  QTest::addColumn<bool>("hangs");
  QTest::newRow("calls that take an hour") << false;
  QTest::newRow("calls that never answer") << true;
}

void ActionsTest::closingWithRefreshesInFlightDoesNotWait() {
  QFETCH(bool, hangs);
  // Calls that would take an hour, or for ever: only stop() can end them in a test's time.
  auto backend = std::make_unique<DelayedRefreshBackend>(
      hangs ? DelayedRefreshBackend::Options{.delay = 0ms, .hanging = {"r-1"}}
            : DelayedRefreshBackend::Options{.delay = 1h});
  auto runner = std::make_unique<RefreshRunner>(*backend, 4);
  // Should stop() fail to end the calls, the runner would wait an hour as it goes: the test lets
  // the runner and the backend go unreleased instead, and fails at once.
  const struct FailFast {
    FailFast(std::unique_ptr<DelayedRefreshBackend>& backend,
             std::unique_ptr<RefreshRunner>& runner)
        : backend(backend), runner(runner) {}
    FailFast(const FailFast&) = delete;
    FailFast& operator=(const FailFast&) = delete;
    FailFast(FailFast&&) = delete;
    FailFast& operator=(FailFast&&) = delete;
    ~FailFast() {
      if (runner && backend->interrupted_calls() < 2) {
        static_cast<void>(runner.release());
        static_cast<void>(backend.release());
      }
    }
    std::unique_ptr<DelayedRefreshBackend>& backend;
    std::unique_ptr<RefreshRunner>& runner;
  } fail_fast(backend, runner);
  auto window = std::make_unique<DashboardWindow>(cards(3), *runner);
  window->show();
  const QSignalSpy answers(runner.get(), &RefreshRunner::answered);
  window->refresh_card("r-1");
  window->refresh_all();
  QTRY_COMPARE(backend->calls().size(), std::size_t{2});

  QVERIFY(window->close());
  window.reset();
  backend->stop();

  // Both calls end at once; their answers find no window.
  QTRY_COMPARE(backend->interrupted_calls(), std::size_t{2});
  QTRY_COMPARE(answers.count(), 2);
  runner.reset();
  QCOMPARE(sorted(backend->calls()),
           (std::vector<std::string>{"refresh_all", "refresh_recipient r-1"}));
}

void ActionsTest::aCallThatNeverAnswersFailsAtItsDeadline() {
  ShownDashboard dashboard({.delay = 0ms, .hanging = {"r-1"}}, cards(6), 200ms);
  QVERIFY(dashboard.activate());
  auto* deadline = dashboard.find<QTimer>("deadline-timer");
  QVERIFY(deadline != nullptr);
  QVERIFY2(!deadline->isActive(), "a deadline timer runs with nothing in flight");

  dashboard.click("r-1");
  dashboard.click("r-3");
  QVERIFY(deadline->isActive());
  QTRY_COMPARE(dashboard.state("r-3"), QStringLiteral("Idle"));
  QCOMPARE(dashboard.state("r-1"), QStringLiteral("Refreshing"));
  // The hung call ends at its deadline as a failure that says so, painted as any failure is.
  QTRY_COMPARE(dashboard.state("r-1"), QStringLiteral("Error"));
  QCOMPARE(dashboard.index("r-1").data(CardListModel::MessageRole).toString(),
           QStringLiteral("no answer within 200 ms"));
  QVERIFY(!dashboard.control_disabled("r-1"));
  QVERIFY(pixels_near(dashboard.picture(), dashboard.parts("r-1").message,
                      dashboard.colours().error) > 20);
  QVERIFY2(!deadline->isActive(), "the deadline timer still runs with nothing in flight");

  // A refresh-all covers r-1, so it hangs too, and every card fails at its deadline; refresh-all
  // can be asked for again.
  QTest::keyClick(dashboard.view(), Qt::Key_F5);
  QVERIFY(!dashboard.find<QAction>("refresh-all")->isEnabled());
  for (const std::string& id : kIds) {
    QTRY_COMPARE(dashboard.index(id).data(CardListModel::MessageRole).toString(),
                 QStringLiteral("no answer within 200 ms"));
  }
  QVERIFY(dashboard.find<QAction>("refresh-all")->isEnabled());
  QCOMPARE(dashboard.find<QLabel>("summary")->text(),
           QStringLiteral("6 cards · 0 refreshing · 6 failed · last refresh-all: never"));
  dashboard.backend().stop();
  QCOMPARE(
      sorted(dashboard.all_calls()),
      (std::vector<std::string>{"refresh_all", "refresh_recipient r-1", "refresh_recipient r-3"}));
}

void ActionsTest::escapeCancelsTheCurrentCardsOwnRefresh() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable_once = {"r-1"}});
  QVERIFY(dashboard.activate());
  QTest::keyClick(dashboard.view(), Qt::Key_Space);
  QTRY_COMPARE(dashboard.state("r-1"), QStringLiteral("Error"));
  QTRY_VERIFY(!dashboard.control_disabled("r-1"));
  dashboard.backend().hold_answers();
  QTest::keyClick(dashboard.view(), Qt::Key_Space);
  dashboard.click("r-2");
  QCOMPARE(dashboard.state("r-1"), QStringLiteral("Refreshing"));
  dashboard.view()->setCurrentIndex(dashboard.index("r-1"));
  // Both calls are in the backend, held, before r-1's is called off.
  QTRY_COMPARE(dashboard.backend().calls().size(), std::size_t{3});

  QTest::keyClick(dashboard.view(), Qt::Key_Escape);

  // r-1 shows what it showed before, and can be asked for again; r-2 goes on refreshing.
  QCOMPARE(dashboard.state("r-1"), QStringLiteral("Error"));
  QCOMPARE(dashboard.index("r-1").data(CardListModel::MessageRole).toString(),
           QStringLiteral("cannot reach r-1"));
  QVERIFY(!dashboard.control_disabled("r-1"));
  QCOMPARE(dashboard.state("r-2"), QStringLiteral("Refreshing"));
  QCOMPARE(QApplication::focusWidget(), dashboard.view());
  QCOMPARE(dashboard.current(), QStringLiteral("r-1"));
  // The cancelled call's answer, a success, is dropped when it comes.
  dashboard.backend().release_answers();
  QTRY_COMPARE(dashboard.state("r-2"), QStringLiteral("Idle"));
  QTRY_COMPARE(dashboard.backend().calls().size(), std::size_t{3});
  QTest::qWait(50);
  QCOMPARE(dashboard.state("r-1"), QStringLiteral("Error"));
  QVERIFY(!dashboard.index("r-1").data(CardListModel::LastRefreshedRole).toDateTime().isValid());
  // Escape with nothing of the card's own in flight does nothing.
  QTest::keyClick(dashboard.view(), Qt::Key_Escape);
  QCOMPARE(dashboard.state("r-1"), QStringLiteral("Error"));
  QCOMPARE(sorted(dashboard.all_calls()),
           (std::vector<std::string>{"refresh_recipient r-1", "refresh_recipient r-1",
                                     "refresh_recipient r-2"}));
}

void ActionsTest::theCardMenuRefreshesAndCancels() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  auto* menu = dashboard.find<QMenu>("card-menu");
  auto* refresh = dashboard.find<QAction>("refresh-card");
  auto* cancel = dashboard.find<QAction>("cancel-card");
  QVERIFY(menu != nullptr && refresh != nullptr && cancel != nullptr);
  QVERIFY(menu->actions().contains(refresh) && menu->actions().contains(cancel));
  QCOMPARE(cancel->shortcut(), QKeySequence(Qt::Key_Escape));
  dashboard.backend().hold_answers();
  // Opens r-3's menu as a right click does, and chooses `action` in it with the mouse. Returns
  // whether the action was enabled, or nothing when the menu did not open and close.
  const auto choose = [&](QAction* action) -> std::optional<bool> {
    const QPoint at = dashboard.card_rect("r-3").center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                            dashboard.view()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(dashboard.view()->viewport(), &event);
    if (!QTest::qWaitForWindowExposed(menu)) return std::nullopt;
    const bool enabled = action->isEnabled();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    // A click on a disabled entry leaves the menu open; Escape closes it.
    if (menu->isVisible()) QTest::keyClick(menu, Qt::Key_Escape);
    if (!QTest::qWaitFor([&] { return !menu->isVisible(); })) return std::nullopt;
    return enabled;
  };

  QVERIFY2(choose(cancel) == false, "Cancel is offered on a card with nothing in flight");
  QCOMPARE(dashboard.current(), QStringLiteral("r-3"));
  QCOMPARE(dashboard.state("r-3"), QStringLiteral("Idle"));
  QVERIFY(choose(refresh) == true);
  QCOMPARE(dashboard.state("r-3"), QStringLiteral("Refreshing"));
  // The call is in the backend, held, before it is called off.
  QTRY_COMPARE(dashboard.backend().calls().size(), std::size_t{1});
  QVERIFY2(choose(refresh) == false, "Refresh is offered on a refreshing card");
  QVERIFY(choose(cancel) == true);
  QCOMPARE(dashboard.state("r-3"), QStringLiteral("Idle"));
  QVERIFY(!dashboard.control_disabled("r-3"));
  QCOMPARE(dashboard.all_calls(), std::vector<std::string>{"refresh_recipient r-3"});
}

void ActionsTest::aRefreshAllInFlightCanBeCancelled_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("menu") << "menu";
  QTest::newRow("tool bar") << "tool bar";
}

void ActionsTest::aRefreshAllInFlightCanBeCancelled() {
  QFETCH(QString, how);
  ShownDashboard dashboard({.delay = 0ms, .unreachable_once = {"r-2"}});
  QVERIFY(dashboard.activate());
  auto* cancel = dashboard.find<QAction>("cancel-refresh-all");
  QVERIFY(cancel != nullptr);
  auto* menu = dashboard.find<QMenu>("dashboard-menu");
  QVERIFY(menu != nullptr && menu->actions().contains(cancel));
  auto* tools = dashboard.find<QToolBar>("dashboard-tools");
  auto* button = qobject_cast<QToolButton*>(tools->widgetForAction(cancel));
  QVERIFY(button != nullptr);
  QVERIFY(!cancel->isEnabled());
  dashboard.click("r-2");
  QTRY_COMPARE(dashboard.state("r-2"), QStringLiteral("Error"));
  dashboard.backend().hold_answers();
  dashboard.click("r-4");
  QTest::keyClick(dashboard.view(), Qt::Key_F5);
  QVERIFY(cancel->isEnabled());
  QVERIFY(button->isEnabled());
  // The refresh-all's call is in the backend, held, before it is called off.
  QTRY_COMPARE(dashboard.backend().calls().size(), std::size_t{3});

  if (how == QStringLiteral("menu")) {
    cancel->trigger();
  } else {
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Every card shows what it showed before the refresh-all; r-4's own refresh goes on.
  QCOMPARE(dashboard.state("r-1"), QStringLiteral("Idle"));
  QCOMPARE(dashboard.state("r-2"), QStringLiteral("Error"));
  QCOMPARE(dashboard.index("r-2").data(CardListModel::MessageRole).toString(),
           QStringLiteral("cannot reach r-2"));
  QCOMPARE(dashboard.state("r-4"), QStringLiteral("Refreshing"));
  QVERIFY(!cancel->isEnabled());
  QVERIFY(dashboard.find<QAction>("refresh-all")->isEnabled());
  dashboard.backend().release_answers();
  QTRY_COMPARE(dashboard.state("r-4"), QStringLiteral("Idle"));
  QTRY_COMPARE(dashboard.backend().calls().size(), std::size_t{3});
  QTest::qWait(50);
  // The cancelled refresh-all's success is dropped: r-2 keeps its error, and the status bar has no
  // refresh-all to show.
  QCOMPARE(dashboard.state("r-2"), QStringLiteral("Error"));
  QVERIFY(dashboard.find<QLabel>("summary")->text().endsWith(QStringLiteral("never")));
  QCOMPARE(
      sorted(dashboard.all_calls()),
      (std::vector<std::string>{"refresh_all", "refresh_recipient r-2", "refresh_recipient r-4"}));
}

void ActionsTest::refreshFailedCardsRefreshesEachFailedCard() {
  std::vector<session::CardSetup> setup = cards(6);
  setup[5].control = dashboard::RefreshControl::None;
  ShownDashboard dashboard({.delay = 0ms, .unreachable_once = {"r-2", "r-5", "r-6"}}, setup);
  auto* action = dashboard.find<QAction>("refresh-failed");
  QVERIFY(action != nullptr);
  QVERIFY2(!action->isEnabled(), "offered with no failed card");
  // r-6 fails too, through the refresh-all, but has no control of its own.
  dashboard.window()->refresh_all();
  QTRY_COMPARE(dashboard.state("r-6"), QStringLiteral("Error"));
  dashboard.click("r-1");
  dashboard.click("r-3");
  dashboard.click("r-4");
  for (const char* id : {"r-1", "r-3", "r-4"})
    QTRY_COMPARE(dashboard.state(id), QStringLiteral("Idle"));
  QCOMPARE(dashboard.model().session().failed_count(), std::size_t{3});
  QTRY_COMPARE(dashboard.backend().calls().size(), std::size_t{4});
  QVERIFY(action->isEnabled());
  const std::size_t before = dashboard.backend().calls().size();

  action->trigger();

  QTRY_COMPARE(dashboard.state("r-2"), QStringLiteral("Idle"));
  QTRY_COMPARE(dashboard.state("r-5"), QStringLiteral("Idle"));
  QCOMPARE(dashboard.state("r-6"), QStringLiteral("Error"));
  QTRY_COMPARE(dashboard.backend().calls().size(), before + 2);
  std::vector<std::string> calls = dashboard.all_calls();
  calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before));
  QCOMPARE(sorted(calls),
           (std::vector<std::string>{"refresh_recipient r-2", "refresh_recipient r-5"}));
}

void ActionsTest::aClickNeedsThePressAndTheReleaseOnOneControl() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  QWidget* viewport = dashboard.view()->viewport();
  const QPoint r1 = dashboard.parts("r-1").control.center();
  const QPoint r3 = dashboard.parts("r-3").control.center();
  const QPoint r1_id = dashboard.parts("r-1").id.center();

  // Down on r-1's control, up on r-3's; down on r-1's card, up on its control.
  QTest::mousePress(viewport, Qt::LeftButton, {}, r1);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, r3);
  QTest::mousePress(viewport, Qt::LeftButton, {}, r1_id);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, r1);
  QCOMPARE(dashboard.state("r-1"), QStringLiteral("Idle"));
  QCOMPARE(dashboard.state("r-3"), QStringLiteral("Idle"));
  // Down and up on one control: one click.
  dashboard.backend().hold_answers();
  QTest::mousePress(viewport, Qt::LeftButton, {}, r3);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, r3);
  QCOMPARE(dashboard.state("r-3"), QStringLiteral("Refreshing"));
  QCOMPARE(dashboard.all_calls(), std::vector<std::string>{"refresh_recipient r-3"});
}

void ActionsTest::aCardsMessageCanBeCopied() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3"}});
  QVERIFY(dashboard.activate());
  auto* copy = dashboard.find<QAction>("copy-message");
  auto* menu = dashboard.find<QMenu>("card-menu");
  QVERIFY(copy != nullptr && menu != nullptr && menu->actions().contains(copy));
  dashboard.click("r-3");
  QTRY_COMPARE(dashboard.state("r-3"), QStringLiteral("Error"));
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));

  // Ctrl+C on a card with no message copies nothing; on r-3, its message.
  dashboard.view()->setCurrentIndex(dashboard.index("r-1"));
  QVERIFY(!copy->isEnabled());
  QTest::keyClick(dashboard.view(), Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  dashboard.view()->setCurrentIndex(dashboard.index("r-3"));
  QVERIFY(copy->isEnabled());
  QTest::keyClick(dashboard.view(), Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("cannot reach r-3"));
}

void ActionsTest::cardWithoutAControlShowsNoneAndSendsNothing() {
  std::vector<session::CardSetup> setup = cards(6);
  setup[2].control = dashboard::RefreshControl::None;
  ShownDashboard dashboard({.delay = 0ms}, setup);
  QVERIFY(dashboard.activate());

  const QImage picture = dashboard.picture();
  const QColor label = dashboard.view()->palette().color(QPalette::Active, QPalette::ButtonText);
  QCOMPARE(pixels_near(picture, dashboard.parts("r-3").control, label, 30), 0);
  QVERIFY(pixels_near(picture, dashboard.parts("r-1").control, label, 30) > 10);
  dashboard.click("r-3");
  dashboard.view()->setCurrentIndex(dashboard.index("r-3"));
  QTest::keyClick(dashboard.view(), Qt::Key_Space);
  dashboard.window()->refresh_card("r-3");
  QCOMPARE(dashboard.state("r-3"), QStringLiteral("Idle"));
  QCOMPARE(dashboard.all_calls(), std::vector<std::string>{});
}

void ActionsTest::addCardRefusesAnEmptyIdAndOneTheDashboardHas_data() {
  QTest::addColumn<QString>("typed");
  // The id of the card added, or the empty text when it is refused.
  QTest::addColumn<QString>("added");
  QTest::addColumn<QString>("reason");
  const QString empty = QStringLiteral("A card needs a recipient id.");
  const QString has_r3 = QStringLiteral("The dashboard has a card for r-3 already.");
  QTest::newRow("a new id") << "r-7"
                            << "r-7" << QString();
  QTest::newRow("spaces around it are no part of it") << "  r-8 "
                                                      << "r-8" << QString();
  QTest::newRow("ids differ by case") << "R-3"
                                      << "R-3" << QString();
  QTest::newRow("empty") << "" << QString() << empty;
  QTest::newRow("only spaces") << "   " << QString() << empty;
  QTest::newRow("an id the dashboard has") << "r-3" << QString() << has_r3;
  QTest::newRow("that id with spaces around it") << " r-3  " << QString() << has_r3;
}

void ActionsTest::addCardRefusesAnEmptyIdAndOneTheDashboardHas() {
  QFETCH(QString, typed);
  QFETCH(QString, added);
  QFETCH(QString, reason);
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  QTest::keyClick(dashboard.window(), Qt::Key_N, Qt::ControlModifier);
  auto* dialog = dashboard.find<QDialog>("add-card-dialog");
  QVERIFY(dialog != nullptr);
  QTRY_VERIFY(dialog->isVisible());
  auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("add-card-id"));
  auto* add = dialog->findChild<QPushButton*>(QStringLiteral("add-card-add"));
  auto* why = dialog->findChild<QLabel*>(QStringLiteral("add-card-reason"));
  QVERIFY(field != nullptr && add != nullptr && why != nullptr);
  QTRY_VERIFY(field->hasFocus());

  QTest::keyClicks(field, typed);

  QCOMPARE(why->text(), reason);
  QCOMPARE(field->accessibleDescription(), reason);
  QCOMPARE(add->isEnabled(), reason.isEmpty());
  // Enter asks for Add whether or not it is enabled: a refused id stays in the open dialog.
  QTest::keyClick(field, Qt::Key_Return);
  if (added.isEmpty()) {
    QVERIFY(dialog->isVisible());
    QCOMPARE(ids(dashboard.model()), (QStringList{"r-1", "r-2", "r-3", "r-4", "r-5", "r-6"}));
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dashboard.model().rowCount(), 6);
    return;
  }
  QVERIFY(!dialog->isVisible());
  QCOMPARE(ids(dashboard.model()), (QStringList{"r-1", "r-2", "r-3", "r-4", "r-5", "r-6", added}));
  QCOMPARE(dashboard.current(), added);
  QCOMPARE(dashboard.state(added.toStdString()), QStringLiteral("Idle"));
  QVERIFY2(summary(dashboard).startsWith(QStringLiteral("7 cards · ")),
           qPrintable(summary(dashboard)));
  // The dialog opens again empty, and the new card refreshes as any other. (Offscreen no window
  // manager makes the window active again when its dialog closes.)
  QVERIFY(dashboard.activate());
  QTest::keyClick(dashboard.window(), Qt::Key_N, Qt::ControlModifier);
  QTRY_VERIFY(dialog->isVisible());
  QCOMPARE(field->text(), QString());
  QVERIFY(!add->isEnabled());
  QTest::keyClick(field, Qt::Key_Escape);
  QVERIFY(dashboard.activate());
  QTest::keyClick(dashboard.view(), Qt::Key_Space);
  QTRY_COMPARE(dashboard.all_calls(),
               std::vector<std::string>{"refresh_recipient " + added.toStdString()});
}

void ActionsTest::aRemovedCardComesBackWhereItWasWithItsLastSuccess_data() {
  QTest::addColumn<QString>("remove_by");
  QTest::addColumn<QString>("undo_by");
  QTest::newRow("Delete on the cards, Ctrl+Z") << "Delete"
                                               << "Ctrl+Z";
  QTest::newRow("the card menu, the notice's Undo") << "card menu"
                                                    << "Undo";
  QTest::newRow("the Dashboard menu, the Dashboard menu") << "Dashboard menu"
                                                          << "Dashboard menu";
}

void ActionsTest::aRemovedCardComesBackWhereItWasWithItsLastSuccess() {
  QFETCH(QString, remove_by);
  QFETCH(QString, undo_by);
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  auto* remove = dashboard.find<QAction>("remove-card");
  auto* undo = dashboard.find<QAction>("undo-removal");
  auto* notice = dashboard.find<QFrame>("removal-notice");
  auto* timer = dashboard.find<QTimer>("removal-undo-timer");
  QVERIFY(remove != nullptr && undo != nullptr && notice != nullptr && timer != nullptr);
  dashboard.click("r-3");
  QTRY_VERIFY(dashboard.index("r-3").data(CardListModel::LastRefreshedRole).toDateTime().isValid());
  const std::optional<session::TimePoint> refreshed =
      dashboard.model().session().last_success(dashboard.model().index_of("r-3").row());
  dashboard.view()->setCurrentIndex(dashboard.index("r-3"));
  QVERIFY(!undo->isEnabled());

  if (remove_by == QStringLiteral("Delete")) {
    QTest::keyClick(dashboard.view(), Qt::Key_Delete);
  } else if (remove_by == QStringLiteral("card menu")) {
    QVERIFY(dashboard.find<QMenu>("card-menu")->actions().contains(remove));
    QVERIFY(choose_in_card_menu(dashboard, remove));
  } else {
    QVERIFY(dashboard.find<QMenu>("dashboard-menu")->actions().contains(remove));
    remove->trigger();
  }

  QCOMPARE(ids(dashboard.model()), (QStringList{"r-1", "r-2", "r-4", "r-5", "r-6"}));
  // The next card is current, as the next message is in a mail program.
  QCOMPARE(dashboard.current(), QStringLiteral("r-4"));
  QVERIFY(notice->isVisible());
  QCOMPARE(notice->findChild<QLabel*>(QStringLiteral("removal-text"))->text(),
           QStringLiteral("Removed r-3"));
  QVERIFY(undo->isEnabled());
  QVERIFY(timer->isActive());
  QCOMPARE(std::chrono::milliseconds(timer->interval()), DashboardWindow::kRemovalUndoTime);
  QVERIFY2(summary(dashboard).startsWith(QStringLiteral("5 cards · ")),
           qPrintable(summary(dashboard)));

  if (undo_by == QStringLiteral("Ctrl+Z")) {
    press_undo(dashboard);
  } else if (undo_by == QStringLiteral("Undo")) {
    QTest::mouseClick(notice->findChild<QPushButton*>(QStringLiteral("removal-undo")),
                      Qt::LeftButton);
  } else {
    QVERIFY(dashboard.find<QMenu>("dashboard-menu")->actions().contains(undo));
    undo->trigger();
  }

  QCOMPARE(ids(dashboard.model()), (QStringList{"r-1", "r-2", "r-3", "r-4", "r-5", "r-6"}));
  QCOMPARE(dashboard.current(), QStringLiteral("r-3"));
  QCOMPARE(QApplication::focusWidget(), dashboard.view());
  QCOMPARE(dashboard.state("r-3"), QStringLiteral("Idle"));
  QVERIFY(dashboard.model().session().last_success(2) == refreshed);
  QVERIFY(dashboard.index("r-3").data(CardListModel::LastRefreshedRole).toDateTime().isValid());
  QVERIFY(!notice->isVisible());
  QVERIFY(!undo->isEnabled());
  QVERIFY(!timer->isActive());
  QVERIFY2(summary(dashboard).startsWith(QStringLiteral("6 cards · ")),
           qPrintable(summary(dashboard)));
  // Undone once: another Ctrl+Z has nothing left to put back.
  press_undo(dashboard);
  QCOMPARE(dashboard.model().rowCount(), 6);
}

void ActionsTest::aRemovalCannotBeUndoneOnceItsTimeIsUp() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  auto* timer = dashboard.find<QTimer>("removal-undo-timer");
  auto* notice = dashboard.find<QFrame>("removal-notice");
  auto* undo = dashboard.find<QAction>("undo-removal");
  // Its time, cut to nothing: the removal's undo lapses at the next turn of the event loop.
  timer->setInterval(0);
  dashboard.view()->setCurrentIndex(dashboard.index("r-2"));
  QTest::keyClick(dashboard.view(), Qt::Key_Delete);
  QVERIFY(undo->isEnabled());

  QTRY_VERIFY(!notice->isVisible());

  QVERIFY(!undo->isEnabled());
  press_undo(dashboard);
  undo->trigger();
  QCOMPARE(ids(dashboard.model()), (QStringList{"r-1", "r-3", "r-4", "r-5", "r-6"}));
}

void ActionsTest::undoUndoesTheLastUndoableAction_data() {
  QTest::addColumn<QString>("order");
  // What Ctrl+Z then does, and what a second Ctrl+Z does.
  QTest::addColumn<bool>("bar_after_first");
  QTest::addColumn<int>("cards_after_first");
  QTest::newRow("dismiss, then remove: the removal is undone") << "dismiss remove" << false << 6;
  QTest::newRow("remove, then dismiss: the dismiss is undone") << "remove dismiss" << true << 5;
  QTest::newRow("dismiss, then remove, whose time is up: nothing")
      << "dismiss remove lapse" << false << 5;
}

void ActionsTest::undoUndoesTheLastUndoableAction() {
  QFETCH(QString, order);
  QFETCH(bool, bar_after_first);
  QFETCH(int, cards_after_first);
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-6"}});
  QVERIFY(dashboard.activate());
  auto* bar = dashboard.find<QFrame>("refresh-all-failure");
  auto* notice = dashboard.find<QFrame>("removal-notice");
  auto* timer = dashboard.find<QTimer>("removal-undo-timer");
  if (order.contains(QStringLiteral("lapse"))) timer->setInterval(0);
  dashboard.window()->refresh_all();
  QTRY_VERIFY(bar->isVisible());
  for (const QString& step : order.split(QLatin1Char(' '))) {
    if (step == QStringLiteral("dismiss")) {
      QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("dismiss")), Qt::LeftButton);
      QVERIFY(!bar->isVisible());
    } else if (step == QStringLiteral("remove")) {
      dashboard.view()->setCurrentIndex(dashboard.index("r-1"));
      QTest::keyClick(dashboard.view(), Qt::Key_Delete);
      QVERIFY(notice->isVisible());
    } else {
      QTRY_VERIFY(!notice->isVisible());
    }
  }
  // One of the two undo actions at most is enabled, so that Ctrl+Z is never ambiguous.
  QVERIFY(!(dashboard.find<QAction>("undo-dismiss")->isEnabled() &&
            dashboard.find<QAction>("undo-removal")->isEnabled()));

  dashboard.view()->setFocus();
  press_undo(dashboard);

  QCOMPARE(bar->isVisible(), bar_after_first);
  QCOMPARE(dashboard.model().rowCount(), cards_after_first);
  QVERIFY(!notice->isVisible());
  // One level deep: the earlier action stays as it is.
  press_undo(dashboard);
  QCOMPARE(bar->isVisible(), bar_after_first);
  QCOMPARE(dashboard.model().rowCount(), cards_after_first);
}

void ActionsTest::removingACardEndsItsOwnRequestAndDropsItsAnswer() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-2"}});
  QVERIFY(dashboard.activate());
  auto* deadline = dashboard.find<QTimer>("deadline-timer");
  dashboard.backend().hold_answers();
  dashboard.click("r-2");
  dashboard.click("r-4");
  QTRY_COMPARE(dashboard.backend().calls().size(), std::size_t{2});
  QCOMPARE(dashboard.runner().load().running, std::size_t{2});
  dashboard.view()->setCurrentIndex(dashboard.index("r-2"));

  QTest::keyClick(dashboard.view(), Qt::Key_Delete);

  const session::RefreshSession& cards = dashboard.model().session();
  QCOMPARE(cards.in_flight_count(), std::size_t{1});
  QCOMPARE(cards.refreshing_count(), std::size_t{1});
  QVERIFY(deadline->isActive());  // r-4's
  // r-2's call is called off, and leaves its worker, though its answer is still held.
  QTRY_COMPARE(dashboard.runner().load().running, std::size_t{1});
  QVERIFY2(summary(dashboard).startsWith(QStringLiteral("5 cards · 1 refreshing · 0 failed")),
           qPrintable(summary(dashboard)));
  // Put back, it is Idle and its own again: no request covers it.
  press_undo(dashboard);
  QCOMPARE(dashboard.state("r-2"), QStringLiteral("Idle"));
  QVERIFY(!dashboard.control_disabled("r-2"));
  QVERIFY(!dashboard.model().is_cancellable(dashboard.model().index_of("r-2").row()));
  // The removed request's answer, "cannot reach r-2", is dropped when it comes.
  dashboard.backend().release_answers();
  QTRY_COMPARE(dashboard.state("r-4"), QStringLiteral("Idle"));
  QTest::qWait(50);
  QCOMPARE(dashboard.state("r-2"), QStringLiteral("Idle"));
  QCOMPARE(cards.failed_count(), std::size_t{0});
  QVERIFY(!deadline->isActive());
  QCOMPARE(sorted(dashboard.all_calls()),
           (std::vector<std::string>{"refresh_recipient r-2", "refresh_recipient r-4"}));
}

void ActionsTest::aRefreshAllInFlightGoesOnForTheCardsLeft() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  auto* progress = dashboard.find<QProgressBar>("refresh-all-progress-bar");
  QVERIFY(progress != nullptr);
  dashboard.backend().hold_answers();
  dashboard.window()->refresh_all();
  QTRY_COMPARE(dashboard.backend().calls(), std::vector<std::string>{"refresh_all"});
  dashboard.view()->setCurrentIndex(dashboard.index("r-4"));

  QTest::keyClick(dashboard.view(), Qt::Key_Delete);

  const session::RefreshSession& cards = dashboard.model().session();
  QVERIFY(!cards.is_refresh_all_allowed());
  QCOMPARE(cards.refreshing_count(), std::size_t{5});
  QCOMPARE(progress->maximum(), 5);
  QCOMPARE(progress->value(), 0);
  QVERIFY(dashboard.find<QAction>("cancel-refresh-all")->isEnabled());
  // Put back, it is not the refresh-all's: it is Idle while the others refresh.
  press_undo(dashboard);
  QCOMPARE(dashboard.state("r-4"), QStringLiteral("Idle"));
  QCOMPARE(cards.refreshing_count(), std::size_t{5});
  QCOMPARE(progress->maximum(), 6);
  QCOMPARE(progress->value(), 1);
  dashboard.backend().release_answers();
  QTRY_VERIFY(cards.is_refresh_all_allowed());
  for (const std::string& id : kIds) {
    QCOMPARE(dashboard.state(id), QStringLiteral("Idle"));
    QCOMPARE(dashboard.index(id).data(CardListModel::LastRefreshedRole).toDateTime().isValid(),
             id != "r-4");
  }
  QVERIFY(cards.last_refresh_all_success().has_value());
  QCOMPARE(dashboard.all_calls(), std::vector<std::string>{"refresh_all"});
}

void ActionsTest::aCardOfTheRemovedOnesIdEndsTheUndo() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  dashboard.view()->setCurrentIndex(dashboard.index("r-5"));
  QTest::keyClick(dashboard.view(), Qt::Key_Delete);
  QString reason;
  QVERIFY(dashboard.window()->add_card(QStringLiteral("r-5"), reason));
  // Undo would make a second r-5: it is no longer offered.
  QVERIFY(!dashboard.find<QFrame>("removal-notice")->isVisible());
  QVERIFY(!dashboard.find<QAction>("undo-removal")->isEnabled());
  press_undo(dashboard);
  QCOMPARE(ids(dashboard.model()), (QStringList{"r-1", "r-2", "r-3", "r-4", "r-6", "r-5"}));
}

std::unique_ptr<QObject> make_actions_tests() { return std::make_unique<ActionsTest>(); }

}  // namespace desktop_dashboard

#include "dashboard_actions_test.moc"
