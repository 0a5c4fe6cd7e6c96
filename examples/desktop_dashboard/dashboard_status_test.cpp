// What the window says about the whole dashboard: the failed refresh-all's bar above the cards, the
// status bar's summary, each card's last success, and what the settings keep.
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
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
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

}  // namespace

namespace {

// The words expected on a card that failed only because the refresh-all failed as a whole, without
// an answer of its own. The tests compare them with the model's brief message, with the accessible
// text and with painted pixels, so a change of wording in the dashboard has to be made here too.
const QString kNotRefreshed = QStringLiteral("Not refreshed: the refresh-all failed");

// Finds the bar by its object name and gives nullptr if the window has no such frame. Tests keep
// the pointer across several refreshes, so they rely on the window hiding and showing one frame
// instead of building a new one.
QFrame* failure_bar(DashboardWindow* window) {
  return window->findChild<QFrame*>(QStringLiteral("refresh-all-failure"));
}

// The ids of the cards in Error, in the cards' order.
QStringList failed_ids(ShownDashboard& dashboard) {
  QStringList ids;
  // Walks the card model and not the filtered view, so the result is the same whatever the filter
  // hides. The retry test relies on this when it asks for the failed cards while the Failed choice
  // is on.
  const CardListModel& model = dashboard.model();
  for (int row = 0; row < model.rowCount(); ++row) {
    const QModelIndex card = model.index(row);
    if (card.data(CardListModel::StateRole).toInt() ==
        static_cast<int>(dashboard::RefreshState::Error)) {
      ids << card.data(CardListModel::RecipientIdRole).toString();
    }
  }
  return ids;
}

// Picks the entry by the value stored with it, not by its position or label, so the choices can be
// reordered or reworded without touching the tests.
void show_only_failed_cards(ShownDashboard& dashboard) {
  dashboard.state_choice()->setCurrentIndex(
      dashboard.state_choice()->findData(static_cast<int>(CardFilterModel::StateChoice::Failed)));
}

}  // namespace

// Qt Test runs the private slots in the order declared, initTestCase first. Each test builds its
// own ShownDashboard, so cards, backend and window start fresh; what outlives a test is
// process-wide: QSettings, the application palette and the clipboard. A test that depends on one
// of these has to set it up itself.
class StatusTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void aFailedRefreshAllLeavesTheLastRefreshAllTime();
  void aFailedRefreshAllShowsItsMessageOnceAboveTheCards();
  void aCardsOwnLaterFailureShowsItsOwnMessage();
  void theFailureBarGoesWhenARefreshAllSucceedsOrIsDismissed();
  void anExpiredRefreshAllShowsItsTimeoutInTheBar();
  void statusBarSumsTheDashboardUp();
  void cardsRememberTheirLastSuccessfulRefresh();
  void geometryComesBackFromTheSettings();
  void theThemeIsChosenAndKept();
  void theFailureBarHasAnIconAColourAndEvenButtons();
  void aDismissedFailureStaysDismissedUntilUndone();
  void cancellingARetryBringsBackTheRefreshAllsWords();
  void aRefreshAllInFlightShowsItsProgressBesideCancel();
  void theFilterSortAndToolBarComeBackFromTheSettings();
  void failedCardsAreCopiedAndExported();
  void helpHasTheKeyboardShortcutsAndAbout();
  void aRefreshAllThatNamesItsFailuresFailsOnlyThoseCards();
  void theNamedFailedCardsAreRetried_data();
  void theNamedFailedCardsAreRetried();

  // moc needs the slots in a section of their own; this one holds the fixture's data.
 private:  // NOLINT(readability-redundant-access-specifiers)
  // A member, so that the directory lasts as long as the fixture: QTemporaryDir removes its
  // directory when it is destroyed, and the settings must stay usable until the last test has run.
  QTemporaryDir settings_dir_;
};

void StatusTest::initTestCase() {
  // A throwaway settings location: the tests never read or write the user's own.
  QVERIFY(settings_dir_.isValid());
  // Comes after the validity check because a directory that could not be created has no path to
  // use. A failed check in initTestCase makes Qt Test skip the tests that follow.
  prepare_window_tests(settings_dir_);
}

void StatusTest::aFailedRefreshAllLeavesTheLastRefreshAllTime() {
  // With names_failures off, the failed answer does not say which cards it concerns, so the one
  // unreachable recipient puts all six cards in Error.
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3"}, .names_failures = false});
  auto* summary = dashboard.find<QLabel>("summary");
  dashboard.window()->refresh_all();
  // The answer arrives through the event loop, so this macro keeps processing events until the
  // state matches or its time runs out. A plain QCOMPARE would look too early.
  QTRY_COMPARE(dashboard.state("r-1"), QStringLiteral("Error"));
  // Answered, and failed: there is still no refresh-all to show.
  QCOMPARE(summary->text(),
           QStringLiteral("6 cards · 0 refreshing · 6 failed · last refresh-all: never"));

  // The second half shows that the time does move once a refresh-all succeeds; without it, a
  // summary stuck at never would pass the first half.
  dashboard.backend().make_everything_reachable();
  dashboard.window()->refresh_all();
  QTRY_VERIFY(!summary->text().endsWith(QStringLiteral("never")));
  // Only the start is compared, because the text ends with a time that depends on the clock.
  QVERIFY2(summary->text().startsWith(QStringLiteral("6 cards · 0 refreshing · 0 failed")),
           qPrintable(summary->text()));
}

