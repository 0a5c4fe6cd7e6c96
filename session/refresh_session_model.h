// A reference model of RefreshSession for the tests and the fuzz target: the session's rules
// written out as plainly as they read, with standard containers and no text table, so that it
// shares no code and no shortcut with the session. Where the session keeps a card's fallback as
// it goes, the model keeps every request and, when a card's busy spell ends, looks through them
// all for the newest one that covered the card and ended with an outcome.
//
// agree() compares everything a caller of the session can read.
#ifndef SESSION_REFRESH_SESSION_MODEL_H_
#define SESSION_REFRESH_SESSION_MODEL_H_

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dashboard/card_view_state.h"
#include "refresh/recipient_failures.h"
#include "refresh/refresh.h"
#include "session/refresh_session.h"

namespace session_model {

using dashboard::RefreshControl;
using dashboard::RefreshState;
using session::Refusal;
using session::TimePoint;

class Model {
 public:
  explicit Model(const std::vector<session::CardSetup>& cards) {
    for (const session::CardSetup& setup : cards) {
      if (cards_.count(setup.recipient_id) == 0) order_.push_back(setup.recipient_id);
      cards_[setup.recipient_id].control = setup.control;
      cards_[setup.recipient_id].last_success = setup.last_success;
    }
  }

  // Why a request of `recipient_id`'s card would be refused now; absent when it would not be.
  std::optional<Refusal> refusal(const std::string& recipient_id) const {
    // The order of the checks decides the reason. A refresh-all also covers cards without a
    // control, so such a card can be refreshing and still has to report NoRefreshControl.
    const auto found = cards_.find(recipient_id);
    if (found == cards_.end()) return Refusal::NoSuchCard;
    if (found->second.control == RefreshControl::None) return Refusal::NoRefreshControl;
    if (found->second.state == RefreshState::Refreshing) return Refusal::RefreshDisabled;
    return std::nullopt;
  }

  // Only another refresh-all stands in the way. Requests of single cards may be in flight, and
  // their cards are then covered twice.
  std::optional<Refusal> refusal_of_all() const {
    for (const auto& [sequence, request] : requests_) {
      if (request.all && request.in_flight) return Refusal::RefreshAllInFlight;
    }
    return std::nullopt;
  }

  // The session's own signatures, so that one applier drives the session and the model alike
  // (session/refresh_session_events.h). The model's tickets carry kTag as their session and its
  // sequence; it refuses a ticket of any other tag. Its reports view its own storage until its next
  // call; agree(Changes) compares the session's with what the model's last call did.
  static constexpr std::uint32_t kTag = 1;

  session::RequestResult request(std::string_view recipient_id, TimePoint now,
                                 std::chrono::milliseconds timeout) {
    return as_request(issue_request(std::string(recipient_id), now, timeout),
                      refresh::Recipient{std::string(recipient_id)});
  }
  session::RequestResult request_all(TimePoint now, std::chrono::milliseconds timeout) {
    return as_request(issue_request_all(now, timeout), refresh::All{});
  }
  session::Changes answer(session::Ticket ticket, refresh::RefreshOutcome outcome, TimePoint now) {
    if (ticket.session != kTag) return refused();
    return report(
        answer_sequence(ticket.sequence, outcome.succeeded, outcome.error.value_or(""), now));
  }
  session::Changes answer_refresh_all(session::Ticket ticket, refresh::RefreshAllOutcome outcome,
                                      TimePoint now) {
    const auto found = requests_.find(ticket.sequence);
    if (outcome.outcome.succeeded || outcome.failed.empty() || found == requests_.end() ||
        !found->second.all) {
      return answer(ticket, std::move(outcome.outcome), now);
    }
    std::vector<std::pair<std::string, std::string>> named;
    for (const refresh::RecipientFailure& failure : outcome.failed) {
      named.emplace_back(failure.recipient_id, failure.message);
    }
    if (ticket.session != kTag) return refused();
    return report(answer_naming(ticket.sequence, outcome.outcome.error.value_or(""), named, now));
  }
  session::Changes cancel(session::Ticket ticket) {
    if (ticket.session != kTag) return refused();
    return report(cancel_sequence(ticket.sequence));
  }
  session::Changes cancel(std::string_view recipient_id) {
    const std::uint64_t own = own_request(std::string(recipient_id));
    if (own == 0) return refused();
    return report(cancel_sequence(own));
  }
  session::Changes expire(TimePoint now) {
    const bool applied = !expire_sequences(now).empty();
    return report(applied);
  }
  std::optional<std::size_t> add_card(const session::CardSetup& setup,
                                      std::optional<std::size_t> position = std::nullopt) {
    if (!add(setup)) return std::nullopt;
    if (!position || *position >= order_.size() - 1) return order_.size() - 1;
    order_.pop_back();
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(*position), setup.recipient_id);
    return position;
  }
  std::optional<std::size_t> remove_card(std::string_view recipient_id) {
    const auto found = std::find(order_.begin(), order_.end(), recipient_id);
    const auto position = static_cast<std::size_t>(found - order_.begin());
    if (!remove(std::string(recipient_id))) return std::nullopt;
    return position;
  }

