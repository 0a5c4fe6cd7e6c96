// The filter above the cards in a shown window: what it shows as the user types or chooses a state,
// and what the keys, the controls and the actions act on while it hides cards.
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
#include "shown_dashboard.h"
#include "window_tests.h"

namespace desktop_dashboard {
namespace {

using namespace std::chrono_literals;

// The status bar's whole summary, which its label may show cut short.
QString summary(ShownDashboard& dashboard) { return dashboard.find<QLabel>("summary")->toolTip(); }

}  // namespace

class FilterTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void theFilterNarrowsTheCardsAsYouType();
  void theKeysAndTheCardsControlsActOnTheShownCards();
  void refreshFailedCardsAlsoRefreshesTheHiddenOnes();
  void aCardLeavesTheRefreshingViewWhenItsRefreshEnds();
  void spacesAroundTheFilterTextAreIgnored_data();
  void spacesAroundTheFilterTextAreIgnored();
  void noMatchSaysSoAndOffersClear();
  void cardsSortFailedFirstOrById();
  void cardsThatComeAndGoFollowTheFilterAndTheCounts();

  // moc needs the slots in a section of their own; this one holds the fixture's data.
 private:  // NOLINT(readability-redundant-access-specifiers)
  QTemporaryDir settings_dir_;
};

void FilterTest::initTestCase() {
  // A throwaway settings location: the tests never read or write the user's own.
  QVERIFY(settings_dir_.isValid());
  prepare_window_tests(settings_dir_);
}

void FilterTest::theFilterNarrowsTheCardsAsYouType() {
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

void FilterTest::theKeysAndTheCardsControlsActOnTheShownCards() {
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

void FilterTest::refreshFailedCardsAlsoRefreshesTheHiddenOnes() {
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

void FilterTest::aCardLeavesTheRefreshingViewWhenItsRefreshEnds() {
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

void FilterTest::spacesAroundTheFilterTextAreIgnored_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QStringList>("shown");
  const QStringList all{"r-1", "r-2", "r-3", "r-4", "r-5", "r-6"};
  QTest::newRow("a space") << " " << all;
  QTest::newRow("spaces and a tab") << "  \t " << all;
  QTest::newRow("an id among spaces") << "  r-5 " << QStringList{"r-5"};
}

void FilterTest::spacesAroundTheFilterTextAreIgnored() {
  QFETCH(QString, typed);
  QFETCH(QStringList, shown);
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  // As a user does: Tab from the cards to the field, and type.
  QTest::keyClick(dashboard.view(), Qt::Key_F, Qt::ControlModifier);
  QTRY_VERIFY(dashboard.filter_text()->hasFocus());
  QTest::keyClicks(dashboard.filter_text(), typed);
  QCOMPARE(dashboard.shown(), shown);
  QVERIFY(!dashboard.find<QWidget>("no-match")->isVisible());
}

void FilterTest::noMatchSaysSoAndOffersClear() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  auto* no_match = dashboard.find<QWidget>("no-match");
  QVERIFY(no_match != nullptr);
  QVERIFY(!no_match->isVisible());
  dashboard.state_choice()->setCurrentIndex(
      dashboard.state_choice()->findData(static_cast<int>(CardFilterModel::StateChoice::Failed)));
  QTest::keyClicks(dashboard.filter_text(), QStringLiteral("x"));
  QCOMPARE(dashboard.shown(), QStringList{});

  // Where the cards would be, the words and the button, painted.
  QVERIFY(no_match->isVisible());
  auto* text = dashboard.find<QLabel>("no-match-text");
  auto* clear = dashboard.find<QPushButton>("clear-filter");
  QVERIFY(text != nullptr && clear != nullptr);
  QCOMPARE(text->text(), QStringLiteral("No cards match"));
  const QRect cards = dashboard.in_window(dashboard.view()->viewport());
  QVERIFY(cards.contains(dashboard.in_window(text)));
  QVERIFY(cards.contains(dashboard.in_window(clear)));
  const QImage picture = dashboard.window()->grab().toImage();
  QVERIFY(pixels_near(picture, dashboard.in_window(text),
                      dashboard.window()->palette().color(QPalette::WindowText)) > 10);

  // Clear shows every card again, with the keyboard on them.
  QTest::mouseClick(clear, Qt::LeftButton);
  QCOMPARE(dashboard.filter_text()->text(), QString());
  QCOMPARE(dashboard.state_choice()->currentData().toInt(),
           static_cast<int>(CardFilterModel::StateChoice::All));
  QCOMPARE(dashboard.shown().size(), 6);
  QVERIFY(!no_match->isVisible());
  QVERIFY(dashboard.view()->hasFocus());
  QVERIFY(dashboard.view()->currentIndex().isValid());
}

void FilterTest::cardsSortFailedFirstOrById() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable_once = {"r-4", "r-11"}}, cards(12));
  QVERIFY(dashboard.activate());
  dashboard.window()->refresh_card("r-11");
  dashboard.window()->refresh_card("r-4");
  QTRY_COMPARE(dashboard.state("r-4"), QStringLiteral("Error"));
  QTRY_COMPARE(dashboard.state("r-11"), QStringLiteral("Error"));
  auto* failed_first = dashboard.find<QAction>("sort-failed-first");
  auto* by_id = dashboard.find<QAction>("sort-by-id");
  auto* given = dashboard.find<QAction>("sort-given");
  QVERIFY(failed_first != nullptr && by_id != nullptr && given != nullptr);
  QVERIFY(given->isChecked());

  failed_first->trigger();
  QCOMPARE(dashboard.shown().mid(0, 3), (QStringList{"r-4", "r-11", "r-1"}));
  // Painted in that order: the first card in the view is r-4.
  QTRY_COMPARE(dashboard.view()->indexAt(dashboard.card_rect("r-4").center()),
               dashboard.index("r-4"));
  QVERIFY(dashboard.card_rect("r-4").top() <= dashboard.card_rect("r-1").top());
  // A card that fails moves up; one whose retry succeeds moves back down.
  dashboard.backend().make_everything_reachable();
  dashboard.window()->refresh_card("r-4");
  QTRY_COMPARE(dashboard.state("r-4"), QStringLiteral("Idle"));
  QCOMPARE(dashboard.shown().mid(0, 2), (QStringList{"r-11", "r-1"}));
  QCOMPARE(dashboard.shown().indexOf(QStringLiteral("r-4")), 4);

  // By id, numbers as numbers; the filter still narrows.
  by_id->trigger();
  dashboard.filter_text()->setText(QStringLiteral("r-1"));
  QCOMPARE(dashboard.shown(), (QStringList{"r-1", "r-10", "r-11", "r-12"}));
  dashboard.filter_text()->clear();
  QCOMPARE(dashboard.shown().mid(0, 3), (QStringList{"r-1", "r-2", "r-3"}));
  QCOMPARE(dashboard.shown().last(), QStringLiteral("r-12"));
  given->trigger();
  QCOMPARE(dashboard.shown(), (QStringList{"r-1", "r-2", "r-3", "r-4", "r-5", "r-6", "r-7", "r-8",
                                           "r-9", "r-10", "r-11", "r-12"}));
}