void StatusTest::aFailedRefreshAllShowsItsMessageOnceAboveTheCards() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3", "r-5"}, .names_failures = false});
  QFrame* bar = failure_bar(dashboard.window());
  QVERIFY(bar != nullptr);
  // The bar exists from the start but is hidden, so finding the frame proves nothing about a
  // failure; only its visibility does.
  QVERIFY(!bar->isVisible());
  dashboard.window()->refresh_all();
  // The expected value is spelled as std::size_t because QCOMPARE wants both sides to have the
  // same type.
  QTRY_COMPARE(dashboard.model().session().failed_count(), std::size_t{6});

  const QString message = QStringLiteral("cannot reach r-3, r-5");
  // Waited for separately: the count above belongs to the session and the visibility to the
  // window, and the test does not assume that both change in the same turn of the event loop.
  QTRY_VERIFY(bar->isVisible());
  auto* text = bar->findChild<QLabel*>(QStringLiteral("refresh-all-failure-text"));
  QVERIFY(text != nullptr);
  // The label carries a prefix and its tool tip the bare message, so the two are checked against
  // different strings.
  QCOMPARE(text->text(), QStringLiteral("Refresh-all failed: ") + message);
  QCOMPARE(text->toolTip(), message);
  // The bar sits above the cards.
  QVERIFY(bar->mapTo(dashboard.window(), QPoint(0, bar->height())).y() <=
          dashboard.view()->mapTo(dashboard.window(), QPoint(0, 0)).y());
  for (const std::string& id : kIds) {
    const QModelIndex card = dashboard.index(id);
    QCOMPARE(card.data(CardListModel::BriefMessageRole).toString(), kNotRefreshed);
    // This role tells a card that failed with the whole refresh-all from one with a failure of its
    // own. Both are in Error, so the state alone cannot tell them apart.
    QVERIFY(card.data(CardListModel::RefreshAllFailedRole).toBool());
    // The whole message is still the card's: in its tool tip and for Copy message.
    QCOMPARE(card.data(CardListModel::MessageRole).toString(), message);
    QVERIFY(card.data(Qt::ToolTipRole).toString().contains(message));
    QCOMPARE(card.data(Qt::AccessibleTextRole).toString(),
             QString::fromStdString(id) + QStringLiteral(": Error, ") + kNotRefreshed);
  }

  // The card's line says the brief words, painted as the card's message is.
  const QRect line = dashboard.parts("r-1").message;
  // The expected picture is only as large as the message line, so the text is drawn from its
  // origin, while the same line is cut out of the view's picture below. Both sides are RGB32,
  // because images of different formats do not compare equal.
  QImage expected(line.size(), QImage::Format_RGB32);
  expected.fill(dashboard.colours().background);
  {
    // The inner block ends the painter before the image is compared, so that nothing is still
    // painting on it.
    QPainter painter(&expected);
    painter.setFont(dashboard.view()->font());
    painter.setPen(dashboard.colours().error);
    // Elided to the line's width, so the comparison holds whether or not the words fit in full.
    painter.drawText(QRect(QPoint(0, 0), line.size()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(dashboard.view()->font())
                         .elidedText(kNotRefreshed, Qt::ElideRight, line.width()));
  }
  QCOMPARE(dashboard.picture().copy(line).convertToFormat(QImage::Format_RGB32), expected);

  // Retry is one more refresh-all; the bar goes while it is in flight.
  dashboard.backend().hold_answers();
  auto* retry = bar->findChild<QPushButton*>(QStringLiteral("retry"));
  QVERIFY(retry != nullptr);
  QTest::mouseClick(retry, Qt::LeftButton);
  // Refresh-all not being allowed is the sign that one is in flight. The answers are held, so this
  // state cannot pass before the next check looks at the bar.
  QTRY_VERIFY(!dashboard.model().session().is_refresh_all_allowed());
  QVERIFY(!bar->isVisible());
  dashboard.backend().release_answers();
  // r-3 and r-5 are still unreachable, so the released answer is a second failure and the bar
  // returns. The recorded calls then show that Retry made one whole refresh-all and no calls for
  // single cards.
  QTRY_VERIFY(bar->isVisible());
  QCOMPARE(dashboard.all_calls(), (std::vector<std::string>{"refresh_all", "refresh_all"}));
}

void StatusTest::aCardsOwnLaterFailureShowsItsOwnMessage() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3", "r-5"}, .names_failures = false});
  dashboard.window()->refresh_all();
  QTRY_COMPARE(dashboard.model().session().failed_count(), std::size_t{6});
  // The click goes to the card's own control, so the test waits until that control is enabled
  // again after the refresh-all.
  QTRY_VERIFY(!dashboard.control_disabled("r-3"));
  dashboard.click("r-3");
  // r-3 now has an answer of its own, so its line changes from the general words to a message that
  // names r-3 alone.
  QTRY_COMPARE(dashboard.index("r-3").data(CardListModel::BriefMessageRole).toString(),
               QStringLiteral("cannot reach r-3"));
  QVERIFY(!dashboard.index("r-3").data(CardListModel::RefreshAllFailedRole).toBool());
  // The others are still the refresh-all's, and so is the bar.
  QCOMPARE(dashboard.index("r-5").data(CardListModel::BriefMessageRole).toString(), kNotRefreshed);
  QVERIFY(failure_bar(dashboard.window())->isVisible());
  // A card whose own refresh succeeds leaves Error.
  dashboard.click("r-1");
  // r-1 was never unreachable; it was in Error only because the refresh-all failed as a whole. One
  // refresh of its own is therefore enough to bring it back to Idle and empty its brief message.
  QTRY_COMPARE(dashboard.state("r-1"), QStringLiteral("Idle"));
  QCOMPARE(dashboard.index("r-1").data(CardListModel::BriefMessageRole).toString(), QString());
}

