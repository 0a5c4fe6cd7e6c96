// The events of a refresh session's tests, and the one applier that makes each of them on a
// RefreshSession and on its reference model (session/refresh_session_model.h) alike, through the
// same signatures, and says where the two part: what they answered, what they reported, what they
// show after. The exhaustive walk and the fuzz target both drive a SessionAndModel.
#ifndef SESSION_REFRESH_SESSION_EVENTS_H_
#define SESSION_REFRESH_SESSION_EVENTS_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "refresh/recipient_failures.h"
#include "refresh/refresh.h"
#include "session/refresh_session.h"
#include "session/refresh_session_model.h"

namespace session_events {

// An issued ticket, by its sequence, or one never issued; as its session stamped it, or as another
// session would have.
struct Pick {
  std::uint64_t sequence = 0;
  bool foreign = false;
};

struct RequestCard {
  std::string recipient_id;
  std::chrono::milliseconds timeout{};
};
struct RequestAll {
  std::chrono::milliseconds timeout{};
};
struct Answer {
  Pick ticket;
  refresh::RefreshOutcome outcome;
};
struct AnswerNaming {
  Pick ticket;
  refresh::RefreshAllOutcome outcome;
};
struct Cancel {
  Pick ticket;
};
struct CancelCard {
  std::string recipient_id;
};
struct Expire {};
struct AddCard {
  session::CardSetup setup;
  std::optional<std::size_t> position;  // absent: after every other card
};
struct RemoveCard {
  std::string recipient_id;
};

using Event = std::variant<RequestCard, RequestAll, Answer, AnswerNaming, Cancel, CancelCard,
                           Expire, AddCard, RemoveCard>;

// A session and its model, made from the same cards, and the tickets the session issued.
class SessionAndModel {
 public:
  explicit SessionAndModel(const std::vector<session::CardSetup>& cards)
      : session(cards), model(cards) {}
  // A copy goes on on its own: the session is cloned.
  SessionAndModel(const SessionAndModel& other)
      : session(other.session.clone()),
        model(other.model),
        tickets_(other.tickets_),
        last_ended_(other.last_ended_) {}
  SessionAndModel& operator=(const SessionAndModel& other) {
    if (this != &other) {
      session = other.session.clone();
      model = other.model;
      tickets_ = other.tickets_;
      last_ended_ = other.last_ended_;
    }
    return *this;
  }
  SessionAndModel(SessionAndModel&&) noexcept = default;
  SessionAndModel& operator=(SessionAndModel&&) noexcept = default;
  ~SessionAndModel() = default;

  // Makes `event` at `now` on both. Returns the first difference between what they answered,
  // reported or, unless `compare_after` is false (for a caller that compares them itself after a
  // run of events), show afterwards; empty when they agree.
  std::string apply(const Event& event, session::TimePoint now, bool compare_after = true) {
    last_ended_ = 0;
    std::string difference = std::visit([&](const auto& made) { return make(made, now); }, event);
    if (difference.empty() && compare_after) difference = model.agree(session);
    return difference;
  }

  // How many requests the last event ended.
  std::size_t last_ended() const { return last_ended_; }
  // The recipient id of the request `sequence` was issued for; absent for a refresh-all.
  std::optional<std::string> recipient_of(std::uint64_t sequence) const {
    const auto found = tickets_.find(sequence);
    if (found == tickets_.end()) return std::nullopt;
    return found->second.recipient_id;
  }

  session::RefreshSession session;
  session_model::Model model;

 private:
  struct Issued {
    session::Ticket ticket;
    std::optional<std::string> recipient_id;
  };

  session::Ticket session_ticket(const Pick& pick) const {
    const auto found = tickets_.find(pick.sequence);
    session::Ticket ticket =
        found != tickets_.end() ? found->second.ticket : session::Ticket{pick.sequence, 0, 0};
    if (pick.foreign) ticket.session += 1;
    return ticket;
  }
  static session::Ticket model_ticket(const Pick& pick) {
    return {pick.sequence, 0,
            pick.foreign ? session_model::Model::kTag + 1 : session_model::Model::kTag};
  }

