// The desktop dashboard in a real window: clicks and keys go through Qt's event system, backend
// calls run on the runner's workers, and answers come back through the event loop. The tests look
// at what a user sees: the pixels a card is painted with, where the keyboard focus is, what a
// screenshot holds. The backend holds its answers where a test must look at the window while a
// refresh is surely in flight, so no test depends on how long anything takes.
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

namespace desktop_dashboard {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kIds = {"r-1", "r-2", "r-3", "r-4", "r-5", "r-6"};

// As the program makes them: odd cards with a button, even ones with an icon.
std::vector<session::CardSetup> cards(int count) {
  return numbered_cards(count, CardControls::ButtonsAndIcons);
}

// Relative luminance and contrast ratio, worked out here from the pixels' own values.
double luminance(QRgb pixel) {
  const auto channel = [](int value) {
    const double v = value / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) +
         0.0722 * channel(qBlue(pixel));
}

double contrast(QRgb a, QRgb b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
         std::abs(qBlue(a) - qBlue(b));
}

// How many pixels of `image` inside `rect` are within `tolerance` of `colour`.
int pixels_near(const QImage& image, const QRect& rect, QColor colour, int tolerance = 60) {
  int count = 0;
  const QRect inside = rect.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (distance(image.pixel(x, y), colour.rgb()) <= tolerance) ++count;
    }
  }
  return count;
}

// How many pixels inside `rect` have a strong colour (not grey).
int saturated_pixels(const QImage& image, const QRect& rect) {
  int count = 0;
  const QRect inside = rect.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (QColor(image.pixel(x, y)).hsvSaturation() > 100) ++count;
    }
  }
  return count;
}

// The largest contrast between any pixel in `rect` and `background`: the text's own colour where
// a glyph's stem is fully covered.
double text_contrast(const QImage& image, const QRect& rect, QRgb background) {
  double best = 1.0;
  const QRect inside = rect.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      best = std::max(best, contrast(image.pixel(x, y), background));
    }
  }
  return best;
}

// A shown window on a backend that answers at once unless held, and the runner between them.
class ShownDashboard {
 public:
  explicit ShownDashboard(DelayedRefreshBackend::Options options = {.delay = 0ms},
                          const std::vector<session::CardSetup>& setup = cards(6),
                          std::chrono::milliseconds timeout = DashboardWindow::kDefaultTimeout)
      : backend_(std::move(options)),
        runner_(std::make_unique<RefreshRunner>(backend_, 8)),
        window_(std::make_unique<DashboardWindow>(setup, *runner_, timeout)) {
    window_->show();
  }
  ShownDashboard(const ShownDashboard&) = delete;
  ShownDashboard& operator=(const ShownDashboard&) = delete;
  ShownDashboard(ShownDashboard&&) = delete;
  ShownDashboard& operator=(ShownDashboard&&) = delete;
  ~ShownDashboard() {
    backend_.stop();
    backend_.release_answers();
  }

  DelayedRefreshBackend& backend() { return backend_; }
  RefreshRunner& runner() { return *runner_; }
  DashboardWindow* window() { return window_.get(); }
  // The window's part named `name` (its object name), or null.
  template <typename Part>
  Part* find(const char* name) {
    return window_->findChild<Part*>(QLatin1String(name));
  }
  CardView* view() { return find<CardView>("cards"); }
  void destroy_window() { window_.reset(); }

  // Makes the window active with the focus on the cards, as a user who clicked into it.
  bool activate() {
    if (!QTest::qWaitForWindowExposed(window_.get())) return false;
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    if (!QTest::qWaitForWindowActive(window_.get())) return false;
    view()->setFocus();
    return view()->hasFocus();
  }

  // Lets every call go, waits until each has returned, and gives every call the backend got, in
  // order: nothing can reach the backend afterwards.
  std::vector<std::string> all_calls() {
    backend_.release_answers();
    window_.reset();
    runner_.reset();
    return backend_.calls();
  }

  CardListModel& model() { return *find<CardListModel>("card-model"); }
  CardFilterModel& filter() { return *find<CardFilterModel>("card-filter"); }
  QLineEdit* filter_text() { return find<QLineEdit>("filter-text"); }
  QComboBox* state_choice() { return find<QComboBox>("state-choice"); }
  // Where `widget` is in the window.
  QRect in_window(const QWidget* widget) {
    return {widget->mapTo(window_.get(), QPoint(0, 0)), widget->size()};
  }
  // The card as the view shows it: invalid while the filter hides it.
  QModelIndex index(const std::string& id) { return filter().mapFromSource(model().index_of(id)); }
  // What the card holds, shown or not.
  QString state(const std::string& id) {
    const auto state = static_cast<dashboard::RefreshState>(
        model().index_of(id).data(CardListModel::StateRole).toInt());
    return QString::fromUtf8(dashboard::to_string(state).data());
  }
  bool control_disabled(const std::string& id) {
    return model().index_of(id).data(CardListModel::ControlDisabledRole).toBool();
  }
  // The ids of the cards the view shows, in order.
  QStringList shown() {
    QStringList ids;
    for (int row = 0; row < view()->model()->rowCount(); ++row) {
      ids << view()->model()->index(row, 0).data(CardListModel::RecipientIdRole).toString();
    }
    return ids;
  }
  QString current() {
    return view()->currentIndex().data(CardListModel::RecipientIdRole).toString();
  }

  // Where the card and its parts are painted, in the view's viewport.
  QRect card_rect(const std::string& id) { return view()->visualRect(index(id)); }
  CardDelegate::Geometry parts(const std::string& id) {
    return CardDelegate::geometry(card_rect(id), view()->font(),
                                  index(id).data(CardListModel::IconControlRole).toBool(),
                                  view()->layoutDirection());
  }
  // What the viewport shows now.
  QImage picture() { return view()->viewport()->grab().toImage(); }
  CardDelegate::Colours colours() { return CardDelegate::colours(view()->palette()); }

  // Clicks the card's control as a user does.
  void click(const std::string& id) {
    view()->scrollTo(index(id));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, parts(id).control.center());
  }

 private:
  DelayedRefreshBackend backend_;
  std::unique_ptr<RefreshRunner> runner_;
  std::unique_ptr<DashboardWindow> window_;
};

std::vector<std::string> sorted(std::vector<std::string> calls) {
  std::sort(calls.begin(), calls.end());
  return calls;
}

QPalette dark_palette() {
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
  palette.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
  palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  palette.setColor(QPalette::AlternateBase, QColor(0x2b, 0x2b, 0x2b));
  palette.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
  palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
  palette.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
  palette.setColor(QPalette::Highlight, QColor(0x3d, 0x8e, 0xe0));
  palette.setColor(QPalette::HighlightedText, Qt::black);
  palette.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x50));
  palette.setColor(QPalette::Link, QColor(0x1f, 0x5f, 0xbf));
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
  return palette;
}

}  // namespace

