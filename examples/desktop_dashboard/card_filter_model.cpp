#include "card_filter_model.h"

#include <QStringView>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <numeric>
#include <utility>

#include "card_list_model.h"
#include "dashboard/card_view_state.h"

namespace desktop_dashboard {

namespace {

// Testing a card reads its view state (its state, and its message unless its id holds the text),
// which sits in the session's table wherever its hash placed it: a walk over the cards in their
// order waits for one load from memory after another. The walks ask for the state this many cards
// ahead while they test the current one.
constexpr std::size_t kFetchAhead = 16;

// Asks the processor to start loading `address`'s cache line; no effect on the program.
// always_inline: g++ drops a fetch made in a helper of its own (text_map.h says the same).
[[gnu::always_inline]] inline void fetch(const void* address) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  static_cast<void>(address);
#endif
}

bool holds(std::string_view utf8, const QString& text) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
      .contains(text, Qt::CaseInsensitive);
}

// Whether `a` sorts before `b`, runs of digits compared as numbers ("r-2" before "r-10"), the rest
// character by character, ignoring case.
bool natural_less(const QString& a, const QString& b) {
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      const qsizetype start_a = i;
      const qsizetype start_b = j;
      while (i < a.size() && a[i].isDigit()) ++i;
      while (j < b.size() && b[j].isDigit()) ++j;
      // Leading zeros aside, the longer run is the larger number.
      QStringView run_a = QStringView(a).mid(start_a, i - start_a);
      QStringView run_b = QStringView(b).mid(start_b, j - start_b);
      while (run_a.size() > 1 && run_a.front() == QLatin1Char('0')) run_a = run_a.mid(1);
      while (run_b.size() > 1 && run_b.front() == QLatin1Char('0')) run_b = run_b.mid(1);
      if (run_a.size() != run_b.size()) return run_a.size() < run_b.size();
      if (const int order = run_a.compare(run_b); order != 0) return order < 0;
      continue;
    }
    const QChar x = a[i].toCaseFolded();
    const QChar y = b[j].toCaseFolded();
    if (x != y) return x < y;
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

}  // namespace

CardFilterModel::CardFilterModel(CardListModel& cards, QObject* parent)
    : QAbstractProxyModel(parent),
      cards_(cards),
      shown_(static_cast<std::size_t>(cards.rowCount())),
      row_of_(shown_.size()) {
  std::iota(shown_.begin(), shown_.end(), 0);
  std::iota(row_of_.begin(), row_of_.end(), 0);
  // Once: every keystroke tests every id, and converting 100,000 of them each time is most of
  // what a keystroke would cost.
  ids_.reserve(shown_.size());
  for (std::size_t row = 0; row < shown_.size(); ++row) {
    const std::string_view id = cards.session().recipient_id(row);
    ids_.push_back(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
  }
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
  std::vector<QString> added_ids;
  for (int source_row = first; source_row <= last; ++source_row) {
    const std::string_view id = cards_.session().recipient_id(static_cast<std::size_t>(source_row));
    added_ids.push_back(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
  }
  ids_.insert(ids_.begin() + first, added_ids.begin(), added_ids.end());
  id_rank_.clear();
  if (order_ != SortOrder::Given) {
    // Where a new card goes depends on the order: place it as a change of what is shown.
    index_rows();
    refilter();
    return;
  }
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
  // In a sorted order the removed cards need not be one run of rows here: each run goes on its
  // own, the last first, so that the rows of the runs before it stay where they are.
  for (auto row = static_cast<int>(shown_.size()) - 1; row >= 0;) {
    const auto removed = [&](int at) {
      const int source_row = shown_[static_cast<std::size_t>(at)];
      return source_row >= first && source_row <= last;
    };
    if (!removed(row)) {
      --row;
      continue;
    }
    int begin = row;
    while (begin > 0 && removed(begin - 1)) --begin;
    beginRemoveRows(QModelIndex(), begin, row);
    shown_.erase(shown_.begin() + begin, shown_.begin() + row + 1);
    index_rows();
    endRemoveRows();
    row = begin - 1;
  }
}

void CardFilterModel::cards_removed(const QModelIndex& /*parent*/, int first, int last) {
  const int count = last - first + 1;
  for (int& source_row : shown_) {
    if (source_row > last) source_row -= count;
  }
  ids_.erase(ids_.begin() + first, ids_.begin() + last + 1);
  id_rank_.clear();
  index_rows();
}

void CardFilterModel::set_text(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // The kept answer was for the old text, and refilter() would use it, so it is dropped first. A
  // change of choice leaves it valid.
  failure_searched_ = false;
  refilter();
}

void CardFilterModel::set_sort_order(SortOrder order) {
  if (order == order_) return;
  order_ = order;
  refilter();
}

void CardFilterModel::sort_rows(std::vector<int>& rows) const {
  if (order_ == SortOrder::FailedFirst) {
    const auto rank = [this](int row) {
      switch (static_cast<dashboard::RefreshState>(
          cards_.index(row).data(CardListModel::StateRole).toInt())) {
        case dashboard::RefreshState::Error:
          return 0;
        case dashboard::RefreshState::Refreshing:
          return 1;
        case dashboard::RefreshState::Idle:
          break;
      }
      return 2;
    };
    std::vector<int> ranks(row_of_.size());
    for (const int row : rows) ranks[static_cast<std::size_t>(row)] = rank(row);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
      return ranks[static_cast<std::size_t>(a)] < ranks[static_cast<std::size_t>(b)];
    });
  } else if (order_ == SortOrder::ById) {
    if (id_rank_.empty()) {
      const std::vector<QString>& ids = ids_;
      std::vector<int> by_id(ids.size());
      std::iota(by_id.begin(), by_id.end(), 0);
      std::stable_sort(by_id.begin(), by_id.end(), [&](int a, int b) {
        return natural_less(ids[static_cast<std::size_t>(a)], ids[static_cast<std::size_t>(b)]);
      });
      id_rank_.resize(ids.size());
      for (std::size_t place = 0; place < by_id.size(); ++place) {
        id_rank_[static_cast<std::size_t>(by_id[place])] = static_cast<int>(place);
      }
    }
    std::sort(rows.begin(), rows.end(), [this](int a, int b) {
      return id_rank_[static_cast<std::size_t>(a)] < id_rank_[static_cast<std::size_t>(b)];
    });
  }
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
  // The row is checked too, as an index taken before the filter shrank may lie past the end of
  // shown_.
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
  // A card being retried is Refreshing, not Error, so the state alone would drop it from the
  // failed view.
  return state == dashboard::RefreshState::Error || cards_.is_retrying(source_row);
}

