// DashboardWindow: the desktop dashboard's main window. Its centre is a CardView of every card; a
// "Refresh all" action (F5, the platform's refresh key) sits in the Dashboard menu and the tool bar
// and sends the one All command; a card's control, or Space or Enter on the current card, sends a
// Recipient command for that card alone; "Refresh failed cards" sends one for each card in Error.
// "Cancel refresh-all" sits beside them while a refresh-all is in flight, and the current card's
// own refresh is cancelled with Escape or from the card's context menu (which also refreshes it and
// copies its message). The status bar sums the dashboard up: how many cards, how many
// refresh and failed, and when refresh-all last succeeded.
//
// Above the cards, a filter field (Ctrl+F) and a state choice (all cards, failed, refreshing)
// narrow the cards shown as the user types (card_filter_model.h says what matches). The actions
// act on the whole dashboard whatever is shown: Refresh all refreshes every card and Refresh
// failed cards every failed card, the hidden ones too, and the status bar counts them all. The
// card actions, the keys on the cards and the card menu act on the shown card they name.
//
// A failed refresh-all shows its message once, in a bar above the cards with Retry (another
// refresh-all) and Dismiss. When the backend named the recipients it failed for, only their cards
// are in Error, each with its own message, and the others it covered are refreshed; otherwise the
// cards it decided say only that they were not refreshed, with the whole message in their tool
// tips. The bar goes when a refresh-all starts or succeeds.
//
// What the cards show meanwhile is the session's to decide (session/refresh_session.h): every
// request has a deadline `timeout` after it is sent, and when the earliest deadline in flight
// comes, a timer ends what is due, so that a call that never answers ends as a failure that states
// its timeout. While a refresh-all is in flight its action is disabled, so a second F5 sends
// nothing.
//
// Cards come and go: Add card (Ctrl+N) asks for a recipient id in a small dialog, which refuses
// an empty id and one the dashboard has, saying why as the user types; Remove card (Delete on the
// cards, the card's menu) removes the current card, whose own request in flight then ends (its
// answer is dropped), while a refresh-all in flight goes on for the others. A bar above the cards
// then says "Removed r-5" with Undo, for kRemovalUndoTime; Undo puts the card back where it was,
// Idle, with its last success.
//
// Undo (Ctrl+Z) undoes the last undoable action, whichever it was: a Dismiss of the failure bar or
// a removal, one level deep. A later undoable action replaces the earlier one's undo, and a
// removal's undo lapses with its bar, after which Ctrl+Z has nothing to undo.
//
// The window's geometry and the colour theme (View > Theme: System, Light, Dark) are kept in
// QSettings and brought back when a window is made.
//
// Threads: the window, its CardListModel and the session inside belong to the UI thread, and only
// the UI thread reads or changes them. Commands go to the RefreshRunner, whose workers call the
// backend; each outcome comes back to the UI thread as the runner's `answered` signal, with its
// ticket, and only there reaches the model. The event loop therefore keeps turning, painting and
// answering clicks while any number of refreshes are in flight.
//
// Lifetime: the runner is borrowed and must outlive the window. The window may be closed or
// destroyed while refreshes are in flight; their answers are then dropped.
#ifndef DESKTOP_DASHBOARD_DASHBOARD_WINDOW_H_
#define DESKTOP_DASHBOARD_DASHBOARD_WINDOW_H_

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <chrono>
#include <span>
#include <string_view>

#include "card_filter_model.h"
#include "card_list_model.h"
#include "card_view.h"
#include "refresh_runner.h"
#include "session/refresh_session.h"
#include "theme.h"