class DashboardWindowTest : public QObject {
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
  void theFilterNarrowsTheCardsAsYouType();
  void theKeysAndTheCardsControlsActOnTheShownCards();
  void refreshFailedCardsAlsoRefreshesTheHiddenOnes();
  void aCardLeavesTheRefreshingViewWhenItsRefreshEnds();
  void theShownCardsAreTheAccessibleOnes();
  void aClickNeedsThePressAndTheReleaseOnOneControl();
  void aHeldOrHoveredControlIsDrawnSo();
  void anIconControlSaysWhatItDoes();
  void theBusyIndicatorRepaintsOnlyTheRefreshingCardsInSight();
  void aCardsMessageCanBeCopied();
  void failedCardShowsItsMessageInTheErrorColour();
  void refreshingCardPaintsItsControlDisabled_data();
  void refreshingCardPaintsItsControlDisabled();
  void aMessageNeverChangesACardsSize();
  void cardWithoutAControlShowsNoneAndSendsNothing();
  void textStandsOutUnderLightAndDarkPalettes_data();
  void textStandsOutUnderLightAndDarkPalettes();
  void tenThousandCardsScrollToTheLastAndFitTheScreen();
  void columnsFollowTheWindowsWidth();
  void aNarrowWindowStaysUsable();
  void rightToLeftMirrorsTheCardsAndTheirControls();
  void aRightToLeftLocaleMirrorsTheApplication();
  void aClippedMessageEndsInAnEllipsis();
  void aFailedRefreshAllLeavesTheLastRefreshAllTime();
  void aFailedRefreshAllShowsItsMessageOnceAboveTheCards();
  void aCardsOwnLaterFailureShowsItsOwnMessage();
  void theFailureBarGoesWhenARefreshAllSucceedsOrIsDismissed();
  void anExpiredRefreshAllShowsItsTimeoutInTheBar();
  void statusBarSumsTheDashboardUp();
  void cardsRememberTheirLastSuccessfulRefresh();
  void geometryComesBackFromTheSettings();
  void theThemeIsChosenAndKept();
  void everyCardHasAnAccessibleNameWithItsId();
  void eachCardsControlIsAnAccessiblePushButton();
  void changesRaiseAccessibilityEvents();
  void everyControlHasAnAccessibleName();
  void screenshotIsTheWindowsOwnPicture();

  // moc needs the slots in a section of their own; this one holds the fixture's data.
 private:  // NOLINT(readability-redundant-access-specifiers)
  QTemporaryDir settings_dir_;
};

void DashboardWindowTest::initTestCase() {
  // A throwaway settings location: the tests never read or write the user's own.
  QVERIFY(settings_dir_.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir_.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir_.path());
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(QApplication::style()->standardPalette());
}

void DashboardWindowTest::clickingACardDisablesThatCardOnly() {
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

void DashboardWindowTest::refreshAllSendsOneAllCommand_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("F5") << "F5";
  QTest::newRow("menu") << "menu";
  QTest::newRow("tool bar") << "tool bar";
}