void StatusTest::theFailureBarGoesWhenARefreshAllSucceedsOrIsDismissed() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3"}, .names_failures = false});
  QFrame* bar = failure_bar(dashboard.window());
  dashboard.window()->refresh_all();
  QTRY_VERIFY(bar->isVisible());
  // The click is handled before mouseClick returns, so the next line can check the bar without
  // waiting.
  QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("dismiss")), Qt::LeftButton);
  QVERIFY(!bar->isVisible());
  // Dismissed, the cards still say what happened.
  QCOMPARE(dashboard.index("r-1").data(CardListModel::BriefMessageRole).toString(), kNotRefreshed);
  // The next failure shows again.
  dashboard.window()->refresh_all();
  // The bar was hidden by Dismiss, so seeing it now can only come from the second failure.
  QTRY_VERIFY(bar->isVisible());

  dashboard.backend().make_everything_reachable();
  dashboard.window()->refresh_all();
  QTRY_COMPARE(dashboard.model().session().failed_count(), std::size_t{0});
  // The bar is also hidden while a refresh-all is in flight, and cards that are refreshing do not
  // count as failed. Checking the bar before the refresh-all is over could pass for the wrong
  // reason.
  QTRY_VERIFY(dashboard.model().session().is_refresh_all_allowed());
  QVERIFY(!bar->isVisible());
  QCOMPARE(dashboard.model().refresh_all_failure(), QString());
}

void StatusTest::anExpiredRefreshAllShowsItsTimeoutInTheBar() {
  // r-1 never answers, so the refresh-all can only end by its 200 ms limit, the last argument
  // here. The message expected below repeats that number and has to change with it.
  ShownDashboard dashboard({.delay = 0ms, .hanging = {"r-1"}}, cards(6), 200ms);
  QFrame* bar = failure_bar(dashboard.window());
  dashboard.window()->refresh_all();
  // The 10 seconds are only an upper bound for a slow machine; the wait ends as soon as the bar is
  // visible.
  QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 10'000);
  QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("refresh-all-failure-text"))->toolTip(),
           QStringLiteral("no answer within 200 ms"));
  // r-2 would have answered, but the expiry is a failure of the whole refresh-all, so it gets the
  // general words as well.
  QCOMPARE(dashboard.index("r-2").data(CardListModel::BriefMessageRole).toString(), kNotRefreshed);
}

void StatusTest::statusBarSumsTheDashboardUp() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3"}});
  auto* summary = dashboard.find<QLabel>("summary");
  QCOMPARE(summary->text(),
           QStringLiteral("6 cards · 0 refreshing · 0 failed · last refresh-all: never"));

  // A single card's refresh changes the failed count from 0 to 1 but leaves the refresh-all time
  // at never.
  dashboard.click("r-3");
  QTRY_COMPARE(summary->text(),
               QStringLiteral("6 cards · 0 refreshing · 1 failed · last refresh-all: never"));
  dashboard.backend().hold_answers();
  dashboard.click("r-1");
  // No waiting here: the click starts the refresh at once, and the held answer keeps it in flight.
  // r-3's earlier failure still counts, which gives 1 refreshing and 1 failed.
  QCOMPARE(summary->text(),
           QStringLiteral("6 cards · 1 refreshing · 1 failed · last refresh-all: never"));
  QVERIFY(dashboard.find<QTimer>("busy-indicator-timer")->isActive());
  dashboard.backend().make_everything_reachable();
  dashboard.backend().release_answers();
  // The timer runs only while something is refreshing, so its stopping shows that r-1's refresh is
  // over before the refresh-all starts.
  QTRY_VERIFY(!dashboard.find<QTimer>("busy-indicator-timer")->isActive());
  dashboard.window()->refresh_all();
  QTRY_VERIFY(!summary->text().endsWith(QStringLiteral("never")));
  QVERIFY2(summary->text().startsWith(QStringLiteral("6 cards · 0 refreshing · 0 failed · last "
                                                     "refresh-all: ")),
           qPrintable(summary->text()));
}

