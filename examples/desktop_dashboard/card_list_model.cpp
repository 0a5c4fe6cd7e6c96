#include "card_list_model.h"

#include <QDateTime>
#include <QString>
#include <string>
#include <utility>

#include "dashboard/card_view_state.h"

namespace desktop_dashboard {

namespace {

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
  return {};
}

}  // namespace

CardListModel::CardListModel(DashboardCards cards, QObject* parent)
    : QAbstractListModel(parent), cards_(std::move(cards)) {}

int CardListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(cards_.recipient_ids().size());
}

QVariant CardListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const std::string& recipient_id = cards_.recipient_ids()[static_cast<std::size_t>(index.row())];
  const dashboard::CardViewState& card = cards_.card(recipient_id);
  const QString id = to_qstring(recipient_id);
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
      const auto when = cards_.last_refreshed(recipient_id);
      if (!when) return QDateTime();
      return QDateTime::fromMSecsSinceEpoch(
          std::chrono::duration_cast<std::chrono::milliseconds>(when->time_since_epoch()).count());
    }
    case Qt::ToolTipRole:
      // Escaped: a tool tip renders text that looks like markup as rich text.
      return message.isEmpty()
                 ? QString()
                 : QStringLiteral("<p style='white-space:pre'>%1</p>").arg(message.toHtmlEscaped());
    case Qt::AccessibleTextRole:
      return message.isEmpty() ? tr("%1: %2").arg(id, state_name(card.refresh_state))
                               : tr("%1: %2, %3").arg(id, state_name(card.refresh_state), message);
    case Qt::AccessibleDescriptionRole:
      if (!card.should_show_refresh_control())
        return tr("%1 cannot be refreshed on its own").arg(id);
      return card.is_refresh_disabled() ? tr("%1 is refreshing").arg(id)
                                        : tr("Press Space to refresh %1").arg(id);
    default:
      return {};
  }
}

QModelIndex CardListModel::index_of(std::string_view recipient_id) const {
  const std::optional<std::size_t> position = cards_.position(recipient_id);
  return position ? index(static_cast<int>(*position)) : QModelIndex();
}

std::optional<refresh::RefreshCommand> CardListModel::request_card_refresh(int row) {
  if (row < 0 || row >= rowCount()) return std::nullopt;
  const std::string& recipient_id = cards_.recipient_ids()[static_cast<std::size_t>(row)];
  std::optional<refresh::RefreshCommand> command = cards_.request_card_refresh(recipient_id);
  if (command) rows_changed(recipient_id);
  return command;
}

std::optional<refresh::RefreshCommand> CardListModel::request_refresh_all() {
  std::optional<refresh::RefreshCommand> command = cards_.request_refresh_all();
  if (command) rows_changed(std::nullopt);
  return command;
}

void CardListModel::apply(const refresh::RefreshOutcome& outcome,
                          std::chrono::system_clock::time_point now) {
  cards_.apply(outcome, now);
  rows_changed(outcome.recipient_id);
}

void CardListModel::rows_changed(const std::optional<std::string>& recipient_id) {
  if (rowCount() == 0) return;
  // Named roles: a change that may include the size hint makes a view lay every item out again,
  // and a card's size never changes.
  static const QList<int> roles = {StateRole,
                                   MessageRole,
                                   ControlDisabledRole,
                                   LastRefreshedRole,
                                   Qt::ToolTipRole,
                                   Qt::AccessibleTextRole,
                                   Qt::AccessibleDescriptionRole};
  if (recipient_id) {
    const QModelIndex changed = index_of(*recipient_id);
    if (changed.isValid()) emit dataChanged(changed, changed, roles);
  } else {
    emit dataChanged(index(0), index(rowCount() - 1), roles);
  }
  emit summary_changed();
}

}  // namespace desktop_dashboard