void DashboardWindowTest::refreshAllSendsOneAllCommand() {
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

void DashboardWindowTest::keyOnTheCurrentCardRefreshesItOnly_data() {
  QTest::addColumn<int>("key");
  QTest::newRow("Space") << static_cast<int>(Qt::Key_Space);
  QTest::newRow("Return") << static_cast<int>(Qt::Key_Return);
  QTest::newRow("Enter") << static_cast<int>(Qt::Key_Enter);
}

void DashboardWindowTest::keyOnTheCurrentCardRefreshesItOnly() {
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

void DashboardWindowTest::arrowKeysMoveBetweenCards() {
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

void DashboardWindowTest::focusStaysWhereItWasThroughARefreshAll() {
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

void DashboardWindowTest::refreshAllWhileACardRefreshesWaitsForBoth() {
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

void DashboardWindowTest::theUiThreadNeverCallsTheBackend() {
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

void DashboardWindowTest::closingWithRefreshesInFlightDoesNotWait_data() {
  QTest::addColumn<bool>("hangs");
  QTest::newRow("calls that take an hour") << false;
  QTest::newRow("calls that never answer") << true;
}

void DashboardWindowTest::closingWithRefreshesInFlightDoesNotWait() {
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

void DashboardWindowTest::aCallThatNeverAnswersFailsAtItsDeadline() {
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

void DashboardWindowTest::escapeCancelsTheCurrentCardsOwnRefresh() {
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

void DashboardWindowTest::theCardMenuRefreshesAndCancels() {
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

void DashboardWindowTest::aRefreshAllInFlightCanBeCancelled_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("menu") << "menu";
  QTest::newRow("tool bar") << "tool bar";
}

void DashboardWindowTest::aRefreshAllInFlightCanBeCancelled() {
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

void DashboardWindowTest::refreshFailedCardsRefreshesEachFailedCard() {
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

void DashboardWindowTest::theFilterNarrowsTheCardsAsYouType() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable_once = {"r-2", "r-11"}}, cards(12));
  QVERIFY(dashboard.activate());
  dashboard.window()->refresh_card("r-2");
  dashboard.window()->refresh_card("r-11");
  QTRY_COMPARE(dashboard.state("r-11"), QStringLiteral("Error"));
  QTRY_COMPARE(dashboard.state("r-2"), QStringLiteral("Error"));

  // Ctrl+F, wherever the focus is, goes to the field.
  QTest::keyClick(dashboard.view(), Qt::Key_F, Qt::ControlModifier);
  QTRY_VERIFY(dashboard.filter_text()->hasFocus());
  QTest::keyClicks(dashboard.filter_text(), QStringLiteral("R-1"));
  QCOMPARE(dashboard.shown(), (QStringList{"r-1", "r-10", "r-11", "r-12"}));
  QVERIFY(dashboard.filter_text()->hasFocus());
  // Painted where the view lays them out: the first shown card is r-1, the next r-10.
  QVERIFY(dashboard.card_rect("r-1").isValid());
  QVERIFY(!dashboard.index("r-2").isValid());
  QTRY_COMPARE(dashboard.card_rect("r-10").top(), dashboard.card_rect("r-1").top());
  QVERIFY(dashboard.card_rect("r-10").left() > dashboard.card_rect("r-1").right());

  // The messages match too, in any case, and the choice narrows what the text shows.
  dashboard.filter_text()->clear();
  QTest::keyClicks(dashboard.filter_text(), QStringLiteral("CANNOT"));
  QCOMPARE(dashboard.shown(), (QStringList{"r-2", "r-11"}));
  dashboard.filter_text()->clear();
  QCOMPARE(dashboard.shown().size(), 12);
  dashboard.state_choice()->setCurrentIndex(
      dashboard.state_choice()->findData(static_cast<int>(CardFilterModel::StateChoice::Failed)));
  QCOMPARE(dashboard.shown(), (QStringList{"r-2", "r-11"}));
  QTest::keyClicks(dashboard.filter_text(), QStringLiteral("r-1"));
  QCOMPARE(dashboard.shown(), QStringList{"r-11"});
  dashboard.state_choice()->setCurrentIndex(dashboard.state_choice()->findData(
      static_cast<int>(CardFilterModel::StateChoice::Refreshing)));
  QCOMPARE(dashboard.shown(), QStringList{});
  // The status bar still counts every card.
  QVERIFY2(dashboard.window()
               ->findChild<QLabel*>(QStringLiteral("summary"))
               ->text()
               .startsWith(QStringLiteral("12 cards · 0 refreshing · 2 failed")),
           qPrintable(dashboard.find<QLabel>("summary")->text()));
}

void DashboardWindowTest::theKeysAndTheCardsControlsActOnTheShownCards() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  QCOMPARE(dashboard.current(), QStringLiteral("r-1"));
  dashboard.backend().hold_answers();

  // The filter hides the current card: a shown one becomes current, and Enter in the field takes
  // the keyboard to the cards, where Space refreshes that card.
  dashboard.filter_text()->setFocus();
  QTest::keyClicks(dashboard.filter_text(), QStringLiteral("r-4"));
  QCOMPARE(dashboard.shown(), QStringList{"r-4"});
  QCOMPARE(dashboard.current(), QStringLiteral("r-4"));
  QTest::keyClick(dashboard.filter_text(), Qt::Key_Return);
  QVERIFY(dashboard.view()->hasFocus());
  QTest::keyClick(dashboard.view(), Qt::Key_Space);
  QCOMPARE(dashboard.state("r-4"), QStringLiteral("Refreshing"));
  QCOMPARE(dashboard.state("r-1"), QStringLiteral("Idle"));
  QTRY_COMPARE(dashboard.backend().calls(), std::vector<std::string>{"refresh_recipient r-4"});
  // Escape cancels the shown card's own refresh.
  QTest::keyClick(dashboard.view(), Qt::Key_Escape);
  QCOMPARE(dashboard.state("r-4"), QStringLiteral("Idle"));

  // A click on a shown card's control, and the card menu's Refresh, refresh that card.
  dashboard.filter_text()->setText(QStringLiteral("r-5"));
  dashboard.click("r-5");
  QCOMPARE(dashboard.state("r-5"), QStringLiteral("Refreshing"));
  dashboard.filter_text()->setText(QStringLiteral("r-6"));
  QCOMPARE(dashboard.current(), QStringLiteral("r-6"));
  dashboard.find<QAction>("refresh-card")->trigger();
  QCOMPARE(dashboard.state("r-6"), QStringLiteral("Refreshing"));

  // F5 refreshes every card, the hidden ones too.
  QTest::keyClick(dashboard.view(), Qt::Key_F5);
  QCOMPARE(dashboard.state("r-1"), QStringLiteral("Refreshing"));
  QVERIFY(dashboard.view()->hasFocus());
  QCOMPARE(dashboard.current(), QStringLiteral("r-6"));
  QCOMPARE(sorted(dashboard.all_calls()),
           (std::vector<std::string>{"refresh_all", "refresh_recipient r-4",
                                     "refresh_recipient r-5", "refresh_recipient r-6"}));
}

void DashboardWindowTest::refreshFailedCardsAlsoRefreshesTheHiddenOnes() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable_once = {"r-2", "r-5"}});
  dashboard.window()->refresh_card("r-2");
  dashboard.window()->refresh_card("r-5");
  QTRY_COMPARE(dashboard.state("r-2"), QStringLiteral("Error"));
  QTRY_COMPARE(dashboard.state("r-5"), QStringLiteral("Error"));
  dashboard.filter_text()->setText(QStringLiteral("r-2"));
  QCOMPARE(dashboard.shown(), QStringList{"r-2"});

  dashboard.find<QAction>("refresh-failed")->trigger();

  QTRY_COMPARE(dashboard.state("r-2"), QStringLiteral("Idle"));
  QTRY_COMPARE(dashboard.state("r-5"), QStringLiteral("Idle"));
  std::vector<std::string> calls = dashboard.all_calls();
  calls.erase(calls.begin(), calls.begin() + 2);
  QCOMPARE(sorted(calls),
           (std::vector<std::string>{"refresh_recipient r-2", "refresh_recipient r-5"}));
}

void DashboardWindowTest::aCardLeavesTheRefreshingViewWhenItsRefreshEnds() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  dashboard.state_choice()->setCurrentIndex(dashboard.state_choice()->findData(
      static_cast<int>(CardFilterModel::StateChoice::Refreshing)));
  QCOMPARE(dashboard.shown(), QStringList{});
  dashboard.backend().hold_answers();
  dashboard.window()->refresh_card("r-3");
  QCOMPARE(dashboard.shown(), QStringList{"r-3"});
  QCOMPARE(dashboard.current(), QStringLiteral("r-3"));
  QTRY_COMPARE(dashboard.backend().calls().size(), std::size_t{1});
  dashboard.backend().release_answers();
  QTRY_COMPARE(dashboard.shown(), QStringList{});
  QCOMPARE(dashboard.state("r-3"), QStringLiteral("Idle"));
  // Nothing is current, so the keys on the cards send nothing.
  QTest::keyClick(dashboard.view(), Qt::Key_Space);
  QCOMPARE(dashboard.all_calls(), std::vector<std::string>{"refresh_recipient r-3"});
}

void DashboardWindowTest::theShownCardsAreTheAccessibleOnes() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  dashboard.backend().hold_answers();
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dashboard.view());
  QVERIFY(list != nullptr);
  // Made before the filter, so that the objects of the rows must follow it.
  QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("r-1: Idle"));

  dashboard.filter_text()->setText(QStringLiteral("r-5"));

  QCOMPARE(list->childCount(), 1);
  QAccessibleInterface* card = list->child(0);
  QCOMPARE(card->text(QAccessible::Name), QStringLiteral("r-5: Idle"));
  QAccessibleInterface* button = card->child(0);
  QVERIFY(button != nullptr);
  QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Refresh r-5"));
  QCOMPARE(button->rect().center(),
           dashboard.view()->viewport()->mapToGlobal(dashboard.parts("r-5").control.center()));
  button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QCOMPARE(dashboard.state("r-5"), QStringLiteral("Refreshing"));
  QVERIFY(button->state().disabled);
  QCOMPARE(dashboard.all_calls(), std::vector<std::string>{"refresh_recipient r-5"});
}

void DashboardWindowTest::aClickNeedsThePressAndTheReleaseOnOneControl() {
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

void DashboardWindowTest::aHeldOrHoveredControlIsDrawnSo() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  QWidget* viewport = dashboard.view()->viewport();
  const QRect control = dashboard.parts("r-1").control;
  const QPoint away = dashboard.parts("r-1").id.center();
  const auto drawn = [&] { return dashboard.picture().copy(control); };
  QTest::mouseMove(viewport, away);
  const QImage plain = drawn();

  QTest::mouseMove(viewport, control.center());
  QTRY_VERIFY2(drawn() != plain, "the control under the pointer is drawn as before");
  const QImage hovered = drawn();
  QTest::mousePress(viewport, Qt::LeftButton, {}, control.center());
  QTRY_VERIFY2(drawn() != hovered && drawn() != plain, "the held control is not drawn pressed");
  // Held, and moved off: no longer pressed; released there, no click.
  QTest::mouseMove(viewport, away);
  QTRY_COMPARE(drawn(), plain);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, away);
  QTRY_COMPARE(drawn(), plain);
  QCOMPARE(dashboard.all_calls(), std::vector<std::string>{});
}

void DashboardWindowTest::anIconControlSaysWhatItDoes() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  QWidget* viewport = dashboard.view()->viewport();
  // The tip shown for a pointer resting at `point`, after the last one has gone.
  const auto tip_at = [&](const QPoint& point) {
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return QToolTip::text().isEmpty(); })) {
      return QStringLiteral("(the last tip stayed)");
    }
    QHelpEvent help(QEvent::ToolTip, point, viewport->mapToGlobal(point));
    QApplication::sendEvent(viewport, &help);
    return QToolTip::text();
  };
  QCOMPARE(tip_at(dashboard.parts("r-2").control.center()), QStringLiteral("Refresh r-2"));
  // A push button has its label, and the rest of a card its message's tip (none while Idle).
  QCOMPARE(tip_at(dashboard.parts("r-1").control.center()), QString());
  QCOMPARE(tip_at(dashboard.parts("r-2").id.center()), QString());
  QToolTip::hideText();
}

