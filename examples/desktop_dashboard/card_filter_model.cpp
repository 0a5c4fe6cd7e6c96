#include "card_filter_model.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>

#include "card_list_model.h"
#include "dashboard/card_view_state.h"

namespace desktop_dashboard {

namespace {

bool holds(std::string_view utf8, const QString& text) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
      .contains(text, Qt::CaseInsensitive);
}

}  // namespace

CardFilterModel::CardFilterModel(CardListModel& cards, QObject* parent)
    : QAbstractProxyModel(parent),
      cards_(cards),
      shown_(static_cast<std::size_t>(cards.rowCount())),
      row_of_(shown_.size()) {
  std::iota(shown_.begin(), shown_.end(), 0);
  std::iota(row_of_.begin(), row_of_.end(), 0);
  QAbstractProxyModel::setSourceModel(&cards);
  connect(&cards, &QAbstractItemModel::dataChanged, this, &CardFilterModel::cards_changed);
  connect(&cards, &QAbstractItemModel::rowsInserted, this, &CardFilterModel::cards_inserted);
  connect(&cards, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          &CardFilterModel::cards_about_to_be_removed);
  connect(&cards, &QAbstractItemModel::rowsRemoved, this, &CardFilterModel::cards_removed);
}

void CardFilterModel::index_rows() {
  row_of_.assign(static_cast<std::size_t>(cards_.rowCount()), -1);
  for (std::size_t row = 0; row < shown_.size(); ++row) {
    row_of_[static_cast<std::size_t>(shown_[row])] = static_cast<int>(row);
  }
}

void CardFilterModel::cards_inserted(const QModelIndex& /*parent*/, int first, int last) {
  const int count = last - first + 1;
  for (int& source_row : shown_) {
    if (source_row >= first) source_row += count;
  }
  row_of_.insert(row_of_.begin() + first, static_cast<std::size_t>(count), -1);
  std::vector<int> added;
  for (int source_row = first; source_row <= last; ++source_row) {
    if (shows_every_card() || accepts(source_row)) added.push_back(source_row);
  }
  const auto at = std::lower_bound(shown_.begin(), shown_.end(), first);
  const int row = static_cast<int>(at - shown_.begin());
  if (added.empty()) {
    index_rows();
    return;
  }
  beginInsertRows(QModelIndex(), row, row + static_cast<int>(added.size()) - 1);
  shown_.insert(at, added.begin(), added.end());
  index_rows();
  endInsertRows();
}

void CardFilterModel::cards_about_to_be_removed(const QModelIndex& /*parent*/, int first,
                                                int last) {
  const auto begin = std::lower_bound(shown_.begin(), shown_.end(), first);
  const auto end = std::upper_bound(begin, shown_.end(), last);
  if (begin == end) return;
  beginRemoveRows(QModelIndex(), static_cast<int>(begin - shown_.begin()),
                  static_cast<int>(end - shown_.begin()) - 1);
  shown_.erase(begin, end);
  index_rows();
  endRemoveRows();
}

void CardFilterModel::cards_removed(const QModelIndex& /*parent*/, int first, int last) {
  const int count = last - first + 1;
  for (int& source_row : shown_) {
    if (source_row > last) source_row -= count;
  }
  index_rows();
}

void CardFilterModel::set_text(const QString& text) {
  if (text == text_) return;
  text_ = text;
  failure_searched_ = false;
  refilter();
}

void CardFilterModel::set_state_choice(StateChoice choice) {
  if (choice == choice_) return;
  choice_ = choice;
  refilter();
}

QModelIndex CardFilterModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || column != 0 || row < 0 || row >= rowCount()) return {};
  return createIndex(row, column);
}

QModelIndex CardFilterModel::parent(const QModelIndex& /*child*/) const { return {}; }

int CardFilterModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int CardFilterModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 1;
}

QModelIndex CardFilterModel::mapToSource(const QModelIndex& proxy_index) const {
  if (!proxy_index.isValid() || proxy_index.model() != this || proxy_index.row() >= rowCount()) {
    return {};
  }
  return cards_.index(shown_[static_cast<std::size_t>(proxy_index.row())]);
}

