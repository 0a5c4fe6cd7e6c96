// DashboardWindow: the desktop dashboard's main window. Its centre is a CardView of every card; a
// "Refresh all" action (F5, the platform's refresh key) sits in the Dashboard menu and the tool bar
// and sends the one All command; a card's control, or Space or Enter on the current card, sends a
// Recipient command for that card alone. The status bar sums the dashboard up: how many cards, how
// many refresh and failed, and when refresh-all last succeeded. What the cards show meanwhile is
// described in dashboard_cards.h; while a refresh-all is in flight the action is disabled, so a
// second F5 sends nothing.
//
// The window's geometry is kept in QSettings and brought back when a window is made.
//
// Threads: the window, its CardListModel and the view state inside belong to the UI thread, and
// only the UI thread reads or changes them. Commands go to the RefreshRunner, whose workers call
// the backend; each outcome comes back to the UI thread as the runner's `answered` signal and only
// there reaches the model. The event loop therefore keeps turning, painting and answering clicks
// while any number of refreshes are in flight.
//
// Lifetime: the runner is borrowed and must outlive the window. The window may be closed or
// destroyed while refreshes are in flight; their answers are then dropped.
#ifndef DESKTOP_DASHBOARD_DASHBOARD_WINDOW_H_
#define DESKTOP_DASHBOARD_DASHBOARD_WINDOW_H_

#include <QMainWindow>
#include <optional>
#include <string_view>

#include "card_list_model.h"
#include "card_view.h"
#include "dashboard_cards.h"
#include "refresh/refresh.h"
#include "refresh_runner.h"

class QAction;
class QLabel;

namespace desktop_dashboard {

class DashboardWindow : public QMainWindow {
  Q_OBJECT

 public:
  DashboardWindow(DashboardCards cards, RefreshRunner& runner, QWidget* parent = nullptr);

  const DashboardCards& cards() const { return model_.cards(); }
  CardListModel& model() { return model_; }
  CardView* card_view() const { return view_; }
  // The one refresh-all action of the menu, the tool bar and F5.
  QAction* refresh_all_action() const { return refresh_all_; }
  QLabel* summary() const { return summary_; }

  // What a card's control and the refresh-all action do.
  void refresh_card(std::string_view recipient_id);
  void refresh_all();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void refresh_row(const QModelIndex& index);
  void send(std::optional<refresh::RefreshCommand> command);
  void update_summary();

  CardListModel model_;
  RefreshRunner& runner_;
  CardView* view_ = nullptr;
  QAction* refresh_all_ = nullptr;
  QLabel* summary_ = nullptr;
};

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_DASHBOARD_WINDOW_H_