namespace {

// Collects the regions painted on a widget.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
  PaintRecorder(const PaintRecorder&) = delete;
  PaintRecorder& operator=(const PaintRecorder&) = delete;
  PaintRecorder(PaintRecorder&&) = delete;
  PaintRecorder& operator=(PaintRecorder&&) = delete;
  ~PaintRecorder() override { widget_->removeEventFilter(this); }

  QRegion painted;
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::Paint) {
      painted += static_cast<QPaintEvent*>(event)->region();
      ++paints;
    }
    return false;
  }

 private:
  QWidget* widget_;
};

}  // namespace

void DashboardWindowTest::theBusyIndicatorRepaintsOnlyTheRefreshingCardsInSight() {
  ShownDashboard dashboard({.delay = 0ms}, cards(1000));
  QVERIFY(dashboard.activate());
  dashboard.backend().hold_answers();
  dashboard.click("r-2");
  // r-999 refreshes too, out of sight.
  dashboard.window()->refresh_card("r-999");
  QVERIFY(!dashboard.view()->viewport()->rect().intersects(dashboard.card_rect("r-999")));
  QTest::qWait(150);  // the repaints of the clicks themselves

  const PaintRecorder recorder(dashboard.view()->viewport());
  QTRY_VERIFY(recorder.paints >= 3);
  QCOMPARE(recorder.painted.boundingRect().intersected(dashboard.view()->viewport()->rect()) |
               dashboard.parts("r-2").busy,
           dashboard.parts("r-2").busy);
}

void DashboardWindowTest::aCardsMessageCanBeCopied() {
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

void DashboardWindowTest::failedCardShowsItsMessageInTheErrorColour() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3"}});

  dashboard.click("r-3");
  QTRY_COMPARE(dashboard.state("r-3"), QStringLiteral("Error"));
  QTRY_VERIFY(!dashboard.control_disabled("r-3"));

  const QImage picture = dashboard.picture();
  const QColor error = dashboard.colours().error;
  // The message is painted, in the error colour, where a card shows its message...
  QVERIFY2(pixels_near(picture, dashboard.parts("r-3").message, error) > 20,
           "no message pixels on the failed card");
  QVERIFY2(pixels_near(picture, dashboard.parts("r-3").state, error) > 10,
           "the failed card's state is not in the error colour");
  // ... and nowhere on a card that did not fail.
  QCOMPARE(pixels_near(picture, dashboard.card_rect("r-1"), error), 0);
  QCOMPARE(pixels_near(picture, dashboard.card_rect("r-4"), error), 0);
  QCOMPARE(dashboard.index("r-3").data(CardListModel::MessageRole).toString(),
           QStringLiteral("cannot reach r-3"));

  // A retry that succeeds takes the message away.
  dashboard.backend().make_everything_reachable();
  dashboard.click("r-3");
  QTRY_COMPARE(dashboard.state("r-3"), QStringLiteral("Idle"));
  QTRY_COMPARE(pixels_near(dashboard.picture(), dashboard.card_rect("r-3"), error), 0);
}

void DashboardWindowTest::refreshingCardPaintsItsControlDisabled_data() {
  QTest::addColumn<QString>("refreshing");
  QTest::addColumn<QString>("idle");
  QTest::newRow("push button") << "r-1"
                               << "r-3";
  QTest::newRow("icon") << "r-2"
                        << "r-4";
}

void DashboardWindowTest::refreshingCardPaintsItsControlDisabled() {
  QFETCH(QString, refreshing);
  QFETCH(QString, idle);
  ShownDashboard dashboard;
  dashboard.backend().hold_answers();
  dashboard.click(refreshing.toStdString());
  QCOMPARE(dashboard.state(refreshing.toStdString()), QStringLiteral("Refreshing"));

  const QImage picture = dashboard.picture();
  // Inside the control's frame, where its label or icon is.
  const QRect busy = dashboard.parts(refreshing.toStdString()).control.adjusted(4, 4, -4, -4);
  const QRect usable = dashboard.parts(idle.toStdString()).control.adjusted(4, 4, -4, -4);
  // An enabled control is drawn with the button text colour (a button's label) or a coloured icon;
  // a disabled one with neither.
  const QColor label = dashboard.view()->palette().color(QPalette::Active, QPalette::ButtonText);
  const auto enabled_pixels = [&](const QRect& rect) {
    return refreshing == QStringLiteral("r-1") ? pixels_near(picture, rect, label, 30)
                                               : saturated_pixels(picture, rect);
  };
  QVERIFY2(enabled_pixels(usable) > 10, "the idle card's control does not look enabled");
  QCOMPARE(enabled_pixels(busy), 0);
}

void DashboardWindowTest::aMessageNeverChangesACardsSize() {
  const std::string long_message_id = "r-3-" + std::string(200, 'x');
  std::vector<session::CardSetup> setup = cards(6);
  setup[2].recipient_id = long_message_id;
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {long_message_id}}, setup);
  std::vector<QRect> before;
  before.reserve(setup.size());
  for (const session::CardSetup& card : setup)
    before.push_back(dashboard.card_rect(card.recipient_id));

  dashboard.click(long_message_id);
  QTRY_COMPARE(dashboard.state(long_message_id), QStringLiteral("Error"));

  for (std::size_t i = 0; i < setup.size(); ++i) {
    QCOMPARE(dashboard.card_rect(setup[i].recipient_id), before[i]);
  }
  // The painted message is cut short inside its card; the tool tip has all of it, as text.
  const QImage picture = dashboard.picture();
  const QRect message = dashboard.parts(long_message_id).message;
  QVERIFY(pixels_near(picture, message, dashboard.colours().error) > 20);
  const QRect right_of_card(before[2].right() + 1, message.top(), dashboard.view()->spacing(),
                            message.height());
  QCOMPARE(pixels_near(picture, right_of_card, dashboard.colours().error), 0);
  const QString tip = dashboard.index(long_message_id).data(Qt::ToolTipRole).toString();
  QVERIFY(tip.contains(QString::fromStdString("cannot reach " + long_message_id)));
}

void DashboardWindowTest::cardWithoutAControlShowsNoneAndSendsNothing() {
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

void DashboardWindowTest::textStandsOutUnderLightAndDarkPalettes_data() {
  QTest::addColumn<QPalette>("palette");
  QTest::newRow("light") << QApplication::style()->standardPalette();
  QTest::newRow("dark") << dark_palette();
}

void DashboardWindowTest::textStandsOutUnderLightAndDarkPalettes() {
  QFETCH(QPalette, palette);
  const QPalette before = QApplication::palette();
  QApplication::setPalette(palette);
  {
    ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3"}});
    dashboard.click("r-3");
    QTRY_COMPARE(dashboard.state("r-3"), QStringLiteral("Error"));
    QTRY_VERIFY(!dashboard.control_disabled("r-3"));
    dashboard.backend().hold_answers();
    dashboard.click("r-2");
    QCOMPARE(dashboard.state("r-2"), QStringLiteral("Refreshing"));

    const QImage picture = dashboard.picture();
    const struct {
      const char* what;
      QRect rect;
    } texts[] = {
        {"r-1's id", dashboard.parts("r-1").id},
        {"Idle", dashboard.parts("r-1").state},
        {"Refreshing", dashboard.parts("r-2").state},
        {"Error", dashboard.parts("r-3").state},
        {"r-3's message", dashboard.parts("r-3").message},
        {"r-1's last refresh", dashboard.parts("r-1").refreshed},
    };
    for (const auto& text : texts) {
      // The card's background, just inside its border.
      const QRgb background = picture.pixel(text.rect.left() - 4, text.rect.top());
      const double ratio = text_contrast(picture, text.rect, background);
      QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(text.what).arg(ratio)));
    }
  }
  QApplication::setPalette(before);
}