QModelIndex CardFilterModel::mapFromSource(const QModelIndex& source_index) const {
  if (!source_index.isValid() || source_index.model() != &cards_) return {};
  const auto source_row = static_cast<std::size_t>(source_index.row());
  if (source_row >= row_of_.size() || row_of_[source_row] < 0) return {};
  return index(row_of_[source_row], 0);
}

bool CardFilterModel::accepts(int source_row) const {
  return matches_state(source_row) && matches_text(source_row);
}

bool CardFilterModel::matches_state(int source_row) const {
  if (choice_ == StateChoice::All) return true;
  const dashboard::RefreshState state =
      cards_.session().card(static_cast<std::size_t>(source_row)).refresh_state;
  if (choice_ == StateChoice::Refreshing) return state == dashboard::RefreshState::Refreshing;
  return state == dashboard::RefreshState::Error || cards_.is_retrying(source_row);
}

bool CardFilterModel::matches_text(int source_row) const {
  if (text_.isEmpty()) return true;
  const auto position = static_cast<std::size_t>(source_row);
  if (holds(cards_.session().recipient_id(position), text_)) return true;
  const dashboard::CardViewState& card = cards_.session().card(position);
  if (card.refresh_state != dashboard::RefreshState::Error || !card.error_message) return false;
  // The session keeps the refresh-all's message once; the cards it decided carry a short text.
  if (cards_.is_refresh_all_failed(source_row)) return failure_matches();
  return holds(*card.error_message, text_);
}

bool CardFilterModel::failure_matches() const {
  const QString& failure = cards_.refresh_all_failure();
  if (!failure_searched_ || failure.constData() != searched_failure_.constData() ||
      failure.size() != searched_failure_.size()) {
    searched_failure_ = failure;
    failure_matches_ = failure.contains(text_, Qt::CaseInsensitive);
    failure_searched_ = true;
  }
  return failure_matches_;
}

void CardFilterModel::refilter() {
  std::vector<int> shown;
  shown.reserve(row_of_.size());
  const int count = static_cast<int>(row_of_.size());
  for (int source_row = 0; source_row < count; ++source_row) {
    if (shows_every_card() || accepts(source_row)) shown.push_back(source_row);
  }
  if (shown == shown_) return;

  emit layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  QList<int> source_rows;
  source_rows.reserve(before.size());
  for (const QModelIndex& index : before) {
    source_rows << (index.row() < rowCount() ? shown_[static_cast<std::size_t>(index.row())] : -1);
  }
  shown_ = std::move(shown);
  std::fill(row_of_.begin(), row_of_.end(), -1);
  for (std::size_t row = 0; row < shown_.size(); ++row) {
    row_of_[static_cast<std::size_t>(shown_[row])] = static_cast<int>(row);
  }
  QModelIndexList after;
  after.reserve(before.size());
  for (const int source_row : source_rows) {
    after << (source_row >= 0 && row_of_[static_cast<std::size_t>(source_row)] >= 0
                  ? index(row_of_[static_cast<std::size_t>(source_row)], 0)
                  : QModelIndex());
  }
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

void CardFilterModel::cards_changed(const QModelIndex& top_left, const QModelIndex& bottom_right,
                                    const QList<int>& roles) {
  const int first = top_left.row();
  const int last = bottom_right.row();
  if (!shows_every_card()) {
    for (int source_row = first; source_row <= last; ++source_row) {
      if (accepts(source_row) != (row_of_[static_cast<std::size_t>(source_row)] >= 0)) {
        refilter();
        break;
      }
    }
  }
  // The shown cards of the changed ones are one run of rows here, as the order is kept.
  const auto begin = std::lower_bound(shown_.begin(), shown_.end(), first);
  const auto end = std::upper_bound(begin, shown_.end(), last);
  if (begin == end) return;
  emit dataChanged(index(static_cast<int>(begin - shown_.begin()), 0),
                   index(static_cast<int>(end - shown_.begin()) - 1, 0), roles);
}

}  // namespace desktop_dashboard