  // The new request's sequence number, or why it was refused.
  std::variant<std::uint64_t, Refusal> issue_request(const std::string& recipient_id, TimePoint now,
                                                     std::chrono::milliseconds timeout) {
    if (const std::optional<Refusal> refused = refusal(recipient_id)) return *refused;
    return issue(false, {recipient_id}, now, timeout);
  }

  std::variant<std::uint64_t, Refusal> issue_request_all(TimePoint now,
                                                         std::chrono::milliseconds timeout) {
    if (const std::optional<Refusal> refused = refusal_of_all()) return *refused;
    return issue(true, std::set<std::string>(order_.begin(), order_.end()), now, timeout);
  }

  bool answer_sequence(std::uint64_t sequence, bool succeeded, const std::string& message,
                       TimePoint now) {
    begin_call();
    if (!in_flight(sequence)) return false;
    end(sequence, Outcome{succeeded, succeeded ? std::string() : message, now, false, {}, false});
    return true;
  }

  // A refresh-all's failure that names the recipients it failed for, each with its own message:
  // only their cards (the first naming of each that the model has) fail, the others it decides
  // succeed.
  bool answer_naming(std::uint64_t sequence, const std::string& message,
                     const std::vector<std::pair<std::string, std::string>>& failed,
                     TimePoint now) {
    begin_call();
    if (!in_flight(sequence)) return false;
    Outcome outcome{false, message, now, false, {}, !failed.empty()};
    for (const auto& [id, part] : failed) {
      if (cards_.count(id) != 0) outcome.named.emplace(id, part);  // emplace keeps the first
    }
    end(sequence, std::move(outcome));
    return true;
  }

  bool cancel_sequence(std::uint64_t sequence) {
    begin_call();
    if (!in_flight(sequence)) return false;
    end(sequence, std::nullopt);
    return true;
  }

  // A new Idle card at the end, which no request in flight covers; false when the id has one.
  bool add(const session::CardSetup& setup) {
    begin_call();
    if (cards_.count(setup.recipient_id) != 0) return false;
    order_.push_back(setup.recipient_id);
    cards_[setup.recipient_id].control = setup.control;
    cards_[setup.recipient_id].last_success = setup.last_success;
    return true;
  }

  // The card leaves every request: its own ends without an outcome, and nothing covers it any more.
  bool remove(const std::string& recipient_id) {
    begin_call();
    if (cards_.count(recipient_id) == 0) return false;
    for (auto& [sequence, request] : requests_) {
      if (request.covers.erase(recipient_id) != 0 && !request.all) request.in_flight = false;
    }
    cards_.erase(recipient_id);
    order_.erase(std::find(order_.begin(), order_.end(), recipient_id));
    return true;
  }

  bool has_card(const std::string& recipient_id) const { return cards_.count(recipient_id) != 0; }