  std::string compare(const session::RequestResult& got, const session::RequestResult& expected,
                      std::optional<std::string> recipient_id) {
    if (const auto* refusal = std::get_if<session::Refusal>(&expected)) {
      const auto* got_refusal = std::get_if<session::Refusal>(&got);
      if (got_refusal == nullptr || *got_refusal != *refusal) return "not refused as the model is";
      return {};
    }
    const auto* request = std::get_if<session::Request>(&got);
    if (request == nullptr) return "refused, where the model accepts";
    const auto& expected_request = std::get<session::Request>(expected);
    if (request->ticket.sequence != expected_request.ticket.sequence) return "another sequence";
    const auto* recipient = std::get_if<refresh::Recipient>(&request->command);
    if ((recipient == nullptr) != !recipient_id ||
        (recipient != nullptr && recipient->recipient_id != *recipient_id)) {
      return "the wrong command";
    }
    tickets_[request->ticket.sequence] = {request->ticket, std::move(recipient_id)};
    return {};
  }

  std::string compare(const session::Changes& got, const session::Changes& expected) {
    last_ended_ = got.ended.size();
    if (static_cast<bool>(got) != static_cast<bool>(expected)) {
      return got ? "applied, where the model drops it" : "dropped, where the model applies it";
    }
    if (!got) return {};
    const std::string difference = model.agree(got);
    return difference.empty() ? difference : "reported otherwise: " + difference;
  }

  std::string make(const RequestCard& made, session::TimePoint now) {
    const session::RequestResult expected = model.request(made.recipient_id, now, made.timeout);
    return compare(session.request(made.recipient_id, now, made.timeout), expected,
                   made.recipient_id);
  }
  std::string make(const RequestAll& made, session::TimePoint now) {
    const session::RequestResult expected = model.request_all(now, made.timeout);
    return compare(session.request_all(now, made.timeout), expected, std::nullopt);
  }
  std::string make(const Answer& made, session::TimePoint now) {
    const session::Changes expected = model.answer(model_ticket(made.ticket), made.outcome, now);
    return compare(session.answer(session_ticket(made.ticket), made.outcome, now), expected);
  }
  std::string make(const AnswerNaming& made, session::TimePoint now) {
    const session::Changes expected =
        model.answer_refresh_all(model_ticket(made.ticket), made.outcome, now);
    return compare(session.answer_refresh_all(session_ticket(made.ticket), made.outcome, now),
                   expected);
  }
  std::string make(const Cancel& made, session::TimePoint /*now*/) {
    const session::Changes expected = model.cancel(model_ticket(made.ticket));
    return compare(session.cancel(session_ticket(made.ticket)), expected);
  }
  std::string make(const CancelCard& made, session::TimePoint /*now*/) {
    const session::Changes expected = model.cancel(std::string_view(made.recipient_id));
    return compare(session.cancel(std::string_view(made.recipient_id)), expected);
  }
  std::string make(const Expire& /*made*/, session::TimePoint now) {
    const session::Changes expected = model.expire(now);
    return compare(session.expire(now), expected);
  }
  std::string make(const AddCard& made, session::TimePoint /*now*/) {
    const std::optional<std::size_t> expected = model.add_card(made.setup, made.position);
    if (session.add_card(made.setup, made.position) != expected) {
      return "add_card answered otherwise";
    }
    return {};
  }
  std::string make(const RemoveCard& made, session::TimePoint /*now*/) {
    const std::optional<std::size_t> expected = model.remove_card(made.recipient_id);
    if (session.remove_card(made.recipient_id) != expected) return "remove_card answered otherwise";
    return {};
  }

  std::map<std::uint64_t, Issued> tickets_;
  std::size_t last_ended_ = 0;
};

}  // namespace session_events

#endif  // SESSION_REFRESH_SESSION_EVENTS_H_
