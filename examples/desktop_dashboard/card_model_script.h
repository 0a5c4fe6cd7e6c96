// CardModelScript: a CardListModel driven by a test's script of steps, on a clock of the test's
// own; and changed_rows, the rows a model's dataChanged signals named. Test code only.
//
// A step is "request <id|all>", "answer <id|all> ok", "answer <id|all> fail <message>",
// "cancel <id|all>" or "wait <ms>" (the clock moves on, and what is due expires). An answer or a
// cancel goes to the ticket of the last accepted request of that name, or to a ticket that no
// request of the model ever had.
#ifndef DESKTOP_DASHBOARD_CARD_MODEL_SCRIPT_H_
#define DESKTOP_DASHBOARD_CARD_MODEL_SCRIPT_H_

#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "card_list_model.h"
#include "refresh/refresh.h"
#include "session/refresh_session.h"

namespace desktop_dashboard {

class CardModelScript {
 public:
  explicit CardModelScript(CardListModel& model) : model_(model) {}

  // Whether `step` is one of the steps above, by its first word.
  static bool is_model_step(const QString& step) {
    static const QStringList verbs = {"request", "answer", "cancel", "wait"};
    return verbs.contains(step.section(QLatin1Char(' '), 0, 0));
  }

  // Feeds `step` to the model. Returns whether the model took it: a request accepted, an answer
  // or a cancel that something waited for; a wait always is.
  bool run(const QString& step) {
    const QStringList words = step.split(QLatin1Char(' '));
    const std::string target = words.value(1).toStdString();
    if (words[0] == QStringLiteral("wait")) {
      now_ += std::chrono::milliseconds(words.value(1).toInt());
      model_.expire(now_);
      return true;
    }
    const int row = target == "all" ? -1 : model_.index_of(target).row();
    if (words[0] == QStringLiteral("request")) {
      const session::RequestResult result = target == "all"
                                                ? model_.request_refresh_all(now_)
                                                : model_.request_card_refresh(row, now_);
      const auto* request = std::get_if<session::Request>(&result);
      if (request == nullptr) return false;
      tickets_[target] = request->ticket;
      last_command_ = request->command;
      return true;
    }
    if (words[0] == QStringLiteral("cancel")) {
      return target == "all" ? model_.cancel_refresh_all() : model_.cancel_card_refresh(row);
    }
    const auto found = tickets_.find(target);
    refresh::RefreshOutcome outcome;
    outcome.succeeded = words.value(2) == QStringLiteral("ok");
    if (!outcome.succeeded) outcome.error = words.mid(3).join(QLatin1Char(' ')).toStdString();
    return model_.answer(found == tickets_.end() ? kNever : found->second, outcome, now_);
  }

  // The command of the last request the model accepted.
  const std::optional<refresh::RefreshCommand>& last_command() const { return last_command_; }

 private:
  static constexpr session::Ticket kNever{1'000'000, 0};

  CardListModel& model_;
  session::TimePoint now_{};
  std::map<std::string, session::Ticket> tickets_;
  std::optional<refresh::RefreshCommand> last_command_;
};

// The rows each dataChanged signal in `changed` named, as "first-last", and forgets them.
inline QStringList changed_rows(QSignalSpy& changed) {
  QStringList spans;
  for (const QList<QVariant>& signal : changed) {
    spans << QStringLiteral("%1-%2")
                 .arg(signal[0].toModelIndex().row())
                 .arg(signal[1].toModelIndex().row());
  }
  changed.clear();
  return spans;
}

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_CARD_MODEL_SCRIPT_H_
