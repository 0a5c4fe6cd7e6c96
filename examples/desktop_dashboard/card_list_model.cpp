/*
 * Passes requests, answers, cancels and deadlines to the owned session and tells views which rows
 * changed, while keeping its own record of who asked for what. An accepted request goes through
 * started(), which files its ticket under the session's slot and under the row or refresh-all it
 * covers. When an answer is taken or a deadline passes, note_outcome() must run before ended(),
 * because ended() clears the slot entry that note_outcome() reads. A cancel brings no outcome and
 * goes straight to ended(). data() computes its roles on demand from the session's card and this
 * record.
 */
#include "card_list_model.h"

#include <QString>
#include <string>
#include <utility>
#include <variant>

#include "dashboard/card_view_state.h"

namespace desktop_dashboard {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString to_qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Borrows the model's tr() so that these strings share its translation context; a free function
// has none of its own.
QString state_name(dashboard::RefreshState state) {
  switch (state) {
    case dashboard::RefreshState::Idle:
      return CardListModel::tr("Idle");
    case dashboard::RefreshState::Refreshing:
      return CardListModel::tr("Refreshing");
    case dashboard::RefreshState::Error:
      return CardListModel::tr("Error");
  }
  // Reached only by a value outside the cases above. Without a default label, a compiler that
  // checks enum switches can point out a state added later.
  return {};
}

}  // namespace

// session_ is declared before the vectors and so is built first, which lets them take their size
// from its card count. Moving it below them in the class would break that. Sequences start at 0,
// meaning no outcome yet.
CardListModel::CardListModel(std::span<const session::CardSetup> cards,
                             std::chrono::milliseconds timeout, QObject* parent)
    : QAbstractListModel(parent),
      session_(cards),
      timeout_(timeout),
      own_requests_(session_.card_count()),
      own_outcomes_(session_.card_count()),
      failed_before_spell_(session_.card_count()) {}

QDateTime CardListModel::wall_time(session::TimePoint when) {
  // The session's clock need not share an epoch with the wall clock, so only the age carries over:
  // a point 1500 ms old becomes the current wall time minus 1500 ms. Both clocks are read on each
  // call, so two calls for one point can differ slightly.
  const auto age =
      std::chrono::duration_cast<std::chrono::milliseconds>(session::Clock::now() - when);
  return QDateTime::currentDateTime().addMSecs(-age.count());
}

int CardListModel::rowCount(const QModelIndex& parent) const {
  // A list has no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(session_.card_count());
}

QVariant CardListModel::data(const QModelIndex& index, int role) const {
  // The per-row vectors are subscripted unchecked further down, so a stale index past the last row
  // has to stop here.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto position = static_cast<std::size_t>(index.row());
  const dashboard::CardViewState& card = session_.card(position);
  const QString id = to_qstring(session_.recipient_id(position));
  // Text counts only in Error: a message held by a card in another state is treated as absent by
  // the roles below.
  const QString message = card.refresh_state == dashboard::RefreshState::Error && card.error_message
                              ? to_qstring(*card.error_message)
                              : QString();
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
      return own_requests_[position].has_value();
    case BriefMessageRole:
      return is_refresh_all_failed(index.row()) ? tr("Not refreshed: the refresh-all failed")
                                                : message;
    case RefreshAllFailedRole:
      return is_refresh_all_failed(index.row());
    // The pre style keeps the message's line breaks and runs of spaces, which rich text would
    // otherwise fold together.
    case Qt::ToolTipRole:
      // Escaped: a tool tip renders text that looks like markup as rich text.
      return message.isEmpty()
                 ? QString()
                 : QStringLiteral("<p style='white-space:pre'>%1</p>").arg(message.toHtmlEscaped());
    case Qt::AccessibleTextRole:
      // Passing the values to one arg() call fills the places in a single pass, so a "%2" inside
      // an id or message stays as it is. Chained calls would substitute into it.
      if (message.isEmpty()) return tr("%1: %2").arg(id, state_name(card.refresh_state));
      return tr("%1: %2, %3")
          .arg(id, state_name(card.refresh_state),
               is_refresh_all_failed(index.row()) ? tr("Not refreshed: the refresh-all failed")
                                                  : message);
    case Qt::AccessibleDescriptionRole:
      // The order matters: a card with its own request in flight must be caught before the
      // disabled check, or Escape would go unmentioned. A card refreshing only through a
      // refresh-all has no own request and gets the plain wording.
      if (!card.should_show_refresh_control())
        return tr("%1 cannot be refreshed on its own").arg(id);
      if (own_requests_[position]) return tr("%1 is refreshing; press Escape to cancel").arg(id);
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
  // Checked before the cast, which would turn -1 into a huge position.
  if (row < 0 || row >= rowCount()) return session::Refusal::NoSuchCard;
  const auto position = static_cast<std::size_t>(row);
  // An accepted request always starts a spell: a refreshing card's control is disabled.
  const bool failed = session_.card(position).refresh_state == dashboard::RefreshState::Error;
  session::RequestResult result = session_.request(session_.recipient_id(position), now, timeout_);
  // The state was read before the request, since acceptance moves the card to Refreshing. A
  // refusal leaves the earlier note alone.
  if (std::holds_alternative<session::Request>(result)) failed_before_spell_[position] = failed;
  started(result, row);
  return result;
}