void StatusTest::cardsRememberTheirLastSuccessfulRefresh() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable_once = {"r-2"}});
  // A card that was never refreshed has an invalid time, not some early date, so code that reads
  // this role has to check isValid first.
  QVERIFY(!dashboard.index("r-1").data(CardListModel::LastRefreshedRole).toDateTime().isValid());
  // Kept from before the first refresh, to show later that this part of the card is really painted
  // anew.
  const QImage never = dashboard.picture().copy(dashboard.parts("r-1").refreshed);

  dashboard.click("r-1");
  dashboard.click("r-2");
  QTRY_COMPARE(dashboard.state("r-1"), QStringLiteral("Idle"));
  QTRY_COMPARE(dashboard.state("r-2"), QStringLiteral("Error"));

  const QDateTime when = dashboard.index("r-1").data(CardListModel::LastRefreshedRole).toDateTime();
  QVERIFY(when.isValid());
  // A minute of tolerance either way, since the refresh and this line read the clock at different
  // moments.
  QVERIFY(std::abs(when.secsTo(QDateTime::currentDateTime())) < 60);
  QVERIFY2(!dashboard.index("r-2").data(CardListModel::LastRefreshedRole).toDateTime().isValid(),
           "a failed refresh is no successful refresh");
  QVERIFY2(dashboard.picture().copy(dashboard.parts("r-1").refreshed) != never,
           "the card still paints what it painted before its first refresh");
  // The card says how long ago; its tool tip there has the full time.
  QVERIFY(dashboard.activate());
  QToolTip::hideText();
  // Hiding a tool tip need not take effect at once. Waiting for an empty text ensures that the one
  // read below comes from the event sent here and is not left over.
  QVERIFY(QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }));
  const QPoint at = dashboard.parts("r-1").refreshed.center();
  // The help event is sent straight to the viewport, so the test needs neither a real hover nor
  // the delay before a tool tip appears. The view gets the position in its own coordinates to find
  // the card's part, and in global ones to place the tip.
  QHelpEvent help(QEvent::ToolTip, at, dashboard.view()->viewport()->mapToGlobal(at));
  QApplication::sendEvent(dashboard.view()->viewport(), &help);
  QCOMPARE(QToolTip::text(), QLocale().toString(when, QLocale::LongFormat));
  QToolTip::hideText();
  // The failure was for one call: the retry works.
  dashboard.click("r-2");
  QTRY_COMPARE(dashboard.state("r-2"), QStringLiteral("Idle"));
  QVERIFY(dashboard.index("r-2").data(CardListModel::LastRefreshedRole).toDateTime().isValid());
}

void StatusTest::geometryComesBackFromTheSettings() {
  // Starts from empty settings, so the size found later can only come from the window closed in
  // the block below.
  QSettings().clear();
  {
    ShownDashboard dashboard;
    dashboard.window()->resize(640, 480);
    // The first window has to be closed and gone before the second is built, because a new window
    // takes its size from what the closed one left in the settings.
    QVERIFY(dashboard.window()->close());
  }
  ShownDashboard dashboard;
  QCOMPARE(dashboard.window()->size(), QSize(640, 480));
  QSettings().clear();
}

void StatusTest::theThemeIsChosenAndKept() {
  const ThemeScope restore;
  const QPalette& before = restore.palette_before();
  // Reads the application's palette afresh on each call, so the same helper serves before and
  // after a change of theme.
  const auto base_luminance = [] {
    return luminance(QApplication::palette().color(QPalette::Base).rgb());
  };
  {
    ShownDashboard dashboard;
    auto* dark = dashboard.find<QAction>("theme-dark");
    auto* system = dashboard.find<QAction>("theme-system");
    QVERIFY(dark != nullptr && system != nullptr);
    QVERIFY(system->isChecked());
    // The limits lie far apart, above 0.5 for light and below 0.05 for dark, so small differences
    // between palettes do not matter but a theme that was not applied does.
    QVERIFY(base_luminance() > 0.5);
    dark->trigger();
    QVERIFY(dark->isChecked() && !system->isChecked());
    QVERIFY(base_luminance() < 0.05);
    // The cards are painted from the palette: a card's background is dark now.
    QTRY_VERIFY(luminance(dashboard.picture().pixel(dashboard.parts("r-1").id.topLeft() +
                                                    QPoint(-4, 0))) < 0.05);
  }
  {
    // A new window comes back with the choice; System brings the palette back as it was.
    QApplication::setPalette(before);
    // The light palette was put back just before, so a dark one after this line can only come from
    // the stored choice and not from the first window.
    ShownDashboard dashboard;
    auto* dark = dashboard.find<QAction>("theme-dark");
    QVERIFY(dark->isChecked());
    QVERIFY(base_luminance() < 0.05);
    dashboard.find<QAction>("theme-system")->trigger();
    QCOMPARE(QApplication::palette().color(QPalette::Base), before.color(QPalette::Base));
    QCOMPARE(QSettings().value(QStringLiteral("window/theme")).toString(),
             QStringLiteral("system"));
  }
}