  // The sequence of the own request in flight of `recipient_id`'s card; 0 when it has none.
  std::uint64_t own_request(const std::string& recipient_id) const {
    for (const auto& [sequence, request] : requests_) {
      if (!request.all && request.in_flight && request.covers.count(recipient_id) != 0) {
        return sequence;
      }
    }
    return 0;
  }

  std::uint64_t refresh_all_request() const {
    for (const auto& [sequence, request] : requests_) {
      if (request.all && request.in_flight) return sequence;
    }
    return 0;
  }

  // One request that the last call ended, as the session reports it.
  struct Ended {
    std::uint64_t sequence = 0;
    session::RequestEnd end = session::RequestEnd::Cancelled;
    std::optional<std::size_t> card;
    std::string message;
  };

  std::vector<std::uint64_t> expire_sequences(TimePoint now) {
    std::vector<std::pair<TimePoint, std::uint64_t>> due;
    for (const auto& [sequence, request] : requests_) {
      if (request.in_flight && request.deadline && *request.deadline <= now) {
        due.emplace_back(*request.deadline, sequence);
      }
    }
    std::sort(due.begin(), due.end());
    begin_call();
    std::vector<std::uint64_t> expired;
    for (const auto& [deadline, sequence] : due) {
      const std::string message =
          "no answer within " + std::to_string(requests_[sequence].timeout.count()) + " ms";
      end(sequence, Outcome{false, message, now, true, {}, false});
      expired.push_back(sequence);
    }
    return expired;
  }

  // The map iterates by ascending sequence, so the result is in order of issue; agree() relies on
  // that when it compares whole vectors.
  std::vector<std::uint64_t> in_flight() const {
    std::vector<std::uint64_t> sequences;
    for (const auto& [sequence, request] : requests_) {
      if (request.in_flight) sequences.push_back(sequence);
    }
    return sequences;
  }

  bool in_flight(std::uint64_t sequence) const {
    // A lookup through operator[] would insert a default Request for an unknown sequence, and its
    // in_flight starts as true, so the unknown request would count as in flight.
    const auto found = requests_.find(sequence);
    return found != requests_.end() && found->second.in_flight;
  }

  bool has_deadline(std::uint64_t sequence) const {
    return requests_.at(sequence).deadline.has_value();
  }

  // Every sequence number issued so far, in flight or ended.
  std::uint64_t issued() const { return next_sequence_ - 1; }

  // The transitions the cards made in the last call that changed something.
  const std::vector<session::CardTransition>& last_moves() const { return last_moves_; }

  // An empty text when `changes`, the session's report of the last answer, cancel or expire, says
  // what the model's last call did; else the first difference.
  std::string agree(const session::Changes& changes) const {
    std::ostringstream out;
    if (changes.ended.size() != ended_.size()) {
      out << "ended " << changes.ended.size() << " requests, model " << ended_.size();
      return out.str();
    }
    bool all_ended = false;
    for (std::size_t i = 0; i < ended_.size(); ++i) {
      const session::EndedRequest& got = changes.ended[i];
      const Ended& expected = ended_[i];
      all_ended = all_ended || !expected.card;
      if (got.ticket.sequence != expected.sequence || got.end != expected.end ||
          got.card != expected.card || got.message != expected.message) {
        out << "ended #" << got.ticket.sequence << " " << to_string(got.end) << " '" << got.message
            << "', model #" << expected.sequence << " " << to_string(expected.end) << " '"
            << expected.message << "'";
        return out.str();
      }
    }
    if (changes.every_card != all_ended) return "every_card differs";
    const std::set<std::size_t> listed(changes.cards.begin(), changes.cards.end());
    if (listed.size() != changes.cards.size()) return "a card is reported twice";
    for (std::size_t position = 0; position < order_.size(); ++position) {
      const bool changed = settled_.count(order_[position]) != 0;
      const bool reported = listed.count(position) != 0 ||
                            (changes.every_card && own_request(order_[position]) == 0 &&
                             ended_all_covers_.count(order_[position]) != 0);
      if (changed != reported) {
        out << order_[position] << (changed ? " changed, not reported" : " reported, unchanged");
        return out.str();
      }
    }
    return {};
  }