session::RequestResult CardListModel::request_refresh_all(session::TimePoint now) {
  // Noted before request_all() changes the states. With r-1 in Error and r-2 already refreshing
  // after Idle, r-1 gets true and r-2 keeps its false. When the session does not allow a
  // refresh-all, the notes stay untouched.
  if (session_.is_refresh_all_allowed()) {
    // A refreshing card stays in its spell; every other card starts one now.
    for (std::size_t position = 0; position < failed_before_spell_.size(); ++position) {
      const dashboard::RefreshState state = session_.card(position).refresh_state;
      if (state != dashboard::RefreshState::Refreshing) {
        failed_before_spell_[position] = state == dashboard::RefreshState::Error;
      }
    }
  }
  session::RequestResult result = session_.request_all(now, timeout_);
  started(result, kEveryRow);
  return result;
}

void CardListModel::started(const session::RequestResult& result, int row) {
  const auto* request = std::get_if<session::Request>(&result);
  // A refusal leaves no ticket to keep and signals nothing.
  if (request == nullptr) return;
  const session::Ticket ticket = request->ticket;
  if (row == kEveryRow) {
    refresh_all_ = ticket;
  } else {
    own_requests_[static_cast<std::size_t>(row)] = ticket;
  }
  // Slots may arrive beyond the current end: slot 3 with two entries grows the vector to four,
  // leaving entry 2 empty. It never shrinks.
  if (in_flight_.size() <= ticket.slot) in_flight_.resize(std::size_t{ticket.slot} + 1);
  in_flight_[ticket.slot] = InFlight{ticket, row};
  rows_changed(row);
}

std::vector<session::Request> CardListModel::request_failed_refreshes(session::TimePoint now) {
  std::vector<session::Request> requests;
  if (session_.failed_count() == 0) return requests;
  for (int row = 0; row < rowCount(); ++row) {
    if (session_.card(static_cast<std::size_t>(row)).refresh_state !=
        dashboard::RefreshState::Error) {
      continue;
    }
    // A card in Error may still be refused, and is then left out of the result. Accepted requests
    // each signal their own row.
    session::RequestResult result = request_card_refresh(row, now);
    if (auto* request = std::get_if<session::Request>(&result))
      requests.push_back(std::move(*request));
  }
  return requests;
}

bool CardListModel::answer(session::Ticket ticket, refresh::RefreshOutcome outcome,
                           session::TimePoint now) {
  // Read now, because the outcome is moved into the session below.
  const bool succeeded = outcome.succeeded;
  // Kept for the refresh-all's failure; the session takes the outcome's own copy.
  const std::string message = !succeeded && outcome.error ? *outcome.error : std::string();
  if (!session_.answer(ticket, std::move(outcome), now)) return false;
  note_outcome(ticket, succeeded, &message);
  ended(ticket);
  return true;
}

void CardListModel::note_outcome(session::Ticket ticket, bool succeeded,
                                 const std::string* message) {
  // Slots are reused, so the whole ticket is compared: an older ticket must not be credited to the
  // request now in its slot.
  if (ticket.slot >= in_flight_.size() || !in_flight_[ticket.slot] ||
      in_flight_[ticket.slot]->ticket != ticket) {
    return;
  }
  const int row = in_flight_[ticket.slot]->row;
  if (row != kEveryRow) {
    own_outcomes_[static_cast<std::size_t>(row)] = ticket.sequence;
  } else if (succeeded) {
    refresh_all_failure_sequence_ = 0;
    refresh_all_failure_.clear();
  } else {
    refresh_all_failure_sequence_ = ticket.sequence;
    // A null message means the deadline passed; expire() then looks for the text on the cards.
    refresh_all_failure_ = message != nullptr ? to_qstring(*message) : QString();
  }
}

