/*
 * Connects Qt's views to the session: calls that change something go to the session first, and the
 * signals that follow tell the views what to read again. Reads take the other direction, with
 * data() working out each role from the session when asked. Requests that start signal through
 * rows_changed(), while answers, cancels and expiries pass the session's reported changes to
 * changed(). Adding, removing and restoring a card instead wrap the session's change in Qt's begin
 * and end calls, because the rows themselves move. Beside the session the model holds its timeout,
 * the text of the last refresh-all failure and the one removal that can be undone.
 */
#include "card_list_model.h"

#include <QString>
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "dashboard/card_view_state.h"

namespace desktop_dashboard {

namespace {

// The length is passed explicitly because a string_view need not end in a null character.
QString to_qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString state_name(dashboard::RefreshState state) {
  switch (state) {
    case dashboard::RefreshState::Idle:
      return CardListModel::tr("Idle");
    case dashboard::RefreshState::Refreshing:
      return CardListModel::tr("Refreshing");
    case dashboard::RefreshState::Error:
      return CardListModel::tr("Error");
  }
  // Reached only by a value that matches no enumerator. With no default case, a compiler can warn
  // when a new state is left out of the switch.
  return {};
}

}  // namespace

CardListModel::CardListModel(std::span<const session::CardSetup> cards,
                             std::chrono::milliseconds timeout, QObject* parent)
    : QAbstractListModel(parent), session_(cards), timeout_(timeout) {}

QDateTime CardListModel::wall_time(session::TimePoint when) {
  // The session's clock and the wall clock share no origin, so the point is carried over by its
  // age: one taken 5 s ago has an age of 5000 ms and becomes the current wall time minus 5000 ms.
  // Two reads of the same point can therefore differ slightly.
  const auto age =
      std::chrono::duration_cast<std::chrono::milliseconds>(session::Clock::now() - when);
  return QDateTime::currentDateTime().addMSecs(-age.count());
}

int CardListModel::rowCount(const QModelIndex& parent) const {
  // Rows of a list have no children, so a valid parent has zero rows; only the invisible root
  // holds the cards.
  return parent.isValid() ? 0 : static_cast<int>(session_.card_count());
}

QVariant CardListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto position = static_cast<std::size_t>(index.row());
  const dashboard::CardViewState& card = session_.card(position);
  const QString id = to_qstring(session_.recipient_id(position));
  const QString message = to_qstring(session_.message(position));
  switch (role) {
    case Qt::DisplayRole:
    case RecipientIdRole:
      return id;
    case StateRole:
      return static_cast<int>(card.refresh_state);
    case MessageRole:
      return message;
    case HasControlRole:
      return card.should_show_refresh_control();
    case IconControlRole:
      return card.refresh_control == dashboard::RefreshControl::Icon;
    case ControlDisabledRole:
      return card.is_refresh_disabled();
    case LastRefreshedRole: {
      const auto when = session_.last_success(position);
      return when ? wall_time(*when) : QDateTime();
    }
    case CancellableRole:
      return session_.own_request(position).has_value();
    case BriefMessageRole:
      return is_refresh_all_failed(index.row()) ? tr("Not refreshed: the refresh-all failed")
                                                : message;
    case RefreshAllFailedRole:
      return is_refresh_all_failed(index.row());
    // The paragraph tag makes Qt treat the tip as rich text, so the escaped characters show as
    // written, and the pre style keeps the message's line breaks and spaces. An empty string means
    // no tip.
    case Qt::ToolTipRole:
      // Escaped: a tool tip renders text that looks like markup as rich text.
      return message.isEmpty()
                 ? QString()
                 : QStringLiteral("<p style='white-space:pre'>%1</p>").arg(message.toHtmlEscaped());
    case Qt::AccessibleTextRole:
      // Passing the values to one arg() call fills the places in a single pass, so an id that
      // itself contains "%2" is left as it is.
      if (message.isEmpty()) return tr("%1: %2").arg(id, state_name(card.refresh_state));
      return tr("%1: %2, %3")
          .arg(id, state_name(card.refresh_state),
               is_refresh_all_failed(index.row()) ? tr("Not refreshed: the refresh-all failed")
                                                  : message);
    case Qt::AccessibleDescriptionRole:
      if (!card.should_show_refresh_control())
        return tr("%1 cannot be refreshed on its own").arg(id);
      // Tested before the disabled control, so that a card with a request of its own offers the
      // cancel key; a card that is disabled without one only says that it is refreshing.
      if (session_.own_request(position)) {
        return tr("%1 is refreshing; press Escape to cancel").arg(id);
      }
      return card.is_refresh_disabled() ? tr("%1 is refreshing").arg(id)
                                        : tr("Press Space to refresh %1").arg(id);
    default:
      return {};
  }
}