  // An empty text when `session` shows what the model does; else the first difference.
  std::string agree(const session::RefreshSession& session) const {
    std::ostringstream out;
    if (session.card_count() != order_.size()) {
      out << "card_count " << session.card_count() << ", model " << order_.size();
      return out.str();
    }
    std::size_t refreshing = 0;
    std::size_t failed = 0;
    for (std::size_t position = 0; position < order_.size(); ++position) {
      const std::string& id = order_[position];
      const Card& expected = cards_.at(id);
      refreshing += expected.state == RefreshState::Refreshing;
      failed += expected.state == RefreshState::Error;
      if (session.recipient_id(position) != id) {
        out << "recipient_id(" << position << ") " << session.recipient_id(position);
        return out.str();
      }
      if (session.position(id) != position) {
        out << "position(" << id << ") is not " << position;
        return out.str();
      }
      const dashboard::CardViewState& card = session.card(position);
      const dashboard::CardViewState* viewed = dashboard::find_card(session.view().cards, id);
      if (viewed != &card) {
        out << id << ": card() is not the view state's card";
        return out.str();
      }
      // A failed refresh-all's message is the session's, once; its cards carry a short text.
      const std::optional<std::string> carried =
          expected.shows_all_failure
              ? std::optional<std::string>(session::RefreshSession::kRefreshAllFailedText)
              : expected.message;
      if (card.refresh_control != expected.control || card.refresh_state != expected.state ||
          card.error_message != carried || card.extra_value != 0 || card.extra_flag ||
          card.extra_text || session.message(position) != expected.message.value_or("")) {
        out << id << ": " << card.refresh_state << " '" << card.error_message.value_or("(none)")
            << "', model " << expected.state << " '" << expected.message.value_or("(none)") << "'";
        return out.str();
      }
      if (session.last_success(position) != expected.last_success) {
        out << id << ": last_success differs";
        return out.str();
      }
      if (session.shows_refresh_all_failure(position) != expected.shows_all_failure) {
        out << id << ": shows_refresh_all_failure differs";
        return out.str();
      }
      if (session.cause(position) != expected.cause) {
        out << id << ": cause " << to_string(session.cause(position)) << ", model "
            << to_string(expected.cause);
        return out.str();
      }
      const std::optional<RefreshState> before = expected.state == RefreshState::Refreshing
                                                     ? std::optional(expected.state_before)
                                                     : std::nullopt;
      if (session.state_before_spell(position) != before) {
        out << id << ": state_before_spell differs";
        return out.str();
      }
      const std::optional<session::Ticket> own = session.own_request(position);
      if ((own ? own->sequence : 0) != own_request(id) ||
          (own && (!session.is_in_flight(*own) || session.card_of(*own) != position))) {
        out << id << ": own_request differs";
        return out.str();
      }
    }
    if (session.view().cards.size() != order_.size()) return "the view state has other cards";
    if (session.refreshing_count() != refreshing || session.failed_count() != failed) {
      out << "counts " << session.refreshing_count() << " refreshing, " << session.failed_count()
          << " failed; model " << refreshing << ", " << failed;
      return out.str();
    }
    bool all_in_flight = false;
    std::optional<TimePoint> next_deadline;
    for (const auto& [sequence, request] : requests_) {
      if (!request.in_flight) continue;
      all_in_flight = all_in_flight || request.all;
      if (request.deadline && (!next_deadline || *request.deadline < *next_deadline)) {
        next_deadline = request.deadline;
      }
    }
    if (session.is_refresh_all_allowed() == all_in_flight) return "is_refresh_all_allowed differs";
    const std::optional<session::Ticket> all = session.refresh_all_request();
    if ((all ? all->sequence : 0) != refresh_all_request() ||
        (all && (!session.is_in_flight(*all) || session.card_of(*all)))) {
      return "refresh_all_request differs";
    }
    if (session.refresh_all_failure() != all_failure_) return "refresh_all_failure differs";
    if (session.last_refresh_all_success() != last_all_success_) {
      return "last_refresh_all_success differs";
    }
    std::vector<std::uint64_t> tickets;
    for (const session::Ticket& ticket : session.tickets_in_flight()) {
      tickets.push_back(ticket.sequence);
    }
    if (tickets != in_flight() || session.in_flight_count() != tickets.size()) {
      return "the tickets in flight differ";
    }
    if (session.next_deadline() != next_deadline) return "next_deadline differs";
    return {};
  }

