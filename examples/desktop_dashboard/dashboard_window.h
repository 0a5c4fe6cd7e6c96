// DashboardWindow: the desktop dashboard's window. A grid of cards, one per recipient, each with
// its id, its refresh state (Idle, Refreshing, or Error with the backend's message) and, when the
// card shows one, a refresh control that is disabled exactly while the card refreshes; above them
// a refresh-all control. F5 (the platform's refresh key) and the refresh-all control send the same
// All command, a card's control a Recipient command; what the cards show meanwhile is described in
// dashboard_cards.h.
//
// Threads: the window, its DashboardCards and the DashboardViewState inside them belong to the UI
// thread, and only the UI thread reads or changes them. Commands go to the RefreshRunner, whose
// workers call the backend; each outcome comes back to the UI thread as the runner's queued
// `answered` signal and only there reaches the view state. The event loop therefore keeps turning,
// painting and answering clicks while any number of refreshes are in flight.
//
// The window draws each card from the view state alone (its control from
// should_show_refresh_control and is_refresh_disabled), after every change.
//
// Lifetime: the runner is borrowed and must outlive the window. The window may be closed or
// destroyed while refreshes are in flight; their answers are then dropped.
#ifndef DESKTOP_DASHBOARD_DASHBOARD_WINDOW_H_
#define DESKTOP_DASHBOARD_DASHBOARD_WINDOW_H_

#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dashboard_cards.h"
#include "refresh/refresh.h"
#include "refresh_runner.h"

class QAbstractButton;
class QAction;
class QLabel;
class QPushButton;

namespace desktop_dashboard {

class DashboardWindow : public QWidget {
  Q_OBJECT

 public:
  // The window's widgets carry these object names, so that tests and tools can find them:
  // "refresh-all", and per card "card:<id>", "state:<id>", "message:<id>", "refresh:<id>".
  static QString object_name(std::string_view part, std::string_view recipient_id);

  DashboardWindow(DashboardCards cards, RefreshRunner& runner, QWidget* parent = nullptr);

  const DashboardCards& cards() const { return cards_; }

  // What the card's control and the refresh-all control (or F5) do.
  void refresh_card(std::string_view recipient_id);
  void refresh_all();

 private:
  struct CardWidgets {
    std::string recipient_id;
    QLabel* state = nullptr;
    QLabel* message = nullptr;
    QAbstractButton* control = nullptr;
  };

  void send(std::optional<refresh::RefreshCommand> command);
  void apply(const refresh::RefreshOutcome& outcome);
  void redraw();

  DashboardCards cards_;
  RefreshRunner& runner_;
  std::vector<CardWidgets> card_widgets_;
  QPushButton* refresh_all_control_ = nullptr;
  QAction* refresh_all_key_ = nullptr;
};

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_DASHBOARD_WINDOW_H_