class QAction;
class QActionGroup;
class QBoxLayout;
class QComboBox;
class QDialog;
class QProgressBar;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace desktop_dashboard {

class DashboardWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The default deadline of a request.
  static constexpr std::chrono::milliseconds kDefaultTimeout{30'000};
  // How long a removal can be undone: twice a desktop toast's usual 5 s, as a screen reader reads
  // the bar out first and a keyboard user then has to reach Undo. The timer that ends it is the
  // child "removal-undo-timer", whose interval a test may shorten before the removal.
  static constexpr std::chrono::milliseconds kRemovalUndoTime{10'000};

  DashboardWindow(std::span<const session::CardSetup> cards, RefreshRunner& runner,
                  std::chrono::milliseconds timeout = kDefaultTimeout, QWidget* parent = nullptr);

  // The cards' session, read-only: what every card shows. The window's parts are found by their
  // object names (QObject::findChild): "card-model", "card-filter", "cards", "summary",
  // "filter-text", "state-choice", "removal-notice", "add-card-dialog" (once it was opened), and
  // each action's, such as "refresh-all".
  const session::RefreshSession& session() const { return model_.session(); }

  // What a card's control and the refresh-all action do.
  void refresh_card(std::string_view recipient_id);
  void refresh_all();

  // Adds an Idle card for `recipient_id`, the spaces around it trimmed, after every other card, and
  // makes it current when the filter shows it. False, with why in `reason` (translated), for an
  // empty id or one the dashboard has.
  bool add_card(const QString& recipient_id, QString& reason);
  // Removes the current card and offers its undo; false when there is no current card.
  bool remove_current_card();

  // The failed cards' ids and messages: as lines of text ("r-3: cannot reach r-3"), as CSV (a
  // header row "id,message", then one row a card), and written as CSV to `path`, which says what
  // went wrong in `error` when it returns false.
  QString failed_cards_text() const;
  QString failed_cards_csv() const;
  bool export_failed_cards(const QString& path, QString& error) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Cuts the failure bar's text and the summary to their widths again when they are resized, and
  // lays out the filter bar and the no-match text again when they or the cards are.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void create_actions();
  void create_menus();
  void create_cards();
  QWidget* create_failure_bar();
  QWidget* create_filter_bar();
  void create_no_match();
  void create_status_bar();
  QWidget* create_removal_notice();
  void show_add_card_dialog();
  // What the dialog says of the id typed so far, and whether Add is enabled.
  void update_add_card_reason();
  // Why add_card would refuse `recipient_id`; the empty text when it would not.
  QString add_card_refusal(const QString& recipient_id) const;
  // The removal's undo: puts the card back and makes it current.
  void undo_removal();
  // Ends the removal's undo when its time is up.
  void end_removal_undo();
  // Enables the one undo action that undoes the last undoable action, if it still can.
  void update_undo();
  // The notice's text beside its button, or over it when the bar is too narrow.
  void fit_removal_notice();
  void read_settings();
  void write_settings() const;
  void choose_theme(Theme theme);

  // The row of the model that a row of the view, which shows the filtered cards, stands for.
  int model_row(const QModelIndex& shown) const;
  void refresh_row(const QModelIndex& shown);
  void apply_filter();
  // Makes a shown card current when the filter hid the current one.
  void keep_a_current_card();
  void send(const session::RequestResult& result);
  void show_card_menu(const QPoint& position);
  void update_summary();
  void update_failure_bar();
  // The status bar's refresh-all progress: cards done of all, seconds since it was asked for.
  void update_progress();
  void show_shortcuts();
  // Shows "No cards match" over the cards while the filter hides every one.
  void update_no_match();
  // The filter's choice beside its field, or under it when the bar is too narrow for both.
  void fit_filter_bar();
  // The failure bar's message beside its buttons, or over them when the bar is too narrow.
  void fit_failure_bar();
  void update_placeholder_colour();
  // The colours the window takes from the palette: the failure bar's tint, the placeholder's.
  void update_colours();
  void update_card_actions();
  // Ends the requests that are due and sets the timer for the next deadline.
  void expire_due();
  void arm_deadline_timer();

  CardListModel model_;
  CardFilterModel filter_;
  RefreshRunner& runner_;
  CardView* view_ = nullptr;
  QAction* refresh_all_ = nullptr;
  QAction* cancel_refresh_all_ = nullptr;
  QAction* refresh_card_ = nullptr;
  QAction* cancel_card_ = nullptr;
  QAction* copy_message_ = nullptr;
  QAction* refresh_failed_ = nullptr;
  QAction* find_ = nullptr;
  QAction* undo_dismiss_ = nullptr;
  QAction* add_card_ = nullptr;
  QAction* remove_card_ = nullptr;
  QAction* undo_removal_ = nullptr;
  QDialog* add_card_dialog_ = nullptr;
  QLineEdit* add_card_id_ = nullptr;
  QLabel* add_card_reason_ = nullptr;
  QPushButton* add_card_button_ = nullptr;
  QFrame* removal_notice_ = nullptr;
  QLabel* removal_text_ = nullptr;
  QBoxLayout* removal_layout_ = nullptr;
  // What the notice says, before it is cut to the label's width.
  QString removal_line_;
  // Which action Ctrl+Z undoes: the last undoable one.
  enum class Undoable { None, Dismiss, Removal };
  Undoable last_undoable_ = Undoable::None;
  QAction* copy_failed_ = nullptr;
  QAction* export_failed_ = nullptr;
  QAction* shortcuts_ = nullptr;
  QAction* about_ = nullptr;
  QActionGroup* sorts_ = nullptr;
  QDialog* shortcuts_dialog_ = nullptr;
  QWidget* progress_ = nullptr;
  QProgressBar* progress_bar_ = nullptr;
  QElapsedTimer progress_started_;
  QTimer progress_timer_{this};
  QAction* quit_ = nullptr;
  QActionGroup* themes_ = nullptr;
  QMenu* card_menu_ = nullptr;
  QLabel* summary_ = nullptr;
  QLineEdit* filter_text_ = nullptr;
  QComboBox* state_choice_ = nullptr;
  QFrame* failure_bar_ = nullptr;
  QLabel* failure_text_ = nullptr;
  QWidget* filter_bar_ = nullptr;
  QBoxLayout* filter_layout_ = nullptr;
  QBoxLayout* failure_layout_ = nullptr;
  QWidget* no_match_ = nullptr;
  // What the summary says, before it is cut to the label's width.
  QString summary_line_;
  // The failure the user dismissed (a shared copy); cleared when a refresh-all is asked for.
  QString dismissed_failure_;
  // What the bar says, before it is cut to the label's width.
  QString failure_line_;
  // A child, named "deadline-timer", so that it can be found.
  QTimer deadline_timer_{this};
  // Single-shot, kRemovalUndoTime unless a test changed it; running while a removal can be undone.
  QTimer removal_timer_{this};
};

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_DASHBOARD_WINDOW_H_