void StatusTest::theFailureBarHasAnIconAColourAndEvenButtons() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3"}});
  QVERIFY(dashboard.activate());
  QFrame* bar = failure_bar(dashboard.window());
  dashboard.window()->refresh_all();
  QTRY_VERIFY(bar->isVisible());
  auto* retry = bar->findChild<QPushButton*>(QStringLiteral("retry"));
  auto* dismiss = bar->findChild<QPushButton*>(QStringLiteral("dismiss"));
  QVERIFY(retry != nullptr && dismiss != nullptr);
  // The bar has only just been shown, so the two sizes may differ until its layout has run.
  QTRY_COMPARE(dismiss->size(), retry->size());
  // The icon is painted, in colour, and the bar's background is tinted red, apart from the
  // window's.
  auto* icon = bar->findChild<QLabel*>(QStringLiteral("refresh-all-failure-icon"));
  QVERIFY(icon != nullptr);
  // One picture of the whole window serves for the icon, the background and the text, which is why
  // their rectangles are converted to window coordinates.
  const QImage painted = dashboard.window()->grab().toImage();
  QVERIFY(saturated_pixels(painted, dashboard.in_window(icon)) > 10);
  const QRect text =
      dashboard.in_window(bar->findChild<QLabel*>(QStringLiteral("refresh-all-failure-text")));
  // Taken from the top right corner of the label, 2 pixels in and 1 down, to get the background
  // and not a letter.
  const QColor background(painted.pixel(text.right() - 2, text.top() + 1));
  const QColor window = dashboard.window()->palette().color(QPalette::Window);
  QVERIFY2(background != window && background.red() > background.green() &&
               background.red() > background.blue(),
           qPrintable(background.name() + QStringLiteral(" on ") + window.name()));
  // Its text stands out from that background.
  QVERIFY(text_contrast(painted, text, background.rgb()) >= 4.5);
}

void StatusTest::aDismissedFailureStaysDismissedUntilUndone() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3"}});
  // Keyboard shortcuts work only in an active window, and the Ctrl+Z below depends on it.
  QVERIFY(dashboard.activate());
  QFrame* bar = failure_bar(dashboard.window());
  auto* undo = dashboard.find<QAction>("undo-dismiss");
  QVERIFY(undo != nullptr);
  dashboard.window()->refresh_all();
  QTRY_VERIFY(bar->isVisible());
  // A visible bar is nothing to undo: the action is enabled only between a dismissal and its
  // undoing.
  QVERIFY(!undo->isEnabled());
  QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("dismiss")), Qt::LeftButton);
  QVERIFY(!bar->isVisible());
  QVERIFY(undo->isEnabled());
  QVERIFY(dashboard.find<QToolButton>("undo-dismiss-button")->isVisible());

  // Other changes come and go (a card's own refresh, the filter): the bar stays dismissed.
  dashboard.click("r-1");
  QTRY_COMPARE(dashboard.state("r-1"), QStringLiteral("Idle"));
  // Sets a filter and clears it again, so the window gets two changes that have nothing to do with
  // the failure.
  dashboard.filter_text()->setText(QStringLiteral("r-"));
  dashboard.filter_text()->clear();
  QVERIFY(!bar->isVisible());

  // Ctrl+Z brings it back.
  dashboard.view()->setFocus();
  QTest::keyClick(dashboard.view(), Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(bar->isVisible());
  // The one dismissal has been undone, so both the action and its button go back to how they were
  // before it.
  QVERIFY(!undo->isEnabled());
  QVERIFY(!dashboard.find<QToolButton>("undo-dismiss-button")->isVisible());
}

void StatusTest::cancellingARetryBringsBackTheRefreshAllsWords() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3", "r-5"}, .names_failures = false});
  QVERIFY(dashboard.activate());
  dashboard.window()->refresh_all();
  QTRY_COMPARE(dashboard.model().session().failed_count(), std::size_t{6});
  QTRY_VERIFY(!dashboard.control_disabled("r-3"));
  dashboard.backend().hold_answers();
  dashboard.click("r-3");
  // The held answer keeps r-3 in this state, so Escape surely meets a refresh in flight.
  QCOMPARE(dashboard.state("r-3"), QStringLiteral("Refreshing"));
  // Escape is sent to the view, so r-3 is made the current card to have its refresh cancelled and
  // not another's.
  dashboard.view()->setCurrentIndex(dashboard.index("r-3"));

  QTest::keyClick(dashboard.view(), Qt::Key_Escape);

  // What the card showed before its retry: the refresh-all's brief words, not its message.
  const QModelIndex card = dashboard.index("r-3");
  // Checked without waiting, while the backend still holds its answer: the cancel alone must bring
  // the old state back.
  QCOMPARE(dashboard.state("r-3"), QStringLiteral("Error"));
  QCOMPARE(card.data(CardListModel::BriefMessageRole).toString(), kNotRefreshed);
  QVERIFY(card.data(CardListModel::RefreshAllFailedRole).toBool());
  QCOMPARE(card.data(Qt::AccessibleTextRole).toString(),
           QStringLiteral("r-3: Error, ") + kNotRefreshed);
}