void DashboardWindowTest::tenThousandCardsScrollToTheLastAndFitTheScreen() {
  ShownDashboard dashboard({.delay = 0ms}, cards(10'000));
  QVERIFY(dashboard.activate());

  // The window fits an 800 px screen: its size does not grow with the cards.
  QVERIFY2(dashboard.window()->frameGeometry().height() <= 800,
           qPrintable(QString::number(dashboard.window()->frameGeometry().height())));
  QVERIFY(dashboard.window()->minimumSizeHint().height() <= 800);
  QVERIFY(dashboard.view()->verticalScrollBar()->maximum() > 0);

  QTest::keyClick(dashboard.view(), Qt::Key_End, Qt::ControlModifier);
  QCOMPARE(dashboard.current(), QStringLiteral("r-10000"));
  const QRect last = dashboard.card_rect("r-10000");
  QVERIFY2(dashboard.view()->viewport()->rect().contains(last),
           "the last card is not in sight after Ctrl+End");
  // It is painted there: its id's text is on it.
  const QImage picture = dashboard.picture();
  const QColor text = dashboard.colours().text;
  QVERIFY(pixels_near(picture, dashboard.parts("r-10000").id, text) > 10);

  dashboard.backend().hold_answers();
  QTest::keyClick(dashboard.view(), Qt::Key_Space);
  QCOMPARE(dashboard.all_calls(), std::vector<std::string>{"refresh_recipient r-10000"});
}

void DashboardWindowTest::columnsFollowTheWindowsWidth() {
  ShownDashboard dashboard({.delay = 0ms}, cards(30));
  const auto columns = [&] {
    int count = 0;
    for (int i = 1; i <= 30; ++i) {
      if (dashboard.card_rect("r-" + std::to_string(i)).top() == dashboard.card_rect("r-1").top()) {
        ++count;
      }
    }
    return count;
  };
  const int card_width = CardDelegate::card_size(dashboard.view()->font()).width();
  dashboard.window()->resize(card_width * 3 / 2 + 40, 600);
  QTRY_COMPARE(columns(), 1);
  // Room for five cards of the preferred width and their spacing, not for six.
  dashboard.window()->resize(card_width * 5 + card_width / 2 + 100, 600);
  QTRY_COMPARE(columns(), 5);
  // The five share the width: what is left on the right is no more than the spacing and a scroll
  // bar's width, and every card has the same size.
  const int spacing = dashboard.view()->spacing();
  const int bar = dashboard.view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  QTRY_VERIFY2(dashboard.view()->viewport()->width() - dashboard.card_rect("r-5").right() <=
                   2 * spacing + bar + 5,
               qPrintable(QStringLiteral("%1 wide, the fifth card ends at %2")
                              .arg(dashboard.view()->viewport()->width())
                              .arg(dashboard.card_rect("r-5").right())));
  QVERIFY(dashboard.card_rect("r-1").width() > card_width);
  QCOMPARE(dashboard.card_rect("r-5").size(), dashboard.card_rect("r-1").size());
  QCOMPARE(dashboard.card_rect("r-6").size(), dashboard.card_rect("r-1").size());
}

void DashboardWindowTest::aNarrowWindowStaysUsable() {
  ShownDashboard dashboard;
  dashboard.window()->resize(150, 500);
  QVERIFY(dashboard.activate());
  // Nothing in the window makes it wider than asked for.
  QCOMPARE(dashboard.window()->width(), 150);
  QTRY_VERIFY(dashboard.card_rect("r-1").width() <
              CardDelegate::card_size(dashboard.view()->font()).width());
  // A card's control is in sight, whole, or can be scrolled to; and a click on it works.
  const QRect viewport = dashboard.view()->viewport()->rect();
  const QRect control = dashboard.parts("r-1").control;
  QVERIFY2(viewport.contains(control) || dashboard.view()->horizontalScrollBar()->maximum() > 0,
           qPrintable(QStringLiteral("%1 %2").arg(viewport.width()).arg(control.right())));
  // The filter's field and choice stay whole in the window, side by side, the field wide enough
  // for a few characters.
  const QRect field = dashboard.in_window(dashboard.filter_text());
  const QRect choice = dashboard.in_window(dashboard.state_choice());
  QVERIFY2(dashboard.window()->rect().contains(field) &&
               dashboard.window()->rect().contains(choice) && !field.intersects(choice),
           qPrintable(QStringLiteral("field %1-%2, choice %3-%4")
                          .arg(field.left())
                          .arg(field.right())
                          .arg(choice.left())
                          .arg(choice.right())));
  QVERIFY(field.left() < choice.left());
  QVERIFY(field.width() >= 3 * dashboard.filter_text()->fontMetrics().averageCharWidth());
  dashboard.backend().hold_answers();
  dashboard.view()->scrollTo(dashboard.index("r-1"));
  dashboard.click("r-1");
  QCOMPARE(dashboard.state("r-1"), QStringLiteral("Refreshing"));
  QCOMPARE(dashboard.all_calls(), std::vector<std::string>{"refresh_recipient r-1"});
}

void DashboardWindowTest::rightToLeftMirrorsTheCardsAndTheirControls() {
  QApplication::setLayoutDirection(Qt::RightToLeft);
  const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
  {
    ShownDashboard dashboard;
    dashboard.window()->resize(900, 600);
    QVERIFY(dashboard.activate());
    QTRY_VERIFY(dashboard.card_rect("r-2").top() == dashboard.card_rect("r-1").top());
    // The first card is the top right one, and the next is to its left.
    const QRect first = dashboard.card_rect("r-1");
    const QRect viewport = dashboard.view()->viewport()->rect();
    QVERIFY2(first.left() > viewport.width() / 2, qPrintable(QString::number(first.left())));
    QVERIFY(dashboard.card_rect("r-2").right() < first.left());
    // The filter's field comes first from the right, its choice to its left.
    QVERIFY(dashboard.in_window(dashboard.state_choice()).right() <
            dashboard.in_window(dashboard.filter_text()).left());
    QVERIFY(dashboard.in_window(dashboard.filter_text()).right() > dashboard.window()->width() / 2);
    // Inside a card, the id and the control are on the right; the left of each is empty.
    const QImage picture = dashboard.picture();
    const CardDelegate::Geometry parts = dashboard.parts("r-1");
    QVERIFY(parts.control.right() > first.center().x());
    QVERIFY(parts.control.left() > first.center().x());
    const QColor label = dashboard.view()->palette().color(QPalette::Active, QPalette::ButtonText);
    QVERIFY(pixels_near(picture, parts.control, label, 30) > 10);
    // Where the control would be left to right, beside it, nothing is painted.
    const QRect left_of_control(first.left() + 2, parts.control.top(),
                                parts.control.left() - first.left() - 4, parts.control.height());
    QCOMPARE(pixels_near(picture, left_of_control, label, 30), 0);
    const QRect id_right(first.center().x(), parts.id.top(), first.right() - first.center().x() - 2,
                         parts.id.height());
    QVERIFY(pixels_near(picture, id_right, dashboard.colours().text) > 10);
    // A click where the control is painted refreshes the card.
    dashboard.backend().hold_answers();
    dashboard.click("r-1");
    QCOMPARE(dashboard.state("r-1"), QStringLiteral("Refreshing"));
    QCOMPARE(dashboard.all_calls(), std::vector<std::string>{"refresh_recipient r-1"});
  }
}

void DashboardWindowTest::aRightToLeftLocaleMirrorsTheApplication() {
  const QLocale before;
  const auto restore = qScopeGuard([&] {
    QApplication::setLayoutDirection(Qt::LeftToRight);
    QLocale::setDefault(before);
  });
  QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
  follow_the_locales_direction();
  QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
  QLocale::setDefault(QLocale(QStringLiteral("he_IL")));
  follow_the_locales_direction();
  QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
}

void DashboardWindowTest::aClippedMessageEndsInAnEllipsis() {
  const std::string long_id = "r-3-" + std::string(100, 'x');
  std::vector<session::CardSetup> setup = cards(6);
  setup[2].recipient_id = long_id;
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {long_id}}, setup);
  dashboard.click(long_id);
  QTRY_COMPARE(dashboard.state(long_id), QStringLiteral("Error"));
  QTRY_VERIFY(!dashboard.control_disabled(long_id));

  // What the message's line must show: the message cut to its width, ending in an ellipsis, drawn
  // here in the card's font and colours.
  const QRect line = dashboard.parts(long_id).message;
  const QFont font = dashboard.view()->font();
  const QString elided = QFontMetrics(font).elidedText(
      QString::fromStdString("cannot reach " + long_id), Qt::ElideRight, line.width());
  QVERIFY(elided.endsWith(QChar(0x2026)));
  QImage expected(line.size(), QImage::Format_RGB32);
  expected.fill(dashboard.colours().background);
  {
    QPainter painter(&expected);
    painter.setFont(font);
    painter.setPen(dashboard.colours().error);
    painter.drawText(QRect(QPoint(0, 0), line.size()), Qt::AlignLeft | Qt::AlignVCenter, elided);
  }
  QCOMPARE(dashboard.picture().copy(line).convertToFormat(QImage::Format_RGB32), expected);
}