 private:
  static session::RequestResult as_request(const std::variant<std::uint64_t, Refusal>& issued,
                                           refresh::RefreshCommand command) {
    if (const auto* refused = std::get_if<Refusal>(&issued)) return *refused;
    return session::Request{session::Ticket{std::get<std::uint64_t>(issued), 0, kTag},
                            std::move(command)};
  }

  session::Changes refused() {
    begin_call();
    return report(false);
  }

  // The last call's report in the session's terms: its ended requests, viewing ended_.
  session::Changes report(bool applied) {
    report_ended_.clear();
    if (!applied) return {};
    bool every_card = false;
    for (const Ended& ended : ended_) {
      report_ended_.push_back(
          {session::Ticket{ended.sequence, 0, kTag}, ended.end, ended.card, ended.message});
      every_card = every_card || !ended.card;
    }
    return session::Changes{report_ended_, every_card, {}};
  }

  struct Outcome {
    bool succeeded = false;
    std::string message;
    TimePoint at;
    bool expired = false;
    // A refresh-all's failure that named the recipients it failed for: their messages, of the
    // cards the model has, when it named any recipient at all.
    std::map<std::string, std::string> named;
    bool naming = false;
  };

  // An empty outcome with in_flight false means the request was cancelled; while in_flight is true
  // the outcome is empty as well.
  struct Request {
    bool all = false;
    std::set<std::string> covers;
    std::optional<TimePoint> deadline;
    std::chrono::milliseconds timeout{};
    bool in_flight = true;
    std::optional<Outcome> outcome;
  };

  struct Card {
    RefreshControl control = RefreshControl::None;
    RefreshState state = RefreshState::Idle;
    std::optional<std::string> message;
    std::optional<TimePoint> last_success;
    session::ViewCause cause = session::ViewCause::None;
    bool shows_all_failure = false;  // its Error is a failed refresh-all's
    // Where the card's current busy spell began, and what the card showed just before it.
    std::uint64_t spell_start = 0;
    RefreshState state_before = RefreshState::Idle;
    std::optional<std::string> message_before;
    bool all_failure_before = false;
  };

  void begin_call() {
    last_moves_.clear();
    ended_.clear();
    settled_.clear();
    ended_all_covers_.clear();
  }

  std::uint64_t issue(bool all, std::set<std::string> covers, TimePoint now,
                      std::chrono::milliseconds timeout) {
    const std::uint64_t sequence = next_sequence_++;
    begin_call();
    Request request;
    request.all = all;
    request.timeout = std::max(timeout, std::chrono::milliseconds::zero());
    // A deadline past the end of the clock never comes.
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(TimePoint::max() - now);
    if (timeout != session::RefreshSession::kNoTimeout && request.timeout <= room) {
      request.deadline = now + request.timeout;
    }
    for (const std::string& id : covers) {
      Card& card = cards_.at(id);
      const RefreshState from = card.state;
      if (card.state != RefreshState::Refreshing) {
        card.spell_start = sequence;
        card.state_before = card.state;
        card.message_before = card.message;
        card.all_failure_before = card.shows_all_failure;
        card.state = RefreshState::Refreshing;
        card.message.reset();
        card.shows_all_failure = false;
        card.cause = all ? session::ViewCause::RefreshAll : session::ViewCause::Request;
      }
      last_moves_.push_back(
          {from, all ? session::CardMove::RefreshAll : session::CardMove::Request, card.state});
    }
    request.covers = std::move(covers);
    requests_[sequence] = std::move(request);
    return sequence;
  }