bool CardFilterModel::matches_text(int source_row) const {
  if (text_.isEmpty()) return true;
  const auto position = static_cast<std::size_t>(source_row);
  if (ids_[position].contains(text_, Qt::CaseInsensitive)) return true;
  const dashboard::CardViewState& card = cards_.session().card(position);
  if (card.refresh_state != dashboard::RefreshState::Error || !card.error_message) return false;
  // The session keeps the refresh-all's message once; the cards it decided carry a short text.
  if (cards_.is_refresh_all_failed(source_row)) return failure_matches();
  return holds(*card.error_message, text_);
}

bool CardFilterModel::failure_matches() const {
  const QString& failure = cards_.refresh_all_failure();
  // The same buffer and length mean the same text, without comparing characters. An equal text in
  // another buffer merely costs one more search.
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
  const bool every_card = shows_every_card();
  for (int source_row = 0; source_row < count; ++source_row) {
    if (!every_card && static_cast<std::size_t>(source_row) + kFetchAhead < row_of_.size()) {
      fetch(&cards_.session().card(static_cast<std::size_t>(source_row) + kFetchAhead));
    }
    if (every_card || accepts(source_row)) shown.push_back(source_row);
  }
  sort_rows(shown);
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
  if (order_ == SortOrder::FailedFirst) {
    // A change of state may move a card.
    refilter();
  } else if (!shows_every_card()) {
    for (int source_row = first; source_row <= last; ++source_row) {
      if (static_cast<std::size_t>(source_row) + kFetchAhead <= static_cast<std::size_t>(last)) {
        fetch(&cards_.session().card(static_cast<std::size_t>(source_row) + kFetchAhead));
      }
      if (accepts(source_row) != (row_of_[static_cast<std::size_t>(source_row)] >= 0)) {
        refilter();
        break;
      }
    }
  }
  if (order_ == SortOrder::Given) {
    // The shown cards of the changed ones are one run of rows here, as the order is kept.
    const auto begin = std::lower_bound(shown_.begin(), shown_.end(), first);
    const auto end = std::upper_bound(begin, shown_.end(), last);
    if (begin == end) return;
    emit dataChanged(index(static_cast<int>(begin - shown_.begin()), 0),
                     index(static_cast<int>(end - shown_.begin()) - 1, 0), roles);
    return;
  }
  // Sorted, they are scattered: one signal from the first of their rows here to the last.
  int top = INT_MAX;
  int bottom = -1;
  for (int source_row = first; source_row <= last; ++source_row) {
    const int row = row_of_[static_cast<std::size_t>(source_row)];
    if (row < 0) continue;
    top = std::min(top, row);
    bottom = std::max(bottom, row);
  }
  if (bottom >= 0) emit dataChanged(index(top, 0), index(bottom, 0), roles);
}

}  // namespace desktop_dashboard
