// CardListModel: the dashboard's cards as a Qt list model, one row per card in display order, over
// the DashboardCards it owns. Views and delegates read a card through the roles below; the user's
// requests and the backend's answers go through the model, which tells its views which rows
// changed.
//
// Threads and ownership: the model and its DashboardCards belong to the UI thread, and only the UI
// thread reads or changes them. The model makes no backend calls: it turns requests into commands
// for someone else to send.
#ifndef DESKTOP_DASHBOARD_CARD_LIST_MODEL_H_
#define DESKTOP_DASHBOARD_CARD_LIST_MODEL_H_

#include <QAbstractListModel>
#include <chrono>
#include <optional>

#include "dashboard_cards.h"
#include "refresh/refresh.h"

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
  };

  explicit CardListModel(DashboardCards cards, QObject* parent = nullptr);

  const DashboardCards& cards() const { return cards_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // The row of `recipient_id`'s card, or an invalid index.
  QModelIndex index_of(std::string_view recipient_id) const;

  // The user asked to refresh the card at `row`, or every card; the command to send, if any (see
  // DashboardCards).
  std::optional<refresh::RefreshCommand> request_card_refresh(int row);
  std::optional<refresh::RefreshCommand> request_refresh_all();

  // Applies a backend's answer that arrived at `now`.
  void apply(const refresh::RefreshOutcome& outcome, std::chrono::system_clock::time_point now);

 signals:
  // Whether a refresh-all is in flight changed, or how many cards refresh or failed.
  void summary_changed();

 private:
  void rows_changed(const std::optional<std::string>& recipient_id);

  DashboardCards cards_;
};

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_CARD_LIST_MODEL_H_