void StatusTest::aRefreshAllInFlightShowsItsProgressBesideCancel() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  auto* progress = dashboard.find<QWidget>("refresh-all-progress");
  auto* bar = dashboard.find<QProgressBar>("refresh-all-progress-bar");
  auto* cancel = dashboard.find<QToolButton>("refresh-all-progress-cancel");
  QVERIFY(progress != nullptr && bar != nullptr && cancel != nullptr);
  QVERIFY(!progress->isVisible());
  dashboard.backend().hold_answers();
  // Leaves r-2's own refresh in flight on purpose. It shows first that the progress stays hidden,
  // and at the end that Cancel does not touch it.
  dashboard.click("r-2");
  QVERIFY2(!progress->isVisible(), "a card's own refresh is no refresh-all");

  QTest::keyClick(dashboard.view(), Qt::Key_F5);

  QVERIFY(progress->isVisible());
  // The maximum is the number of cards, 6, with r-2 among them although it was already refreshing.
  // The value stays 0 because no answer has been released.
  QCOMPARE(bar->maximum(), 6);
  QCOMPARE(bar->value(), 0);
  // The text ends with a running time in seconds, so only the parts around that number are
  // compared.
  QVERIFY2(bar->text().startsWith(QStringLiteral("0 of 6 · ")), qPrintable(bar->text()));
  QVERIFY(bar->text().endsWith(QStringLiteral(" s")));
  // Cancel sits beside it in the status bar, and cancels the refresh-all.
  const QRect at_bar = dashboard.in_window(bar);
  const QRect at_cancel = dashboard.in_window(cancel);
  // Allows a gap of 0 to 12 pixels: with the bar's right edge at 200, Cancel may start anywhere
  // from 200 to 212.
  QVERIFY(at_cancel.left() >= at_bar.right() && at_cancel.left() - at_bar.right() <= 12);
  // The strip is one pixel wide, at Cancel's own left edge and as high as the bar, so this asks
  // only whether the two overlap vertically, that is, stand in one row.
  QVERIFY(at_cancel.intersects(QRect(at_cancel.left(), at_bar.top(), 1, at_bar.height())));
  QCOMPARE(cancel->defaultAction(), dashboard.find<QAction>("cancel-refresh-all"));
  QTest::mouseClick(cancel, Qt::LeftButton);
  QVERIFY(!progress->isVisible());
  QCOMPARE(dashboard.state("r-1"), QStringLiteral("Idle"));
  // The cancel ends the refresh-all only: r-1 returns to Idle, while r-2 keeps waiting for the
  // answer to its own refresh.
  QCOMPARE(dashboard.state("r-2"), QStringLiteral("Refreshing"));
}

void StatusTest::theFilterSortAndToolBarComeBackFromTheSettings() {
  QSettings().clear();
  // Clears the settings however the test ends. A failed check returns from the function early, and
  // the filter kept here would otherwise hide cards in later tests.
  const auto restore = qScopeGuard([] { QSettings().clear(); });
  {
    ShownDashboard dashboard;
    dashboard.filter_text()->setText(QStringLiteral("r-"));
    dashboard.state_choice()->setCurrentIndex(dashboard.state_choice()->findData(
        static_cast<int>(CardFilterModel::StateChoice::Refreshing)));
    dashboard.find<QAction>("sort-by-id")->trigger();
    auto* tools = dashboard.find<QToolBar>("dashboard-tools");
    // Adding a tool bar that the window already has moves it, which does in code what dragging it
    // to the bottom would do.
    dashboard.window()->addToolBar(Qt::BottomToolBarArea, tools);
    QCOMPARE(dashboard.window()->toolBarArea(tools), Qt::BottomToolBarArea);
    QVERIFY(dashboard.window()->close());
  }
  ShownDashboard dashboard;
  QCOMPARE(dashboard.filter_text()->text(), QStringLiteral("r-"));
  QCOMPARE(dashboard.state_choice()->currentData().toInt(),
           static_cast<int>(CardFilterModel::StateChoice::Refreshing));
  QVERIFY(dashboard.find<QAction>("sort-by-id")->isChecked());
  // The controls and the filter behind them are checked separately, since a restored control whose
  // value was not applied would look right and show the wrong cards.
  QCOMPARE(dashboard.filter().sort_order(), CardFilterModel::SortOrder::ById);
  QCOMPARE(dashboard.filter().text(), QStringLiteral("r-"));
  QCOMPARE(dashboard.window()->toolBarArea(dashboard.find<QToolBar>("dashboard-tools")),
           Qt::BottomToolBarArea);
  // And the cards shown are what they say: none refreshing.
  QCOMPARE(dashboard.shown(), QStringList{});
}

void StatusTest::failedCardsAreCopiedAndExported() {
  std::vector<session::CardSetup> setup = cards(4);
  // An id with a comma and quotation marks, so that the CSV below needs both kinds of quoting.
  setup[2].recipient_id = "r-3,\"quoted\"";
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-2", setup[2].recipient_id}}, setup);
  dashboard.window()->refresh_card("r-2");
  dashboard.window()->refresh_card(setup[2].recipient_id);
  QTRY_COMPARE(dashboard.model().session().failed_count(), std::size_t{2});
  QTRY_VERIFY(dashboard.state(setup[2].recipient_id) == QStringLiteral("Error"));

  dashboard.find<QAction>("copy-failed")->trigger();
  // The clipboard holds the same cards in two forms, plain text for reading and text/csv for
  // spreadsheets; each is compared on its own.
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  QVERIFY(copied != nullptr);
  QCOMPARE(copied->text(), QStringLiteral("r-2: cannot reach r-2\n"
                                          "r-3,\"quoted\": cannot reach r-3,\"quoted\"\n"));
  // A field with a comma or a quotation mark is enclosed in quotation marks, and those inside it
  // are doubled: r-3,"quoted" becomes "r-3,""quoted""". r-2 needs none of this and stays bare.
  // Lines end in CR LF.
  const QString csv = QStringLiteral(
      "id,message\r\n"
      "r-2,cannot reach r-2\r\n"
      "\"r-3,\"\"quoted\"\"\",\"cannot reach r-3,\"\"quoted\"\"\"\r\n");
  QCOMPARE(QString::fromUtf8(copied->data(QStringLiteral("text/csv"))), csv);

  const QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("failed.csv"));
  QString error;
  QVERIFY2(dashboard.window()->export_failed_cards(path, error), qPrintable(error));
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  // The file was opened without text mode, so the line endings are compared exactly as they were
  // written.
  QCOMPARE(QString::fromUtf8(file.readAll()), csv);
  // A file that cannot be written says so.
  QVERIFY(
      !dashboard.window()->export_failed_cards(dir.filePath(QStringLiteral("no/such.csv")), error));
  // The folder "no" does not exist, so the write fails, and the error has to name the path to be
  // of use to the user.
  QVERIFY2(error.contains(QStringLiteral("no/such.csv")), qPrintable(error));
}

