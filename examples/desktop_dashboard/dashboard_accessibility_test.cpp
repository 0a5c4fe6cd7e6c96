// The dashboard as an accessibility tool reads it through Qt's accessibility interfaces: every card
// and control named and pressable, the shown cards the accessible ones, and the events that tell a
// screen reader of each change.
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

}  // namespace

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
  } else if (event->type() == QAccessible::ObjectShow && object != nullptr &&
             object->role() == QAccessible::AlertMessage) {
    heard() << QStringLiteral("alert ") + name;
  }
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void theShownCardsAreTheAccessibleOnes();
  void everyCardHasAnAccessibleNameWithItsId();
  void eachCardsControlIsAnAccessiblePushButton();
  void changesRaiseAccessibilityEvents();
  void everyControlHasAnAccessibleName();
  void noEventForAStateThatDidNotChange();
  void aFailedRefreshAllIsAnnouncedOnceAsAnAlert();
  void eachRemovalIsAnnouncedAsAnAlert();
  void theAddCardDialogNamesItsControlsAndSaysWhy();

  // moc needs the slots in a section of their own; this one holds the fixture's data.
 private:  // NOLINT(readability-redundant-access-specifiers)
  QTemporaryDir settings_dir_;
};

void AccessibilityTest::initTestCase() {
  // A throwaway settings location: the tests never read or write the user's own.
  QVERIFY(settings_dir_.isValid());
  prepare_window_tests(settings_dir_);
}

