// ShownDashboard: the desktop dashboard in a shown window, on a backend that answers at once
// unless it is told to hold its answers, with the runner between them, as the window tests, the
// translation test and the benchmark start it; and what those tests read off the pixels a window
// paints. Test code only.
//
// Unless told otherwise, QAbstractItemModelTester (Fatal) watches the card model and the filter
// for as long as the window lives, so that every test is also a test of the models' contract.
#ifndef DESKTOP_DASHBOARD_SHOWN_DASHBOARD_H_
#define DESKTOP_DASHBOARD_SHOWN_DASHBOARD_H_

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "card_delegate.h"
#include "card_filter_model.h"
#include "card_list_model.h"
#include "card_view.h"
#include "dashboard/card_view_state.h"
#include "dashboard_window.h"
#include "delayed_backend.h"
#include "numbered_cards.h"
#include "refresh_runner.h"
#include "session/refresh_session.h"

namespace desktop_dashboard {

inline const std::vector<std::string> kIds = {"r-1", "r-2", "r-3", "r-4", "r-5", "r-6"};

// Odd cards with a button, even ones with an icon (as --icon r-2 --icon r-4 ... makes them), so
// that both kinds of control are side by side.
std::vector<session::CardSetup> cards(int count);

// `calls` in order, for calls that the runner's workers make in no set order.
std::vector<std::string> sorted(std::vector<std::string> calls);

// Relative luminance and contrast ratio, worked out here from the pixels' own values.
double luminance(QRgb pixel);
double contrast(QRgb a, QRgb b);
// How many pixels of `image` inside `rect` are within `tolerance` of `colour`.
int pixels_near(const QImage& image, const QRect& rect, QColor colour, int tolerance = 60);
// How many pixels inside `rect` have a strong colour (not grey).
int saturated_pixels(const QImage& image, const QRect& rect);
// The largest contrast between any pixel in `rect` and `background`: the text's own colour where
// a glyph's stem is fully covered.
double text_contrast(const QImage& image, const QRect& rect, QRgb background);

// A dark palette of the kind a desktop's dark theme sets, whose link colour is too dark to read.
QPalette dark_palette();

// What every window test's initTestCase does: settings in `settings_dir`, never the user's own,
// and the Fusion style with its own palette, so that pixels are the same on every machine.
void prepare_window_tests(const QTemporaryDir& settings_dir);

// For a test that picks a theme, which changes the settings and the application's palette for
// every test after it: clears the settings now, and when the scope ends, however the test ends,
// clears them again and puts the palette back.
class ThemeScope {
 public:
  ThemeScope();
  ~ThemeScope();
  ThemeScope(const ThemeScope&) = delete;
  ThemeScope& operator=(const ThemeScope&) = delete;

  // The application's palette when the scope began.
  const QPalette& palette_before() const { return before_; }

 private:
  QPalette before_;
};

// A shown window on a backend that answers at once unless held, and the runner between them.
class ShownDashboard {
 public:
  // Whether QAbstractItemModelTester watches the card model and the filter, and ends the test at
  // the first thing either does that a model must not; benchmarks leave them out of their figures.
  enum class ModelChecks { Fatal, None };

  explicit ShownDashboard(
      DelayedRefreshBackend::Options options = {.delay = std::chrono::milliseconds{0}},
      const std::vector<session::CardSetup>& setup = cards(6),
      std::chrono::milliseconds timeout = DashboardWindow::kDefaultTimeout,
      ModelChecks checks = ModelChecks::Fatal)
      : backend_(std::move(options)),
        runner_(std::make_unique<RefreshRunner>(backend_, 8)),
        window_(std::make_unique<DashboardWindow>(setup, *runner_, timeout)) {
    if (checks == ModelChecks::Fatal) {
      // Children of the models they watch, so that they go with them.
      for (QAbstractItemModel* watched : {static_cast<QAbstractItemModel*>(&model()),
                                          static_cast<QAbstractItemModel*>(&filter())}) {
        new QAbstractItemModelTester(watched, QAbstractItemModelTester::FailureReportingMode::Fatal,
                                     watched);
      }
    }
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

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_SHOWN_DASHBOARD_H_