// Cards added and removed while the filter hides some: the filter shows the ones it matches, the
// keys act on the shown ones, and the status bar counts every card.
void FilterTest::cardsThatComeAndGoFollowTheFilterAndTheCounts() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-2"}});
  QVERIFY(dashboard.activate());
  dashboard.window()->refresh_card("r-2");
  QTRY_COMPARE(dashboard.state("r-2"), QStringLiteral("Error"));
  dashboard.filter_text()->setText(QStringLiteral("1"));
  QCOMPARE(dashboard.shown(), QStringList{"r-1"});
  QString reason;

  QVERIFY(dashboard.window()->add_card(QStringLiteral("r-10"), reason));
  QCOMPARE(dashboard.shown(), (QStringList{"r-1", "r-10"}));
  QCOMPARE(dashboard.current(), QStringLiteral("r-10"));
  QVERIFY(dashboard.window()->add_card(QStringLiteral("x-2"), reason));
  QCOMPARE(dashboard.shown(), (QStringList{"r-1", "r-10"}));
  QCOMPARE(dashboard.current(), QStringLiteral("r-10"));  // x-2 is hidden
  QVERIFY2(summary(dashboard).startsWith(QStringLiteral("8 cards · 0 refreshing · 1 failed")),
           qPrintable(summary(dashboard)));
  // The id a hidden card has is refused too.
  QVERIFY(!dashboard.window()->add_card(QStringLiteral("x-2"), reason));
  QCOMPARE(reason, QStringLiteral("The dashboard has a card for x-2 already."));

  dashboard.view()->setFocus();
  QTest::keyClick(dashboard.view(), Qt::Key_Delete);
  QCOMPARE(dashboard.shown(), QStringList{"r-1"});
  QCOMPARE(dashboard.current(), QStringLiteral("r-1"));
  QVERIFY2(summary(dashboard).startsWith(QStringLiteral("7 cards · ")),
           qPrintable(summary(dashboard)));
  QTest::keyClick(dashboard.view(), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(dashboard.shown(), (QStringList{"r-1", "r-10"}));
  QCOMPARE(dashboard.current(), QStringLiteral("r-10"));

  // The one failed card shown, removed: nothing is shown, and nothing is failed.
  dashboard.filter_text()->clear();
  dashboard.state_choice()->setCurrentIndex(
      dashboard.state_choice()->findData(static_cast<int>(CardFilterModel::StateChoice::Failed)));
  QCOMPARE(dashboard.shown(), QStringList{"r-2"});
  QCOMPARE(dashboard.current(), QStringLiteral("r-2"));
  QTest::keyClick(dashboard.view(), Qt::Key_Delete);
  QCOMPARE(dashboard.shown(), QStringList{});
  QVERIFY(dashboard.find<QWidget>("no-match")->isVisible());
  QVERIFY(!dashboard.find<QAction>("remove-card")->isEnabled());
  QVERIFY(!dashboard.find<QAction>("refresh-failed")->isEnabled());
  QVERIFY2(summary(dashboard).startsWith(QStringLiteral("7 cards · 0 refreshing · 0 failed")),
           qPrintable(summary(dashboard)));
  // Put back, it is Idle, which the failed cards' view does not show.
  QTest::keyClick(dashboard.view(), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(dashboard.model().rowCount(), 8);
  QCOMPARE(dashboard.state("r-2"), QStringLiteral("Idle"));
  QCOMPARE(dashboard.shown(), QStringList{});
  QVERIFY2(summary(dashboard).startsWith(QStringLiteral("8 cards · 0 refreshing · 0 failed")),
           qPrintable(summary(dashboard)));
}

std::unique_ptr<QObject> make_filter_tests() { return std::make_unique<FilterTest>(); }

}  // namespace desktop_dashboard

#include "dashboard_filter_test.moc"