void DashboardWindowTest::aFailedRefreshAllLeavesTheLastRefreshAllTime() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3"}});
  auto* summary = dashboard.find<QLabel>("summary");
  dashboard.window()->refresh_all();
  QTRY_COMPARE(dashboard.state("r-1"), QStringLiteral("Error"));
  // Answered, and failed: there is still no refresh-all to show.
  QCOMPARE(summary->text(),
           QStringLiteral("6 cards · 0 refreshing · 6 failed · last refresh-all: never"));

  dashboard.backend().make_everything_reachable();
  dashboard.window()->refresh_all();
  QTRY_VERIFY(!summary->text().endsWith(QStringLiteral("never")));
  QVERIFY2(summary->text().startsWith(QStringLiteral("6 cards · 0 refreshing · 0 failed")),
           qPrintable(summary->text()));
}

namespace {

const QString kNotRefreshed = QStringLiteral("Not refreshed: the refresh-all failed");

QFrame* failure_bar(DashboardWindow* window) {
  return window->findChild<QFrame*>(QStringLiteral("refresh-all-failure"));
}

}  // namespace

void DashboardWindowTest::aFailedRefreshAllShowsItsMessageOnceAboveTheCards() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3", "r-5"}});
  QFrame* bar = failure_bar(dashboard.window());
  QVERIFY(bar != nullptr);
  QVERIFY(!bar->isVisible());
  dashboard.window()->refresh_all();
  QTRY_COMPARE(dashboard.model().session().failed_count(), std::size_t{6});

  const QString message = QStringLiteral("cannot reach r-3, r-5");
  QTRY_VERIFY(bar->isVisible());
  auto* text = bar->findChild<QLabel*>(QStringLiteral("refresh-all-failure-text"));
  QVERIFY(text != nullptr);
  QCOMPARE(text->text(), QStringLiteral("Refresh-all failed: ") + message);
  QCOMPARE(text->toolTip(), message);
  // The bar sits above the cards.
  QVERIFY(bar->mapTo(dashboard.window(), QPoint(0, bar->height())).y() <=
          dashboard.view()->mapTo(dashboard.window(), QPoint(0, 0)).y());
  for (const std::string& id : kIds) {
    const QModelIndex card = dashboard.index(id);
    QCOMPARE(card.data(CardListModel::BriefMessageRole).toString(), kNotRefreshed);
    QVERIFY(card.data(CardListModel::RefreshAllFailedRole).toBool());
    // The whole message is still the card's: in its tool tip and for Copy message.
    QCOMPARE(card.data(CardListModel::MessageRole).toString(), message);
    QVERIFY(card.data(Qt::ToolTipRole).toString().contains(message));
    QCOMPARE(card.data(Qt::AccessibleTextRole).toString(),
             QString::fromStdString(id) + QStringLiteral(": Error, ") + kNotRefreshed);
  }

  // The card's line says the brief words, painted as the card's message is.
  const QRect line = dashboard.parts("r-1").message;
  QImage expected(line.size(), QImage::Format_RGB32);
  expected.fill(dashboard.colours().background);
  {
    QPainter painter(&expected);
    painter.setFont(dashboard.view()->font());
    painter.setPen(dashboard.colours().error);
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
  QTRY_VERIFY(!dashboard.model().session().is_refresh_all_allowed());
  QVERIFY(!bar->isVisible());
  dashboard.backend().release_answers();
  QTRY_VERIFY(bar->isVisible());
  QCOMPARE(dashboard.all_calls(), (std::vector<std::string>{"refresh_all", "refresh_all"}));
}

void DashboardWindowTest::aCardsOwnLaterFailureShowsItsOwnMessage() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3", "r-5"}});
  dashboard.window()->refresh_all();
  QTRY_COMPARE(dashboard.model().session().failed_count(), std::size_t{6});
  QTRY_VERIFY(!dashboard.control_disabled("r-3"));
  dashboard.click("r-3");
  QTRY_COMPARE(dashboard.index("r-3").data(CardListModel::BriefMessageRole).toString(),
               QStringLiteral("cannot reach r-3"));
  QVERIFY(!dashboard.index("r-3").data(CardListModel::RefreshAllFailedRole).toBool());
  // The others are still the refresh-all's, and so is the bar.
  QCOMPARE(dashboard.index("r-5").data(CardListModel::BriefMessageRole).toString(), kNotRefreshed);
  QVERIFY(failure_bar(dashboard.window())->isVisible());
  // A card whose own refresh succeeds leaves Error.
  dashboard.click("r-1");
  QTRY_COMPARE(dashboard.state("r-1"), QStringLiteral("Idle"));
  QCOMPARE(dashboard.index("r-1").data(CardListModel::BriefMessageRole).toString(), QString());
}