void StatusTest::helpHasTheKeyboardShortcutsAndAbout() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  auto* help = dashboard.find<QMenu>("help-menu");
  auto* shortcuts = dashboard.find<QAction>("keyboard-shortcuts");
  auto* about = dashboard.find<QAction>("about");
  QVERIFY(help != nullptr && help->actions().contains(shortcuts) &&
          help->actions().contains(about));
  QVERIFY(!dashboard.window()->windowIcon().isNull());

  shortcuts->trigger();
  // Looked up only after the trigger. The trigger returns while the dialog is open, unlike the one
  // for About further down.
  auto* dialog = dashboard.find<QDialog>("shortcuts-dialog");
  QVERIFY(dialog != nullptr);
  QTRY_VERIFY(dialog->isVisible());
  const QString listed = dashboard.find<QLabel>("shortcuts-list")->text();
  for (const QString& key : {QStringLiteral("F5"), QStringLiteral("Ctrl+F"), QStringLiteral("Esc"),
                             QStringLiteral("Ctrl+Z\tUndo the last dismiss or removal"),
                             QStringLiteral("Ctrl+N"), QStringLiteral("Del\tRemove card")}) {
    QVERIFY2(listed.contains(key), qPrintable(key + QStringLiteral(" in ") + listed));
  }
  dialog->close();

  // About is a message box of its own: read and closed from inside its event loop.
  QString said;
  // Has to be set before About is triggered, since that call returns only when the box is closed.
  // The timer then fires inside the box's own event loop. If no message box is open, the text
  // stays empty and the last check fails.
  QTimer::singleShot(0, dashboard.window(), [&said] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      said = box->text();
      box->accept();
    }
  });
  about->trigger();
  QVERIFY2(said.startsWith(QStringLiteral("Desktop dashboard")), qPrintable(said));
}

// The demo backend names the recipients a refresh-all could not reach: at 40 cards with r-3 and
// r-5 unreachable, only those two end in Error, each with its own message, and the other 38 are
// refreshed; the status bar counts 2 failed, the bar and its alert say what failed, and "Failed
// cards" shows exactly the two.
void StatusTest::aRefreshAllThatNamesItsFailuresFailsOnlyThoseCards() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3", "r-5"}}, cards(40));
  QVERIFY(dashboard.activate());
  QTest::keyClick(dashboard.view(), Qt::Key_F5);
  QTRY_VERIFY(failure_bar(dashboard.window())->isVisible());
  QVERIFY(dashboard.model().session().is_refresh_all_allowed());

  QCOMPARE(failed_ids(dashboard), (QStringList{"r-3", "r-5"}));
  for (int i = 1; i <= 40; ++i) {
    const std::string id = "r-" + std::to_string(i);
    const QModelIndex card = dashboard.model().index_of(id);
    const QString qid = QString::fromStdString(id);
    if (id == "r-3" || id == "r-5") {
      const QString own = QStringLiteral("cannot reach ") + qid;
      QCOMPARE(card.data(CardListModel::MessageRole).toString(), own);
      QCOMPARE(card.data(CardListModel::BriefMessageRole).toString(), own);
      QVERIFY2(!card.data(CardListModel::RefreshAllFailedRole).toBool(), id.c_str());
      QCOMPARE(card.data(Qt::AccessibleTextRole).toString(),
               qid + QStringLiteral(": Error, ") + own);
      // A named failure leaves no success time, while each of the other 38 cards gets one from the
      // same refresh-all.
      QVERIFY2(!card.data(CardListModel::LastRefreshedRole).toDateTime().isValid(), id.c_str());
    } else {
      QCOMPARE(dashboard.state(id), QStringLiteral("Idle"));
      QVERIFY2(card.data(CardListModel::LastRefreshedRole).toDateTime().isValid(), id.c_str());
      QCOMPARE(card.data(CardListModel::MessageRole).toString(), QString());
    }
  }
  // It still says never although 38 cards were refreshed: a refresh-all with failed cards does not
  // count as the last one.
  QCOMPARE(dashboard.find<QLabel>("summary")->toolTip(),
           QStringLiteral("40 cards · 0 refreshing · 2 failed · last refresh-all: never"));

  // The bar, and the alert a screen reader announces, name what failed.
  QFrame* bar = failure_bar(dashboard.window());
  const QString line = QStringLiteral("Refresh-all failed: cannot reach r-3, r-5");
  QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("refresh-all-failure-text"))->text(), line);
  QCOMPARE(bar->accessibleName(), line);
  // Asks through Qt's accessibility interface, as a screen reader would, so the role and the name
  // are checked where they are really used. The interface belongs to Qt and is not deleted here.
  QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(bar);
  QVERIFY(alert != nullptr);
  QCOMPARE(alert->role(), QAccessible::AlertMessage);
  QCOMPARE(alert->text(QAccessible::Name), line);

  show_only_failed_cards(dashboard);
  QCOMPARE(dashboard.shown(), (QStringList{"r-3", "r-5"}));
  QCOMPARE(dashboard.window()->failed_cards_text(),
           QStringLiteral("r-3: cannot reach r-3\nr-5: cannot reach r-5\n"));
  QVERIFY(dashboard.find<QAction>("refresh-failed")->isEnabled());
  // One call for all 40 cards: the failures were named in its answer and not found by asking for
  // the cards one by one.
  QCOMPARE(dashboard.all_calls(), std::vector<std::string>{"refresh_all"});
}