  void end(std::uint64_t sequence, std::optional<Outcome> outcome) {
    Request& ended = requests_.at(sequence);
    ended.in_flight = false;
    ended.outcome = std::move(outcome);
    Ended report{sequence, session::RequestEnd::Cancelled, std::nullopt, {}};
    if (ended.outcome) {
      report.end = ended.outcome->succeeded ? session::RequestEnd::Succeeded
                   : ended.outcome->expired ? session::RequestEnd::Expired
                                            : session::RequestEnd::Failed;
      report.message = ended.outcome->message;
    }
    if (!ended.all) {
      report.card = static_cast<std::size_t>(
          std::find(order_.begin(), order_.end(), *ended.covers.begin()) - order_.begin());
    }
    ended_.push_back(std::move(report));
    if (ended.all) ended_all_covers_ = ended.covers;
    if (ended.all && ended.outcome && ended.outcome->succeeded) {
      last_all_success_ = ended.outcome->at;
      all_failure_.clear();
    } else if (ended.all && ended.outcome) {
      all_failure_ = ended.outcome->message;
    }
    for (const std::string& id : ended.covers) {
      if (covered(id)) {
        last_moves_.push_back({RefreshState::Refreshing, session::CardMove::EndStillCovered,
                               RefreshState::Refreshing});
      } else {
        settle(id);
      }
    }
  }

  bool covered(const std::string& id) const {
    for (const auto& [sequence, request] : requests_) {
      if (request.in_flight && request.covers.count(id) != 0) return true;
    }
    return false;
  }

  // The card's spell is over: it shows the outcome of the newest request of the spell that ended
  // with one, or else what it showed before the spell.
  void settle(const std::string& id) {
    Card& card = cards_.at(id);
    settled_.insert(id);
    const Request* newest = nullptr;
    session::CardMove move{};
    for (const auto& [sequence, request] : requests_) {
      if (sequence >= card.spell_start && request.covers.count(id) != 0 && request.outcome) {
        newest = &request;
      }
    }
    if (newest == nullptr) {
      move = session::CardMove::EndWithoutOutcome;
      card.state = card.state_before;
      card.message = card.message_before;
      card.shows_all_failure = card.all_failure_before;
      card.cause = session::ViewCause::Cancel;
      return last_moves_.push_back({RefreshState::Refreshing, move, card.state});
    }
    const Outcome& outcome = *newest->outcome;
    card.cause = outcome.expired ? session::ViewCause::Deadline
                 : newest->all   ? session::ViewCause::RefreshAll
                                 : session::ViewCause::Request;
    card.shows_all_failure = newest->all && !outcome.succeeded && !outcome.naming;
    const auto named = outcome.named.find(id);
    if (outcome.naming && named == outcome.named.end()) {
      move = session::CardMove::EndWithSuccess;
      card.state = RefreshState::Idle;
      card.last_success = outcome.at;
    } else if (outcome.naming) {
      move = session::CardMove::EndWithFailure;
      card.state = RefreshState::Error;
      card.message = named->second;
    } else if (outcome.succeeded) {
      move = session::CardMove::EndWithSuccess;
      card.state = RefreshState::Idle;
      card.last_success = outcome.at;
    } else {
      move = session::CardMove::EndWithFailure;
      card.state = RefreshState::Error;
      card.message = outcome.message;
    }
    last_moves_.push_back({RefreshState::Refreshing, move, card.state});
  }

  std::vector<std::string> order_;
  std::map<std::string, Card> cards_;
  std::map<std::uint64_t, Request> requests_;
  std::uint64_t next_sequence_ = 1;
  std::optional<TimePoint> last_all_success_;
  std::string all_failure_;  // the last failed refresh-all's message, until one succeeds
  std::vector<session::CardTransition> last_moves_;
  // What the last call ended, and the cards whose spell it ended.
  std::vector<Ended> ended_;
  std::set<std::string> settled_;
  std::set<std::string> ended_all_covers_;  // the cards a refresh-all the last call ended covered
  std::vector<session::EndedRequest> report_ended_;
};

}  // namespace session_model

#endif  // SESSION_REFRESH_SESSION_MODEL_H_