void DashboardWindowTest::theFailureBarGoesWhenARefreshAllSucceedsOrIsDismissed() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3"}});
  QFrame* bar = failure_bar(dashboard.window());
  dashboard.window()->refresh_all();
  QTRY_VERIFY(bar->isVisible());
  QTest::mouseClick(bar->findChild<QToolButton*>(QStringLiteral("dismiss")), Qt::LeftButton);
  QVERIFY(!bar->isVisible());
  // Dismissed, the cards still say what happened.
  QCOMPARE(dashboard.index("r-1").data(CardListModel::BriefMessageRole).toString(), kNotRefreshed);
  // The next failure shows again.
  dashboard.window()->refresh_all();
  QTRY_VERIFY(bar->isVisible());

  dashboard.backend().make_everything_reachable();
  dashboard.window()->refresh_all();
  QTRY_COMPARE(dashboard.model().session().failed_count(), std::size_t{0});
  QTRY_VERIFY(dashboard.model().session().is_refresh_all_allowed());
  QVERIFY(!bar->isVisible());
  QCOMPARE(dashboard.model().refresh_all_failure(), QString());
}

void DashboardWindowTest::anExpiredRefreshAllShowsItsTimeoutInTheBar() {
  ShownDashboard dashboard({.delay = 0ms, .hanging = {"r-1"}}, cards(6), 200ms);
  QFrame* bar = failure_bar(dashboard.window());
  dashboard.window()->refresh_all();
  QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 10'000);
  QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("refresh-all-failure-text"))->toolTip(),
           QStringLiteral("no answer within 200 ms"));
  QCOMPARE(dashboard.index("r-2").data(CardListModel::BriefMessageRole).toString(), kNotRefreshed);
}

void DashboardWindowTest::statusBarSumsTheDashboardUp() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3"}});
  auto* summary = dashboard.find<QLabel>("summary");
  QCOMPARE(summary->text(),
           QStringLiteral("6 cards · 0 refreshing · 0 failed · last refresh-all: never"));

  dashboard.click("r-3");
  QTRY_COMPARE(summary->text(),
               QStringLiteral("6 cards · 0 refreshing · 1 failed · last refresh-all: never"));
  dashboard.backend().hold_answers();
  dashboard.click("r-1");
  QCOMPARE(summary->text(),
           QStringLiteral("6 cards · 1 refreshing · 1 failed · last refresh-all: never"));
  QVERIFY(dashboard.find<QTimer>("busy-indicator-timer")->isActive());
  dashboard.backend().make_everything_reachable();
  dashboard.backend().release_answers();
  QTRY_VERIFY(!dashboard.find<QTimer>("busy-indicator-timer")->isActive());
  dashboard.window()->refresh_all();
  QTRY_VERIFY(!summary->text().endsWith(QStringLiteral("never")));
  QVERIFY2(summary->text().startsWith(QStringLiteral("6 cards · 0 refreshing · 0 failed · last "
                                                     "refresh-all: ")),
           qPrintable(summary->text()));
}

void DashboardWindowTest::cardsRememberTheirLastSuccessfulRefresh() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable_once = {"r-2"}});
  QVERIFY(!dashboard.index("r-1").data(CardListModel::LastRefreshedRole).toDateTime().isValid());
  const QImage never = dashboard.picture().copy(dashboard.parts("r-1").refreshed);

  dashboard.click("r-1");
  dashboard.click("r-2");
  QTRY_COMPARE(dashboard.state("r-1"), QStringLiteral("Idle"));
  QTRY_COMPARE(dashboard.state("r-2"), QStringLiteral("Error"));

  const QDateTime when = dashboard.index("r-1").data(CardListModel::LastRefreshedRole).toDateTime();
  QVERIFY(when.isValid());
  QVERIFY(std::abs(when.secsTo(QDateTime::currentDateTime())) < 60);
  QVERIFY2(!dashboard.index("r-2").data(CardListModel::LastRefreshedRole).toDateTime().isValid(),
           "a failed refresh is no successful refresh");
  QVERIFY2(dashboard.picture().copy(dashboard.parts("r-1").refreshed) != never,
           "the card still paints what it painted before its first refresh");
  // The card says how long ago; its tool tip there has the full time.
  QVERIFY(dashboard.activate());
  QToolTip::hideText();
  QVERIFY(QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }));
  const QPoint at = dashboard.parts("r-1").refreshed.center();
  QHelpEvent help(QEvent::ToolTip, at, dashboard.view()->viewport()->mapToGlobal(at));
  QApplication::sendEvent(dashboard.view()->viewport(), &help);
  QCOMPARE(QToolTip::text(), QLocale().toString(when, QLocale::LongFormat));
  QToolTip::hideText();
  // The failure was for one call: the retry works.
  dashboard.click("r-2");
  QTRY_COMPARE(dashboard.state("r-2"), QStringLiteral("Idle"));
  QVERIFY(dashboard.index("r-2").data(CardListModel::LastRefreshedRole).toDateTime().isValid());
}

void DashboardWindowTest::geometryComesBackFromTheSettings() {
  QSettings().clear();
  {
    ShownDashboard dashboard;
    dashboard.window()->resize(640, 480);
    QVERIFY(dashboard.window()->close());
  }
  ShownDashboard dashboard;
  QCOMPARE(dashboard.window()->size(), QSize(640, 480));
  QSettings().clear();
}