void StatusTest::theNamedFailedCardsAreRetried_data() {
  // The column names and types have to match the QFETCH lines of the test, which look them up by
  // name when it runs.
  QTest::addColumn<bool>("whole_refresh_all");
  QTest::addColumn<std::vector<std::string>>("calls");
  QTest::newRow("Refresh failed cards: the two cards, each on its own")
      << false
      << std::vector<std::string>{"refresh_all", "refresh_recipient r-3", "refresh_recipient r-5"};
  QTest::newRow("the bar's Retry: one more refresh-all")
      << true << std::vector<std::string>{"refresh_all", "refresh_all"};
}

// r-3 could not be reached once, r-5 for good. Whichever way the failed cards are retried, r-3 is
// refreshed, r-5 fails again with its own message, and no other card fails; "Failed cards" keeps
// both in sight while they refresh, and then shows r-5 alone.
void StatusTest::theNamedFailedCardsAreRetried() {
  QFETCH(bool, whole_refresh_all);
  QFETCH(std::vector<std::string>, calls);
  // r-3 fails only the first time it is asked, so the first refresh-all names both cards and the
  // retry can fail for r-5 alone.
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-5"}, .unreachable_once = {"r-3"}},
                           cards(40));
  QVERIFY(dashboard.activate());
  dashboard.window()->refresh_all();
  QTRY_COMPARE(failed_ids(dashboard), (QStringList{"r-3", "r-5"}));
  // The first refresh-all has to be over before the answers are held; otherwise its own end could
  // be held up and the retry would not be allowed.
  QTRY_VERIFY(dashboard.model().session().is_refresh_all_allowed());
  show_only_failed_cards(dashboard);
  QCOMPARE(dashboard.shown(), (QStringList{"r-3", "r-5"}));

  dashboard.backend().hold_answers();
  if (whole_refresh_all) {
    auto* retry = failure_bar(dashboard.window())->findChild<QPushButton*>(QStringLiteral("retry"));
    QVERIFY(retry != nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
  } else {
    dashboard.find<QAction>("refresh-failed")->trigger();
  }
  QCOMPARE(dashboard.state("r-3"), QStringLiteral("Refreshing"));
  QCOMPARE(dashboard.state("r-5"), QStringLiteral("Refreshing"));
  // Both cards have left Error by now, and with the whole refresh-all the others are refreshing
  // too. The filter still shows just these two, so it goes by more than the current state.
  QCOMPARE(dashboard.shown(), (QStringList{"r-3", "r-5"}));
  dashboard.backend().release_answers();
  // Waits until nothing is refreshing, because the checks below read the final states once and do
  // not wait themselves.
  QTRY_COMPARE(dashboard.model().session().refreshing_count(), std::size_t{0});

  QCOMPARE(failed_ids(dashboard), QStringList{"r-5"});
  QCOMPARE(dashboard.model().index_of("r-5").data(CardListModel::MessageRole).toString(),
           QStringLiteral("cannot reach r-5"));
  QCOMPARE(dashboard.state("r-3"), QStringLiteral("Idle"));
  QCOMPARE(dashboard.shown(), QStringList{"r-5"});
  QVERIFY2(dashboard.find<QLabel>("summary")->toolTip().startsWith(
               QStringLiteral("40 cards · 0 refreshing · 1 failed · last refresh-all: ")),
           qPrintable(dashboard.find<QLabel>("summary")->toolTip()));
  // Only a new refresh-all brings the bar a new message, so its text is checked for that row
  // alone.
  if (whole_refresh_all) {
    QCOMPARE(failure_bar(dashboard.window())->accessibleName(),
             QStringLiteral("Refresh-all failed: cannot reach r-5"));
  }
  // The order counts as well: the single refreshes are expected in the cards' order, r-3 before
  // r-5.
  QCOMPARE(dashboard.all_calls(), calls);
}

// The class is local to this source file, so the test runner gets it as a plain QObject, which is
// all Qt Test needs to find the slots. For the same reason the moc output is included at the end
// of the file.
std::unique_ptr<QObject> make_status_tests() { return std::make_unique<StatusTest>(); }

}  // namespace desktop_dashboard

#include "dashboard_status_test.moc"