QModelIndex CardListModel::index_of(std::string_view recipient_id) const {
  const std::optional<std::size_t> position = session_.position(recipient_id);
  return position ? index(static_cast<int>(*position)) : QModelIndex();
}

session::RequestResult CardListModel::request_card_refresh(int row, session::TimePoint now) {
  // The row is checked while still signed: cast to std::size_t first, -1 would become a huge
  // position.
  if (row < 0 || row >= rowCount()) return session::Refusal::NoSuchCard;
  const auto position = static_cast<std::size_t>(row);
  session::RequestResult result = session_.request(session_.recipient_id(position), now, timeout_);
  // A refused request signals nothing to the views.
  if (std::holds_alternative<session::Request>(result)) rows_changed(row);
  return result;
}

session::RequestResult CardListModel::request_refresh_all(session::TimePoint now) {
  session::RequestResult result = session_.request_all(now, timeout_);
  if (std::holds_alternative<session::Request>(result)) rows_changed(std::nullopt);
  return result;
}

// Each card goes through request_card_refresh(), so each accepted request signals its own row and
// summary. Cards whose request is refused are left out of the result: with three cards in Error
// and one refused, two requests come back.
std::vector<session::Request> CardListModel::request_failed_refreshes(session::TimePoint now) {
  std::vector<session::Request> requests;
  if (session_.failed_count() == 0) return requests;
  for (int row = 0; row < rowCount(); ++row) {
    if (session_.card(static_cast<std::size_t>(row)).refresh_state !=
        dashboard::RefreshState::Error) {
      continue;
    }
    session::RequestResult result = request_card_refresh(row, now);
    if (auto* request = std::get_if<session::Request>(&result))
      requests.push_back(std::move(*request));
  }
  return requests;
}

bool CardListModel::answer(session::Ticket ticket, refresh::RefreshOutcome outcome,
                           session::TimePoint now) {
  const session::Changes changes = session_.answer(ticket, std::move(outcome), now);
  if (!changes) return false;
  changed(changes);
  return true;
}

bool CardListModel::answer(session::Ticket ticket, refresh::RefreshAllOutcome outcome,
                           session::TimePoint now) {
  const session::Changes changes = session_.answer_refresh_all(ticket, std::move(outcome), now);
  if (!changes) return false;
  changed(changes);
  return true;
}

bool CardListModel::is_retrying(int row) const {
  if (row < 0 || row >= rowCount()) return false;
  return session_.state_before_spell(static_cast<std::size_t>(row)) ==
         dashboard::RefreshState::Error;
}

bool CardListModel::is_refresh_all_failed(int row) const {
  if (row < 0 || row >= rowCount()) return false;
  const auto position = static_cast<std::size_t>(row);
  // A failure without text does not count, since BriefMessageRole would otherwise point to a
  // message that has nothing to show.
  return session_.shows_refresh_all_failure(position) && !session_.message(position).empty();
}

bool CardListModel::cancel_card_refresh(int row) {
  if (row < 0 || row >= rowCount()) return false;
  // The explicit string_view picks the cancel that goes by id; cancel_refresh_all() uses the one
  // that takes a ticket.
  const session::Changes changes =
      session_.cancel(std::string_view(session_.recipient_id(static_cast<std::size_t>(row))));
  if (!changes) return false;
  changed(changes);
  return true;
}

bool CardListModel::cancel_refresh_all() {
  const std::optional<session::Ticket> ticket = session_.refresh_all_request();
  if (!ticket) return false;
  const session::Changes changes = session_.cancel(*ticket);
  changed(changes);
  return static_cast<bool>(changes);
}

bool CardListModel::is_cancellable(int row) const {
  return row >= 0 && row < rowCount() &&
         session_.own_request(static_cast<std::size_t>(row)).has_value();
}

// With a 30 s timeout, requests made at 0 s and 1 s have deadlines at 30 s and 31 s, so a call at
// 30 s ends the first and returns 1. When nothing is due, no signal is emitted.
std::size_t CardListModel::expire(session::TimePoint now) {
  const session::Changes changes = session_.expire(now);
  if (changes) changed(changes);
  return changes.ended.size();
}