void AccessibilityTest::theShownCardsAreTheAccessibleOnes() {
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

void AccessibilityTest::everyCardHasAnAccessibleNameWithItsId() {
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

void AccessibilityTest::eachCardsControlIsAnAccessiblePushButton() {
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

void AccessibilityTest::changesRaiseAccessibilityEvents() {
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

void AccessibilityTest::everyControlHasAnAccessibleName() {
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

namespace {

// Listens to the accessibility events from now until it goes; false from start() where no bridge
// is on to deliver them (offscreen), true where one is (the AT-SPI test runs these tests so).
class Listening {
 public:
  Listening() : before_(QAccessible::installUpdateHandler(hear)) { heard().clear(); }
  Listening(const Listening&) = delete;
  Listening& operator=(const Listening&) = delete;
  Listening(Listening&&) = delete;
  Listening& operator=(Listening&&) = delete;
  ~Listening() { QAccessible::installUpdateHandler(before_); }
  static bool start() {
    return QTest::qWaitFor([] { return QAccessible::isActive(); }, 3000);
  }

 private:
  QAccessible::UpdateHandler before_;
};

QString said() { return heard().join(QLatin1Char('|')); }

}  // namespace

void AccessibilityTest::noEventForAStateThatDidNotChange() {
  ShownDashboard dashboard;
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(dashboard.view());
  // As a screen reader that has read every card and its button.
  for (int row = 0; row < view->childCount(); ++row) QVERIFY(view->child(row)->child(0) != nullptr);
  const Listening listening;
  if (!Listening::start()) QSKIP("no accessibility bridge is on");

  // Every card still shown, in its row: nothing to say of any card.
  dashboard.filter_text()->setText(QStringLiteral("r-"));
  QCOMPARE(dashboard.shown().size(), 6);
  QTest::qWait(0);
  for (const QString& event : heard()) {
    QVERIFY2(!event.contains(QStringLiteral("r-")), qPrintable(said()));
  }
  // r-2 moves to the first row: its name there is new, its button was enabled and still is.
  dashboard.filter_text()->setText(QStringLiteral("r-2"));
  QTRY_VERIFY2(heard().contains(QStringLiteral("name r-2: Idle")), qPrintable(said()));
  for (const QString& event : heard()) {
    QVERIFY2(
        !event.startsWith(QStringLiteral("disabled")) && !event.startsWith(QStringLiteral("busy")),
        qPrintable(said()));
  }
  // A refresh that starts and ends: busy and disabled, each once each way.
  heard().clear();
  dashboard.backend().hold_answers();
  dashboard.window()->refresh_card("r-2");
  dashboard.backend().release_answers();
  QTRY_COMPARE(dashboard.state("r-2"), QStringLiteral("Idle"));
  QTRY_COMPARE(heard().count(QStringLiteral("busy r-2: Idle")), 1);
  QCOMPARE(heard().count(QStringLiteral("busy r-2: Refreshing")) +
               heard().count(QStringLiteral("busy r-2: Idle")),
           2);
  QCOMPARE(heard().count(QStringLiteral("disabled Refresh r-2")), 2);
}

void AccessibilityTest::aFailedRefreshAllIsAnnouncedOnceAsAnAlert() {
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3", "r-5"}});
  auto* bar = dashboard.find<QFrame>("refresh-all-failure");
  QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(bar);
  QVERIFY(alert != nullptr);
  QCOMPARE(alert->role(), QAccessible::AlertMessage);
  const Listening listening;
  if (!Listening::start()) QSKIP("no accessibility bridge is on");

  dashboard.window()->refresh_all();
  QTRY_VERIFY(bar->isVisible());
  // Named with what failed, and shown once.
  QCOMPARE(alert->text(QAccessible::Name),
           QStringLiteral("Refresh-all failed: cannot reach r-3, r-5"));
  QTRY_COMPARE(heard().count(QStringLiteral("alert Refresh-all failed: cannot reach r-3, r-5")), 1);
  // Later changes leave it be: no second announcement.
  dashboard.click("r-1");
  QTRY_COMPARE(dashboard.state("r-1"), QStringLiteral("Idle"));
  dashboard.filter_text()->setText(QStringLiteral("r-1"));
  dashboard.filter_text()->clear();
  QCOMPARE(heard().filter(QStringLiteral("alert ")).size(), 1);
}

void AccessibilityTest::eachRemovalIsAnnouncedAsAnAlert() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  auto* notice = dashboard.find<QFrame>("removal-notice");
  QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(notice);
  QVERIFY(alert != nullptr);
  QCOMPARE(alert->role(), QAccessible::AlertMessage);
  QAccessibleInterface* undo = QAccessible::queryAccessibleInterface(
      notice->findChild<QPushButton*>(QStringLiteral("removal-undo")));
  QCOMPARE(undo->text(QAccessible::Name), QStringLiteral("Undo removal"));
  const Listening listening;
  if (!Listening::start()) QSKIP("no accessibility bridge is on");

  dashboard.view()->setCurrentIndex(dashboard.index("r-3"));
  QTest::keyClick(dashboard.view(), Qt::Key_Delete);
  QCOMPARE(alert->text(QAccessible::Name), QStringLiteral("Removed r-3"));
  QTRY_COMPARE(heard().count(QStringLiteral("alert Removed r-3")), 1);
  // A second removal while the notice is up is announced too, with its own card.
  QTest::keyClick(dashboard.view(), Qt::Key_Delete);
  QTRY_COMPARE(heard().count(QStringLiteral("alert Removed r-4")), 1);
  QCOMPARE(heard().filter(QStringLiteral("alert ")).size(), 2);
}

void AccessibilityTest::theAddCardDialogNamesItsControlsAndSaysWhy() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  dashboard.find<QAction>("add-card")->trigger();
  auto* dialog = dashboard.find<QDialog>("add-card-dialog");
  QVERIFY(dialog != nullptr);
  QTRY_VERIFY(dialog->isVisible());
  QAccessibleInterface* field = QAccessible::queryAccessibleInterface(
      dialog->findChild<QLineEdit*>(QStringLiteral("add-card-id")));
  QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Recipient id"));
  QCOMPARE(field->text(QAccessible::Description), QStringLiteral("A card needs a recipient id."));
  QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("add-card-id")),
                   QStringLiteral("r-2"));
  QCOMPARE(field->text(QAccessible::Description),
           QStringLiteral("The dashboard has a card for r-2 already."));
  QStringList buttons;
  for (auto* button : dialog->findChildren<QPushButton*>()) {
    buttons << QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
  }
  buttons.sort();
  QCOMPARE(buttons, (QStringList{"Add", "Cancel"}));
  dialog->reject();
}

std::unique_ptr<QObject> make_accessibility_tests() {
  return std::make_unique<AccessibilityTest>();
}

}  // namespace desktop_dashboard

#include "dashboard_accessibility_test.moc"
