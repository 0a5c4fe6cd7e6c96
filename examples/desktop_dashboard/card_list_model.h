// CardListModel: the dashboard's cards as a Qt list model, one row per card in display order, over
// the session::RefreshSession it owns. Views and delegates read a card through the roles below;
// the user's requests, cancels, the backend's answers and the deadlines that pass go through the
// model, which hands them to the session and tells its views which rows changed. What a card shows
// while requests and answers cross is the session's to decide (session/refresh_session.h).
//
// Every request gets the model's timeout as its deadline; whoever owns the clock calls expire()
// when session().next_deadline() comes.
//
// Threads and ownership: the model and its session belong to the UI thread, and only the UI thread
// reads or changes them. The model makes no backend calls: it turns requests into tickets and
// commands for someone else to send.
//
// The model keeps nothing of its own about requests: which card a ticket covers, a card's own
// request, whether a failed refresh-all decided a card and what it showed before its spell are
// the session's to say, and each answer, cancel or expiry reports the cards it changed, which are
// the rows the model signals.
//
// Costs: every read and change of one card is O(1) beside the session's own cost; a change that
// covers every card (a refresh-all's request, answer or cancel) signals one range of rows.
#ifndef DESKTOP_DASHBOARD_CARD_LIST_MODEL_H_
#define DESKTOP_DASHBOARD_CARD_LIST_MODEL_H_

#include <QAbstractListModel>
#include <QDateTime>
#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "refresh/recipient_failures.h"
#include "refresh/refresh.h"
#include "session/refresh_session.h"

namespace desktop_dashboard {

class CardListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    // The recipient id (also Qt::DisplayRole), a QString.
    RecipientIdRole = Qt::UserRole + 1,
    // The card's dashboard::RefreshState, as an int.
    StateRole,
    // The message of the card's failed refresh, a QString; empty unless the card is in Error.
    MessageRole,
    // Whether the card shows a refresh control, a bool.
    HasControlRole,
    // Whether the card's control is an icon rather than a button, a bool.
    IconControlRole,
    // Whether the card's control is disabled, a bool.
    ControlDisabledRole,
    // When the card last refreshed successfully, a QDateTime; invalid before the first success.
    LastRefreshedRole,
    // Whether the card's own request is in flight, so that it can be cancelled, a bool.
    CancellableRole,
    // What the card writes under its state, a QString: its message, or, when a failed refresh-all
    // decided its Error (see refresh_all_failure()), a few words saying that it was not
    // refreshed, since the window shows that message once, above the cards.
    BriefMessageRole,
    // Whether the card's Error is the failed refresh-all's, a bool.
    RefreshAllFailedRole,
  };

  // One Idle card per setup (see session::RefreshSession); each request's deadline is `timeout`
  // after it is made.
  CardListModel(std::span<const session::CardSetup> cards, std::chrono::milliseconds timeout,
                QObject* parent = nullptr);

  const session::RefreshSession& session() const { return session_; }
  std::chrono::milliseconds timeout() const { return timeout_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // The row of `recipient_id`'s card, or an invalid index.
  QModelIndex index_of(std::string_view recipient_id) const;

  // The user asked, at `now`, to refresh the card at `row` or every card: the ticket and command to
  // send, or why nothing is to be sent. A row out of range is refused as no such card.
  session::RequestResult request_card_refresh(int row, session::TimePoint now);
  session::RequestResult request_refresh_all(session::TimePoint now);

  // The user asked, at `now`, to refresh every card in Error that can be refreshed on its own: one
  // accepted request per such card, in row order. O(n) in the cards, none of them when no card
  // failed.
  std::vector<session::Request> request_failed_refreshes(session::TimePoint now);

  // Applies the answer to `ticket`'s request, arrived at `now`. Returns false when nothing waited
  // for it (its request ended already, by a deadline or a cancel), and then changes nothing.
  bool answer(session::Ticket ticket, refresh::RefreshOutcome outcome, session::TimePoint now);
  // The same for an answer that may name the recipients a failed refresh-all failed for: only
  // their cards then fail, each with its own message (session::RefreshSession::answer_refresh_all).
  bool answer(session::Ticket ticket, refresh::RefreshAllOutcome outcome, session::TimePoint now);

  // Cancels the card's own request at `row`, or the refresh-all in flight. Returns false, changing
  // nothing, when there is none.
  bool cancel_card_refresh(int row);
  bool cancel_refresh_all();
  // Whether cancel_card_refresh(row) would cancel something.
  bool is_cancellable(int row) const;

  // Ends every request whose deadline is at or before `now` as a failure; returns how many ended.
  std::size_t expire(session::TimePoint now);

  // The message of the last refresh-all that ended in a failure, while no later one has succeeded;
  // empty otherwise. A card is the failure's (RefreshAllFailedRole) while the session says it
  // shows that Error (session::RefreshSession::shows_refresh_all_failure).
  const QString& refresh_all_failure() const { return refresh_all_failure_; }

  // Whether the card at `row` is refreshing again after an Error: it was in Error when the busy
  // spell it is in began (a refresh-all that joins the spell changes nothing). False when it is
  // not refreshing, or `row` is out of range.
  bool is_retrying(int row) const;
  // Whether the Error of the card at `row` is the failed refresh-all's (RefreshAllFailedRole).
  bool is_refresh_all_failed(int row) const;

  // Adds a card for `setup` after every other card; false, changing nothing, when there is a card
  // of that id. No request in flight covers it, and no other card changes.
  bool add_card(const session::CardSetup& setup);
  // Removes the card at `row`: its own request ends without an outcome (its answer is then
  // dropped), and the other cards keep what they show. The removal can be undone until the next
  // removal (undo_removal). False, changing nothing, when `row` is out of range.
  bool remove_card(int row);
  // Puts the card last removed back at its row, Idle, with its control and its last success; false
  // when there is none, or a card of its id was added since.
  bool undo_removal();
  // The id of the card undo_removal() would put back; absent when there is none.
  std::optional<QString> removed_card() const;

  // A point of the session's clock as the wall-clock time it stands for, read now.
  static QDateTime wall_time(session::TimePoint when);

 signals:
  // Whether a refresh-all is in flight changed, how many cards refresh or failed, or the next
  // deadline moved.
  void summary_changed();
  // Requests ended, by an answer, a cancel or a deadline: what the session reported, which is
  // valid only until the session's next change, so for a direct connection only. Emitted before
  // summary_changed.
  void requests_ended(const session::Changes& changes);
  // A removed card's own request ended with it, unreported by the session.
  void request_dropped(session::Ticket ticket);

 private:
  // Tells the views which rows `changes` names, and that the summary may have changed.
  void changed(const session::Changes& changes);
  // Tells the views that the card at `row`, or every card, changed.
  void rows_changed(std::optional<int> row);
  void emit_row_changed(int row);
  static const QList<int>& changed_roles();

  session::RefreshSession session_;
  std::chrono::milliseconds timeout_;
  // The session's refresh_all_failure() as Qt text, made once per refresh-all that ends.
  QString refresh_all_failure_;
  // The card last removed and the row it had, for undo_removal().
  struct Removed {
    session::CardSetup setup;
    int row = 0;
  };
  std::optional<Removed> removed_;
};

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_CARD_LIST_MODEL_H_