void DashboardWindowTest::theThemeIsChosenAndKept() {
  QSettings().clear();
  const QPalette before = QApplication::palette();
  const auto restore = qScopeGuard([&] {
    QSettings().clear();
    QApplication::setPalette(before);
  });
  const auto base_luminance = [] {
    return luminance(QApplication::palette().color(QPalette::Base).rgb());
  };
  {
    ShownDashboard dashboard;
    auto* dark = dashboard.find<QAction>("theme-dark");
    auto* system = dashboard.find<QAction>("theme-system");
    QVERIFY(dark != nullptr && system != nullptr);
    QVERIFY(system->isChecked());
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

void DashboardWindowTest::everyCardHasAnAccessibleNameWithItsId() {
  std::vector<session::CardSetup> setup = cards(6);
  setup[5].control = dashboard::RefreshControl::None;
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3"}}, setup);
  dashboard.click("r-3");
  QTRY_COMPARE(dashboard.state("r-3"), QStringLiteral("Error"));

  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(dashboard.view());
  QVERIFY(view != nullptr);
  QCOMPARE(view->text(QAccessible::Name), QStringLiteral("Cards"));
  QStringList names;
  for (int i = 0; i < view->childCount(); ++i) {
    const QString name = view->child(i)->text(QAccessible::Name);
    if (!name.isEmpty()) names << name;
  }
  for (const std::string& id : kIds) {
    const QString qid = QString::fromStdString(id);
    const auto named = std::count_if(names.begin(), names.end(), [&](const QString& name) {
      return name.startsWith(qid + QLatin1Char(':'));
    });
    QVERIFY2(named == 1, qPrintable(qid + QStringLiteral(" in ") + names.join(QLatin1Char('|'))));
  }
  QVERIFY(names.contains(QStringLiteral("r-3: Error, cannot reach r-3")));
  QCOMPARE(dashboard.index("r-3").data(Qt::AccessibleDescriptionRole).toString(),
           QStringLiteral("Press Space to refresh r-3"));
  QCOMPARE(dashboard.index("r-6").data(Qt::AccessibleDescriptionRole).toString(),
           QStringLiteral("r-6 cannot be refreshed on its own"));
}

void DashboardWindowTest::eachCardsControlIsAnAccessiblePushButton() {
  std::vector<session::CardSetup> setup = cards(6);
  setup[5].control = dashboard::RefreshControl::None;
  ShownDashboard dashboard({.delay = 0ms}, setup);
  QVERIFY(dashboard.activate());
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(dashboard.view());
  QVERIFY(view != nullptr);
  QCOMPARE(view->childCount(), 6);
  const auto control = [&](int row) {
    QAccessibleInterface* card = view->child(row);
    return card != nullptr && card->childCount() == 1 ? card->child(0) : nullptr;
  };
  for (int row = 0; row < 5; ++row) {
    QAccessibleInterface* button = control(row);
    QVERIFY2(button != nullptr, qPrintable(QString::number(row)));
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Refresh r-%1").arg(row + 1));
    QVERIFY(button->actionInterface() != nullptr);
    QCOMPARE(button->actionInterface()->actionNames(),
             QStringList{QAccessibleActionInterface::pressAction()});
    QVERIFY(!button->state().disabled);
    QCOMPARE(button->parent(), view->child(row));
    QCOMPARE(view->indexOfChild(view->child(row)), row);
    // Where the control is painted, on the screen.
    QCOMPARE(button->rect().center(),
             dashboard.view()->viewport()->mapToGlobal(
                 dashboard.parts("r-" + std::to_string(row + 1)).control.center()));
  }
  QCOMPARE(view->child(5)->childCount(), 0);

  dashboard.backend().hold_answers();
  control(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QCOMPARE(dashboard.state("r-3"), QStringLiteral("Refreshing"));
  QVERIFY(view->child(2)->state().busy);
  QVERIFY(control(2)->state().disabled);
  QVERIFY(!view->child(1)->state().busy);
  QVERIFY(!control(1)->state().disabled);
  // A disabled button's Press sends nothing.
  control(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  dashboard.backend().release_answers();
  QTRY_COMPARE(dashboard.state("r-3"), QStringLiteral("Idle"));
  QVERIFY(!view->child(2)->state().busy);
  QVERIFY(!control(2)->state().disabled);
  QCOMPARE(dashboard.all_calls(), std::vector<std::string>{"refresh_recipient r-3"});
}

namespace {

// What the accessibility events of a test say: "<event> <name>", where a state change is "busy" or
// "disabled".
QStringList& heard() {
  static QStringList events;
  return events;
}

void hear(QAccessibleEvent* event) {
  QAccessibleInterface* object = event->accessibleInterface();
  const QString name = object != nullptr ? object->text(QAccessible::Name) : QString();
  if (event->type() == QAccessible::NameChanged) {
    heard() << QStringLiteral("name ") + name;
  } else if (event->type() == QAccessible::StateChanged) {
    const QAccessible::State changed =
        static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
    if (changed.busy) heard() << QStringLiteral("busy ") + name;
    if (changed.disabled) heard() << QStringLiteral("disabled ") + name;
  }
}

}  // namespace

void DashboardWindowTest::changesRaiseAccessibilityEvents() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3"}});
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(dashboard.view());
  // As a screen reader that has read r-3 and its button.
  QVERIFY(view->child(2)->child(0) != nullptr);
  heard().clear();
  const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(hear);
  const auto restore = qScopeGuard([before] { QAccessible::installUpdateHandler(before); });
  // Qt delivers events only while its platform's accessibility bridge is on: on xcb once it has
  // reached the accessibility bus (the AT-SPI test runs these tests so); offscreen has none.
  if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 3000)) {
    QSKIP("no accessibility bridge is on");
  }

  dashboard.window()->refresh_card("r-3");
  QTRY_VERIFY2(heard().contains(QStringLiteral("name r-3: Error, cannot reach r-3")),
               qPrintable(heard().join(QLatin1Char('|'))));
  QVERIFY(heard().contains(QStringLiteral("busy r-3: Refreshing")));
  QVERIFY(heard().contains(QStringLiteral("disabled Refresh r-3")));
  // The status bar's summary is announced as it changes.
  QVERIFY2(heard().contains(
               QStringLiteral("name 6 cards · 0 refreshing · 1 failed · last refresh-all: never")),
           qPrintable(heard().join(QLatin1Char('|'))));
  // Cards no tool has asked for raise nothing.
  for (const QString& event : heard())
    QVERIFY2(!event.contains(QStringLiteral("r-1")), qPrintable(event));

  // The filter moves r-3 to the first row, which a tool has read as r-1's: the row says so.
  QVERIFY(view->child(0) != nullptr);
  heard().clear();
  dashboard.filter_text()->setText(QStringLiteral("r-3"));
  QTRY_VERIFY2(heard().contains(QStringLiteral("name r-3: Error, cannot reach r-3")),
               qPrintable(heard().join(QLatin1Char('|'))));
  QCOMPARE(view->child(0)->text(QAccessible::Name), QStringLiteral("r-3: Error, cannot reach r-3"));
}

void DashboardWindowTest::everyControlHasAnAccessibleName() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  QStringList unnamed;
  const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* object) {
    switch (object->role()) {
      case QAccessible::Button:
      case QAccessible::CheckBox:
      case QAccessible::RadioButton:
      case QAccessible::ComboBox:
      case QAccessible::MenuItem:
      case QAccessible::ButtonMenu:
      case QAccessible::ButtonDropDown:
      case QAccessible::EditableText:
      case QAccessible::List:
      case QAccessible::ListItem:
      case QAccessible::ToolBar:
        if (object->text(QAccessible::Name).trimmed().isEmpty()) {
          unnamed << QStringLiteral("%1 %2")
                         .arg(static_cast<int>(object->role()))
                         .arg(object->object() != nullptr ? object->object()->objectName()
                                                          : QString());
        }
        break;
      default:
        break;
    }
    for (int i = 0; i < object->childCount(); ++i) {
      if (QAccessibleInterface* child = object->child(i)) walk(child);
    }
  };
  walk(QAccessible::queryAccessibleInterface(dashboard.window()));
  QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
}

void DashboardWindowTest::screenshotIsTheWindowsOwnPicture() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-4"}}, cards(12));
  const QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("shot.png"));
  QString error;

  const std::optional<QImage> written =
      write_screenshot(*dashboard.window(), dashboard.backend(), {"r-4"}, file, error);
  QVERIFY2(written.has_value(), qPrintable(error));
  QCOMPARE(dashboard.state("r-4"), QStringLiteral("Error"));

  const QImage saved(file);
  const QImage grabbed = dashboard.window()->grab().toImage();
  QCOMPARE(saved.size(), grabbed.size());
  QVERIFY(saved.convertToFormat(QImage::Format_RGB32) ==
          grabbed.convertToFormat(QImage::Format_RGB32));
  // Not a blank window: the failed card's message and the refreshing card's state are on it.
  const QPoint view_origin = dashboard.view()->viewport()->mapTo(dashboard.window(), QPoint(0, 0));
  QVERIFY(pixels_near(saved, dashboard.parts("r-4").message.translated(view_origin),
                      dashboard.colours().error) > 20);
  QVERIFY(pixels_near(saved, dashboard.parts("r-2").state.translated(view_origin),
                      dashboard.colours().refreshing) > 10);
}

}  // namespace desktop_dashboard

QTEST_MAIN(desktop_dashboard::DashboardWindowTest)
#include "dashboard_window_test.moc"
