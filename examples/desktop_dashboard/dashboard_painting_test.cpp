// What a shown dashboard paints and where: the pixels of each part of a card under light and dark
// palettes, pressed and hovered controls, repaints, columns, narrow and right-to-left windows,
// clipped lines, and the screenshot.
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
#include <QStyleOptionComboBox>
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
#include "theme.h"
#include "window_tests.h"

namespace desktop_dashboard {
namespace {

using namespace std::chrono_literals;

}  // namespace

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

class PaintingTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void aHeldOrHoveredControlIsDrawnSo();
  void anIconControlSaysWhatItDoes();
  void theBusyIndicatorRepaintsOnlyTheRefreshingCardsInSight();
  void failedCardShowsItsMessageInTheErrorColour();
  void refreshingCardPaintsItsControlDisabled_data();
  void refreshingCardPaintsItsControlDisabled();
  void aMessageNeverChangesACardsSize();
  void textStandsOutUnderLightAndDarkPalettes_data();
  void textStandsOutUnderLightAndDarkPalettes();
  void tenThousandCardsScrollToTheLastAndFitTheScreen();
  void columnsFollowTheWindowsWidth();
  void theCardsArePaintedOnceWhenTheScrollBarGoes_data();
  void theCardsArePaintedOnceWhenTheScrollBarGoes();
  void aNarrowWindowStaysUsable();
  void rightToLeftMirrorsTheCardsAndTheirControls();
  void aRightToLeftLocaleMirrorsTheApplication();
  void aClippedMessageEndsInAnEllipsis();
  void screenshotIsTheWindowsOwnPicture();
  void theStateChoiceShowsItsWholeCurrentItem_data();
  void theStateChoiceShowsItsWholeCurrentItem();
  void thePlaceholderIsReadableInEveryTheme_data();
  void thePlaceholderIsReadableInEveryTheme();
  void everyClippedLineEndsInAnEllipsis_data();
  void everyClippedLineEndsInAnEllipsis();
  void everyCardHasTheSameControlByDefault();
  void anIdleCardHasNoBlankLine();
  void refreshingIsPaintedInTheThemesColour_data();
  void refreshingIsPaintedInTheThemesColour();
  void theRemovalNoticeFitsNarrowAndRightToLeftWindows_data();
  void theRemovalNoticeFitsNarrowAndRightToLeftWindows();

  // moc needs the slots in a section of their own; this one holds the fixture's data.
 private:  // NOLINT(readability-redundant-access-specifiers)
  QTemporaryDir settings_dir_;
};

void PaintingTest::initTestCase() {
  // A throwaway settings location: the tests never read or write the user's own.
  QVERIFY(settings_dir_.isValid());
  prepare_window_tests(settings_dir_);
}