bool CardListModel::add_card(const session::CardSetup& setup) {
  // A duplicate id must be refused before beginInsertRows(), because an announced insertion has to
  // take place.
  if (session_.position(setup.recipient_id)) return false;
  const int row = rowCount();
  beginInsertRows(QModelIndex(), row, row);
  static_cast<void>(session_.add_card(setup));
  endInsertRows();
  emit summary_changed();
  return true;
}

bool CardListModel::remove_card(int row) {
  if (row < 0 || row >= rowCount()) return false;
  const auto position = static_cast<std::size_t>(row);
  // Read before the session drops the card, while the position still refers to it; undo_removal()
  // rebuilds the card from these values.
  Removed removed{{session_.recipient_id(position), session_.card(position).refresh_control,
                   session_.last_success(position)},
                  row};
  // Looked up now because the session does not report this request as ended, and the ticket is
  // needed for request_dropped.
  const std::optional<session::Ticket> own = session_.own_request(position);
  beginRemoveRows(QModelIndex(), row, row);
  static_cast<void>(session_.remove_card(removed.setup.recipient_id));
  endRemoveRows();
  // Replaces any earlier removal, so only one can be undone. It is set before the two signals
  // below, so their slots see this card in removed_card().
  removed_ = std::move(removed);
  if (own) emit request_dropped(*own);
  emit summary_changed();
  return true;
}

bool CardListModel::undo_removal() {
  if (!removed_ || session_.position(removed_->setup.recipient_id)) return false;
  // Keeps the row within 0 to rowCount(), the range beginInsertRows() accepts. Removing row 1 of
  // three cards leaves two, and min(1, 2) puts the card back in the middle.
  const int row = std::min(removed_->row, rowCount());
  beginInsertRows(QModelIndex(), row, row);
  static_cast<void>(session_.add_card(removed_->setup, static_cast<std::size_t>(row)));
  endInsertRows();
  // Cleared only after the session has taken the setup from it, and before the signal, so that
  // slots find nothing left to undo.
  removed_.reset();
  emit summary_changed();
  return true;
}

std::optional<QString> CardListModel::removed_card() const {
  if (!removed_) return std::nullopt;
  return to_qstring(removed_->setup.recipient_id);
}

void CardListModel::changed(const session::Changes& changes) {
  // The changes are valid only until the session's next change, and the code below still reads
  // them, so a slot must not change the session from here.
  if (changes) emit requests_ended(changes);
  if (changes.every_card) {
    // Updated before the rows are signalled, so a slot that reads refresh_all_failure() gets the
    // new text.
    refresh_all_failure_ = to_qstring(session_.refresh_all_failure());
    rows_changed(std::nullopt);
    return;
  }
  // A card whose own request ended changed, whether or not its view did: it is no longer
  // cancellable.
  for (const session::EndedRequest& ended : changes.ended) {
    if (ended.card) emit_row_changed(static_cast<int>(*ended.card));
  }
  emit summary_changed();
}

void CardListModel::rows_changed(std::optional<int> row) {
  if (row) {
    emit_row_changed(*row);
  } else if (rowCount() > 0) {
    // Guarded by the row count because an empty model has no first or last index to name; the
    // summary is still signalled.
    emit dataChanged(index(0), index(rowCount() - 1), changed_roles());
  }
  emit summary_changed();
}

// Leaves summary_changed to the callers, so changed() can signal several rows and then the summary
// once.
void CardListModel::emit_row_changed(int row) {
  emit dataChanged(index(row), index(row), changed_roles());
}

// The id and the two roles describing the kind of control are left out because a refresh does not
// alter them. A new role in data() that depends on a refresh must be listed here, or views that
// heed the list may keep showing its old value.
const QList<int>& CardListModel::changed_roles() {
  // Named roles: a change that may include the size hint makes a view lay every item out again,
  // and a card's size never changes.
  static const QList<int> roles = {StateRole,
                                   MessageRole,
                                   ControlDisabledRole,
                                   LastRefreshedRole,
                                   CancellableRole,
                                   BriefMessageRole,
                                   RefreshAllFailedRole,
                                   Qt::ToolTipRole,
                                   Qt::AccessibleTextRole,
                                   Qt::AccessibleDescriptionRole};
  return roles;
}

}  // namespace desktop_dashboard