// The higher sequence decides. If refresh-all 5 failed, a card whose last own outcome is 3 or 0
// shows that failure, while one with outcome 7 shows its own result.
bool CardListModel::is_refresh_all_failure(std::size_t position) const {
  return refresh_all_failure_sequence_ != 0 &&
         own_outcomes_[position] < refresh_all_failure_sequence_;
}

bool CardListModel::is_retrying(int row) const {
  if (row < 0 || row >= rowCount()) return false;
  const auto position = static_cast<std::size_t>(row);
  // The note is not cleared when a spell ends, so it means something only while the card is
  // Refreshing.
  return session_.card(position).refresh_state == dashboard::RefreshState::Refreshing &&
         failed_before_spell_[position];
}

bool CardListModel::is_refresh_all_failed(int row) const {
  if (row < 0 || row >= rowCount()) return false;
  const auto position = static_cast<std::size_t>(row);
  const dashboard::CardViewState& card = session_.card(position);
  // An Error without text does not count. While the card refreshes again this is false, even
  // though refresh_all_failure() may still hold its message.
  return card.refresh_state == dashboard::RefreshState::Error && card.error_message &&
         !card.error_message->empty() && is_refresh_all_failure(position);
}

bool CardListModel::cancel_card_refresh(int row) {
  if (row < 0 || row >= rowCount()) return false;
  // own_outcomes_ is left as it was, so after cancelling a retry the card can count as the
  // refresh-all's failure again.
  const std::optional<session::Ticket> ticket = own_requests_[static_cast<std::size_t>(row)];
  if (!ticket || !session_.cancel(*ticket)) return false;
  ended(*ticket);
  return true;
}

bool CardListModel::cancel_refresh_all() {
  // An earlier refresh-all's failure message survives this cancel, since only a success clears it.
  const std::optional<session::Ticket> ticket = refresh_all_;
  if (!ticket || !session_.cancel(*ticket)) return false;
  ended(*ticket);
  return true;
}

bool CardListModel::is_cancellable(int row) const {
  return row >= 0 && row < rowCount() && own_requests_[static_cast<std::size_t>(row)].has_value();
}

std::size_t CardListModel::expire(session::TimePoint now) {
  const std::vector<session::Ticket> expired = session_.expire(now);
  for (const session::Ticket ticket : expired) {
    note_outcome(ticket, false, nullptr);
    // True only for a refresh-all that note_outcome() has just recorded as failed. The first card
    // it decides supplies the text; if there is none, the message stays empty.
    if (refresh_all_failure_sequence_ == ticket.sequence) {
      // The session words the timeout; every card the refresh-all decided shows it.
      for (std::size_t position = 0; position < own_outcomes_.size(); ++position) {
        const dashboard::CardViewState& card = session_.card(position);
        if (card.refresh_state == dashboard::RefreshState::Error && card.error_message &&
            is_refresh_all_failure(position)) {
          refresh_all_failure_ = to_qstring(*card.error_message);
          break;
        }
      }
    }
    ended(ticket);
  }
  return expired.size();
}

void CardListModel::ended(session::Ticket ticket) {
  if (ticket.slot >= in_flight_.size() || !in_flight_[ticket.slot] ||
      in_flight_[ticket.slot]->ticket != ticket) {
    return;
  }
  // Copied out first, because the reset below destroys the entry.
  const int row = in_flight_[ticket.slot]->row;
  in_flight_[ticket.slot].reset();
  if (row == kEveryRow) {
    refresh_all_.reset();
  } else {
    own_requests_[static_cast<std::size_t>(row)].reset();
  }
  // Signalled last, so that a view reading CancellableRole from within the signal already sees the
  // request gone.
  rows_changed(row);
}

void CardListModel::rows_changed(int row) {
  // An empty model has no valid index to signal, but the summary is still announced.
  // RecipientIdRole, HasControlRole and IconControlRole are not in the list; if a request or
  // answer ever came to change one of them, it would have to be added.
  if (rowCount() > 0) {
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
    if (row == kEveryRow) {
      emit dataChanged(index(0), index(rowCount() - 1), roles);
    } else {
      emit dataChanged(index(row), index(row), roles);
    }
  }
  emit summary_changed();
}

}  // namespace desktop_dashboard