void PaintingTest::aHeldOrHoveredControlIsDrawnSo() {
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

void PaintingTest::anIconControlSaysWhatItDoes() {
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

void PaintingTest::theBusyIndicatorRepaintsOnlyTheRefreshingCardsInSight() {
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

void PaintingTest::failedCardShowsItsMessageInTheErrorColour() {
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

void PaintingTest::refreshingCardPaintsItsControlDisabled_data() {
  QTest::addColumn<QString>("refreshing");
  QTest::addColumn<QString>("idle");
  QTest::newRow("push button") << "r-1"
                               << "r-3";
  QTest::newRow("icon") << "r-2"
                        << "r-4";
}

void PaintingTest::refreshingCardPaintsItsControlDisabled() {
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

void PaintingTest::aMessageNeverChangesACardsSize() {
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

void PaintingTest::textStandsOutUnderLightAndDarkPalettes_data() {
  QTest::addColumn<QPalette>("palette");
  QTest::newRow("light") << QApplication::style()->standardPalette();
  QTest::newRow("dark") << dark_palette();
}

void PaintingTest::textStandsOutUnderLightAndDarkPalettes() {
  QFETCH(QPalette, palette);
  const ThemeScope restore;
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
}

void PaintingTest::tenThousandCardsScrollToTheLastAndFitTheScreen() {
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

void PaintingTest::columnsFollowTheWindowsWidth() {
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

void PaintingTest::theCardsArePaintedOnceWhenTheScrollBarGoes_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QStringList>("shown");
  QTest::newRow("no card matches") << QStringLiteral("x") << QStringList{};
  QTest::newRow("a few cards match")
      << QStringLiteral("r-29") << QStringList{"r-29",  "r-290", "r-291", "r-292", "r-293", "r-294",
                                               "r-295", "r-296", "r-297", "r-298", "r-299"};
}

void PaintingTest::theCardsArePaintedOnceWhenTheScrollBarGoes() {
  QFETCH(QString, filter);
  QFETCH(QStringList, shown);
  ShownDashboard dashboard({.delay = 0ms}, cards(300));
  QVERIFY(dashboard.activate());
  QScrollBar* bar = dashboard.view()->verticalScrollBar();
  QTRY_VERIFY(bar->isVisible());
  const QSize card = dashboard.card_rect("r-1").size();
  QTest::qWait(150);  // the first paints of the window

  const PaintRecorder recorder(dashboard.view()->viewport());
  dashboard.filter_text()->setText(filter);
  QCOMPARE(dashboard.shown(), shown);
  QTRY_VERIFY(!bar->isVisible());
  QTRY_VERIFY(recorder.paints > 0);
  // Once painted in the room the bar left, the cards stay: no layout and repaint comes later.
  const int paints = recorder.paints;
  QTest::qWait(300);
  QCOMPARE(recorder.paints, paints);
  if (!shown.isEmpty()) {
    // Laid out for that room: a row of cards of the same size as before, side by side.
    const std::string first = shown.front().toStdString();
    const std::string second = shown.at(1).toStdString();
    QCOMPARE(dashboard.card_rect(first).size(), card);
    QCOMPARE(dashboard.card_rect(second).top(), dashboard.card_rect(first).top());
    QVERIFY(dashboard.card_rect(second).left() > dashboard.card_rect(first).right());
    QVERIFY(dashboard.view()->viewport()->rect().contains(dashboard.card_rect(first)));
  }
}

void PaintingTest::aNarrowWindowStaysUsable() {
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

void PaintingTest::rightToLeftMirrorsTheCardsAndTheirControls() {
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

void PaintingTest::aRightToLeftLocaleMirrorsTheApplication() {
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

void PaintingTest::aClippedMessageEndsInAnEllipsis() {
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

void PaintingTest::screenshotIsTheWindowsOwnPicture() {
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

namespace {

// `text` as a card draws it on one of its lines: in `font` and `colour` on the card's background,
// at the line's leading edge, cut to the line's width with an ellipsis.
QImage drawn_line(const QSize& size, const QFont& font, const QColor& colour,
                  const QColor& background, const QString& text, Qt::LayoutDirection direction) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(background);
  QPainter painter(&image);
  painter.setLayoutDirection(direction);
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(QRect(QPoint(0, 0), size),
                   static_cast<int>(QStyle::visualAlignment(direction, Qt::AlignLeft).toInt()) |
                       Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(text, Qt::ElideRight, size.width()));
  return image;
}

QFont bold(QFont font) {
  font.setBold(true);
  return font;
}

// Where a combo box draws its current item's text.
QRect text_field(QComboBox* choice) {
  QStyleOptionComboBox option;
  option.initFrom(choice);
  option.currentText = choice->currentText();
  return choice->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                         choice);
}

}  // namespace

void PaintingTest::theStateChoiceShowsItsWholeCurrentItem_data() {
  QTest::addColumn<int>("width");
  QTest::newRow("a wide window") << 900;
  QTest::newRow("150 px") << 150;
}

void PaintingTest::theStateChoiceShowsItsWholeCurrentItem() {
  QFETCH(int, width);
  ShownDashboard dashboard;
  dashboard.window()->resize(width, 500);
  QVERIFY(dashboard.activate());
  QComboBox* choice = dashboard.state_choice();
  for (int item = 0; item < choice->count(); ++item) {
    choice->setCurrentIndex(item);
    // Laid out again for the item's width.
    QTRY_VERIFY2(
        text_field(choice).width() >=
            choice->fontMetrics().horizontalAdvance(choice->currentText()),
        qPrintable(QStringLiteral("%1: %2 px for %3 px of text")
                       .arg(choice->currentText())
                       .arg(text_field(choice).width())
                       .arg(choice->fontMetrics().horizontalAdvance(choice->currentText()))));
    QVERIFY(dashboard.window()->rect().contains(dashboard.in_window(choice)));
    QVERIFY(!dashboard.in_window(choice).intersects(dashboard.in_window(dashboard.filter_text())));
  }
}

void PaintingTest::thePlaceholderIsReadableInEveryTheme_data() {
  QTest::addColumn<QString>("theme");
  QTest::newRow("system") << "theme-system";
  QTest::newRow("light") << "theme-light";
  QTest::newRow("dark") << "theme-dark";
}

void PaintingTest::thePlaceholderIsReadableInEveryTheme() {
  QFETCH(QString, theme);
  const ThemeScope restore;
  ShownDashboard dashboard;
  dashboard.find<QAction>(theme.toLatin1().constData())->trigger();
  QLineEdit* field = dashboard.filter_text();
  QVERIFY(field->text().isEmpty());
  // Painted as the window shows it; the field's own background is where the placeholder is.
  QTRY_VERIFY(field->palette().color(QPalette::Base) ==
              QApplication::palette().color(QPalette::Base));
  const QImage picture = field->grab().toImage();
  const QRgb background = picture.pixel(picture.width() - 4, picture.height() / 2);
  const QRect text(4, 3, field->fontMetrics().horizontalAdvance(field->placeholderText()),
                   picture.height() - 6);
  const double ratio = text_contrast(picture, text, background);
  QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1:1").arg(ratio)));
}

void PaintingTest::everyClippedLineEndsInAnEllipsis_data() {
  QTest::addColumn<bool>("right_to_left");
  QTest::newRow("left to right") << false;
  QTest::newRow("right to left") << true;
}

void PaintingTest::everyClippedLineEndsInAnEllipsis() {
  QFETCH(bool, right_to_left);
  QApplication::setLayoutDirection(right_to_left ? Qt::RightToLeft : Qt::LeftToRight);
  const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
  const std::string long_id = "r-4-a-recipient-with-a-long-id";
  std::vector<session::CardSetup> setup = cards(6);
  setup[3].recipient_id = long_id;
  ShownDashboard dashboard({.delay = 0ms, .unreachable = {"r-3"}, .names_failures = false}, setup);
  dashboard.window()->resize(150, 500);
  // A larger font, so that even the short words overflow a 150 px card.
  QFont larger = dashboard.view()->font();
  larger.setPointSizeF(larger.pointSizeF() * 2.5);
  dashboard.view()->setFont(larger);
  QVERIFY(dashboard.activate());
  dashboard.window()->refresh_all();
  QTRY_VERIFY(dashboard.find<QFrame>("refresh-all-failure")->isVisible());
  dashboard.backend().hold_answers();
  dashboard.click("r-1");
  QCOMPARE(dashboard.state("r-1"), QStringLiteral("Refreshing"));

  // Each line of r-1 (refreshing) and r-2 (failed by the refresh-all), drawn as it must be: cut to
  // its width, with an ellipsis where it is cut.
  const CardDelegate::Colours colours = dashboard.colours();
  const QFont font = dashboard.view()->font();
  const Qt::LayoutDirection direction = dashboard.view()->layoutDirection();
  const QString brief = dashboard.index("r-2").data(CardListModel::BriefMessageRole).toString();
  const struct {
    const char* what;
    std::string id;
    QRect CardDelegate::Geometry::*line;
    bool bold;
    QColor colour;
    QString text;
  } lines[] = {
      {"r-1's id", "r-1", &CardDelegate::Geometry::id, true, colours.text, QStringLiteral("r-1")},
      {"r-1's state", "r-1", &CardDelegate::Geometry::state, true, colours.refreshing,
       QStringLiteral("Refreshing")},
      {"r-2's state", "r-2", &CardDelegate::Geometry::state, true, colours.error,
       QStringLiteral("Error")},
      {"r-2's message", "r-2", &CardDelegate::Geometry::message, false, colours.error, brief},
      {"a long id", long_id, &CardDelegate::Geometry::id, true, colours.text,
       QString::fromStdString(long_id)},
  };
  for (const auto& line : lines) {
    dashboard.view()->scrollTo(dashboard.index(line.id));
    QTRY_VERIFY(dashboard.view()->viewport()->rect().contains(dashboard.card_rect(line.id)));
    const QRect rect = dashboard.parts(line.id).*line.line;
    const QFont drawn = line.bold ? bold(font) : font;
    QVERIFY2(
        dashboard.picture().copy(rect).convertToFormat(QImage::Format_RGB32) ==
            drawn_line(rect.size(), drawn, line.colour, colours.background, line.text, direction),
        line.what);
  }
  // The lines this test must see cut.
  QVERIFY(QFontMetrics(bold(font)).horizontalAdvance(QStringLiteral("Refreshing")) >
          dashboard.parts("r-1").state.width());
  QVERIFY(QFontMetrics(font).horizontalAdvance(brief) > dashboard.parts("r-2").message.width());
  QVERIFY(QFontMetrics(bold(font)).horizontalAdvance(QString::fromStdString(long_id)) >
          dashboard.parts(long_id).id.width());

  // The status bar's summary and the failure bar's text end in an ellipsis inside their widths.
  for (const char* name : {"summary", "refresh-all-failure-text"}) {
    auto* label = dashboard.find<QLabel>(name);
    QVERIFY(label != nullptr);
    // Cut again once the label has its width, as the window lays out.
    QTRY_VERIFY2(label->text().size() > 1 && label->text().endsWith(QChar(0x2026)),
                 qPrintable(name + (": " + label->text())));
    QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), name);
  }
}

void PaintingTest::everyCardHasTheSameControlByDefault() {
  // The cards as the program makes them with no --icon: a push button each, of one width, painted
  // with its label.
  ShownDashboard dashboard({.delay = 0ms}, card_setup(AppOptions{}));
  QVERIFY(dashboard.activate());
  const QImage picture = dashboard.picture();
  const QColor label = dashboard.view()->palette().color(QPalette::Active, QPalette::ButtonText);
  for (const std::string& id : kIds) {
    QCOMPARE(dashboard.parts(id).control.size(), dashboard.parts("r-1").control.size());
    QVERIFY2(
        pixels_near(picture, dashboard.parts(id).control.adjusted(4, 4, -4, -4), label, 30) > 10,
        id.c_str());
    QVERIFY(!dashboard.index(id).data(CardListModel::IconControlRole).toBool());
  }
  // --icon ID gives that card alone an icon.
  AppOptions options;
  options.icon_control = {"r-4"};
  ShownDashboard with_icon({.delay = 0ms}, card_setup(options));
  QVERIFY(with_icon.index("r-4").data(CardListModel::IconControlRole).toBool());
  QVERIFY(with_icon.parts("r-4").control.width() < with_icon.parts("r-3").control.width());
  QCOMPARE(with_icon.parts("r-5").control.size(), with_icon.parts("r-3").control.size());
}

void PaintingTest::anIdleCardHasNoBlankLine() {
  ShownDashboard dashboard;
  QVERIFY(dashboard.activate());
  const QImage picture = dashboard.picture();
  const QColor text = dashboard.colours().text;
  for (const std::string& id : kIds) {
    const CardDelegate::Geometry parts = dashboard.parts(id);
    for (const QRect& line : {parts.id, parts.state, parts.message}) {
      QVERIFY2(pixels_near(picture, line, text) > 10, id.c_str());
    }
    // Nothing between the last line and the control: the control follows the line.
    QVERIFY(parts.control.top() - parts.message.bottom() <= 5);
  }
}

void PaintingTest::refreshingIsPaintedInTheThemesColour_data() {
  QTest::addColumn<QString>("theme");
  QTest::newRow("light") << "theme-light";
  QTest::newRow("dark") << "theme-dark";
}

void PaintingTest::refreshingIsPaintedInTheThemesColour() {
  QFETCH(QString, theme);
  const ThemeScope restore;
  ShownDashboard dashboard;
  dashboard.find<QAction>(theme.toLatin1().constData())->trigger();
  dashboard.backend().hold_answers();
  dashboard.click("r-1");
  // The view follows the application's palette through the event loop.
  QTRY_COMPARE(dashboard.view()->palette().color(QPalette::Base),
               QApplication::palette().color(QPalette::Base));
  const QPalette palette = dashboard.view()->palette();
  const QColor refreshing = dashboard.colours().refreshing;
  // Painted so, readable, apart from the focus frame's colour, and never a bare link blue.
  QTRY_VERIFY(pixels_near(dashboard.picture(), dashboard.parts("r-1").state, refreshing, 30) > 10);
  QCOMPARE(pixels_near(dashboard.picture(), dashboard.parts("r-1").state, QColor(0, 0, 0xff), 30),
           0);
  QVERIFY(contrast(refreshing.rgb(), palette.color(QPalette::Base).rgb()) >= 4.5);
  const QColor focus = dashboard.colours().focus;
  QVERIFY2(std::abs(refreshing.red() - focus.red()) + std::abs(refreshing.green() - focus.green()) +
                   std::abs(refreshing.blue() - focus.blue()) >
               60,
           qPrintable(refreshing.name() + QStringLiteral(" beside ") + focus.name()));
  // Each theme its own.
  QVERIFY(refreshing != CardDelegate::colours(theme == QStringLiteral("theme-dark")
                                                  ? QApplication::style()->standardPalette()
                                                  : dark_palette())
                            .refreshing);
}

void PaintingTest::theRemovalNoticeFitsNarrowAndRightToLeftWindows_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<bool>("right_to_left");
  QTest::newRow("900 px") << 900 << false;
  QTest::newRow("900 px, right to left") << 900 << true;
  QTest::newRow("150 px") << 150 << false;
  QTest::newRow("150 px, right to left") << 150 << true;
}

void PaintingTest::theRemovalNoticeFitsNarrowAndRightToLeftWindows() {
  QFETCH(int, width);
  QFETCH(bool, right_to_left);
  QApplication::setLayoutDirection(right_to_left ? Qt::RightToLeft : Qt::LeftToRight);
  const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
  ShownDashboard dashboard;
  dashboard.window()->resize(width, 500);
  QVERIFY(dashboard.activate());
  dashboard.view()->setCurrentIndex(dashboard.index("r-3"));
  QTest::keyClick(dashboard.view(), Qt::Key_Delete);
  auto* notice = dashboard.find<QFrame>("removal-notice");
  auto* text = notice->findChild<QLabel*>(QStringLiteral("removal-text"));
  auto* undo = notice->findChild<QPushButton*>(QStringLiteral("removal-undo"));
  QVERIFY(notice->isVisible());
  QCOMPARE(dashboard.window()->width(), width);
  // Its words whole, its button whole, apart, and both in the window.
  QTRY_COMPARE(text->text(), QStringLiteral("Removed r-3"));
  const QRect words(dashboard.in_window(text).topLeft(),
                    QSize(text->fontMetrics().horizontalAdvance(text->text()), text->height()));
  const QRect button = dashboard.in_window(undo);
  const QRect window = dashboard.window()->rect();
  QVERIFY2(window.contains(dashboard.in_window(text)) && window.contains(button) &&
               !dashboard.in_window(text).intersects(button),
           qPrintable(QStringLiteral("text %1-%2, button %3-%4")
                          .arg(dashboard.in_window(text).left())
                          .arg(dashboard.in_window(text).right())
                          .arg(button.left())
                          .arg(button.right())));
  QVERIFY(text->width() >= words.width());
  if (width < 200) {
    QVERIFY(button.top() >= dashboard.in_window(text).bottom());
  } else if (right_to_left) {
    QVERIFY(button.right() < dashboard.in_window(text).left());
  } else {
    QVERIFY(button.left() > dashboard.in_window(text).right());
  }
}

std::unique_ptr<QObject> make_painting_tests() { return std::make_unique<PaintingTest>(); }

}  // namespace desktop_dashboard

#include "dashboard_painting_test.moc"
