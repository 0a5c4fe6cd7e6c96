// CardFilterModel: the cards a user asked to see, as a proxy between a CardListModel and its view.
// A card is shown when it matches both the filter text and the state choice:
// - The text matches a card whose id or message holds it, ignoring case ("R-1" and "CANNOT"
//   match "r-12: cannot reach r-12"); the empty text matches every card. A card that a failed
//   refresh-all decided matches by the refresh-all's whole message, which its tool tip shows.
// - All shows every card; Refreshing, the cards refreshing now, each leaving the view when its
//   refresh ends; Failed, the cards in Error and those being refreshed again after an Error,
//   which stay in sight, busy, until their answer, and leave only when they end Idle.
// The view follows every change of a card as it happens, so a card joins or leaves it at once.
//
// The shown cards keep the cards' order, or are sorted: failed first (then refreshing, then idle,
// each in the cards' order), or by id, numbers in ids compared as numbers ("r-2" before "r-10").
// Sorted failed first, a card moves as its state changes. Rows of the proxy are not rows of the
// source model; mapToSource() and mapFromSource() translate. A change of what is shown is one
// layout change (never a reset, and never a signal per run of rows), which keeps every persistent
// index of a card still shown, such as the view's current card, and invalidates those of the cards
// hidden.
//
// Threads and ownership: the UI thread only, as its source model; it borrows that model, which
// must outlive it. The model's cards are fixed, so rows never come or go there.
//
// Costs, for n cards: a change of the text or the choice tests every card once, converting each
// message in Error to a QString (the ids are converted once, when the model is made); the
// refresh-all's message, which thousands of cards may share, is searched once per text. A change of
// cards tests those cards, and only when they join or leave the view does it test every card again.
// With no text and every state, nothing is tested. Mapping a row either way is O(1); memory, two
// ints and the id per card.
#ifndef DESKTOP_DASHBOARD_CARD_FILTER_MODEL_H_
#define DESKTOP_DASHBOARD_CARD_FILTER_MODEL_H_

#include <QAbstractProxyModel>
#include <QList>
#include <QString>
#include <vector>

namespace desktop_dashboard {

class CardListModel;

class CardFilterModel : public QAbstractProxyModel {
  Q_OBJECT

 public:
  enum class StateChoice { All, Failed, Refreshing };
  enum class SortOrder { Given, FailedFirst, ById };

  explicit CardFilterModel(CardListModel& cards, QObject* parent = nullptr);

  // Shows only the cards that match; each call tests every card again, unless nothing changed.
  void set_text(const QString& text);
  void set_state_choice(StateChoice choice);
  void set_sort_order(SortOrder order);
  const QString& text() const { return text_; }
  StateChoice state_choice() const { return choice_; }
  SortOrder sort_order() const { return order_; }

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex mapToSource(const QModelIndex& proxy_index) const override;
  QModelIndex mapFromSource(const QModelIndex& source_index) const override;

 private:
  bool shows_every_card() const { return text_.isEmpty() && choice_ == StateChoice::All; }
  bool accepts(int source_row) const;
  bool matches_text(int source_row) const;
  bool matches_state(int source_row) const;
  // Whether the refresh-all's failure holds the text, worked out once per failure and text.
  bool failure_matches() const;
  // Tests every card, sorts what it shows and, when that changes, makes it one layout change.
  void refilter();
  void sort_rows(std::vector<int>& rows) const;
  void cards_changed(const QModelIndex& top_left, const QModelIndex& bottom_right,
                     const QList<int>& roles);
  // Cards added or removed at source rows first to last: the shown ones among them come or go
  // here as rows of their own, and the other shown cards keep their place.
  void cards_inserted(const QModelIndex& parent, int first, int last);
  void cards_about_to_be_removed(const QModelIndex& parent, int first, int last);
  void cards_removed(const QModelIndex& parent, int first, int last);
  void index_rows();

  CardListModel& cards_;
  QString text_;
  StateChoice choice_ = StateChoice::All;
  SortOrder order_ = SortOrder::Given;
  // By source row, its place among the cards sorted by id; worked out on the first sort by id
  // after the cards last came or went.
  mutable std::vector<int> id_rank_;
  // The source rows shown, in order, and by source row its row here or -1.
  std::vector<int> shown_;
  std::vector<int> row_of_;
  // By source row, the card's id, kept in step as cards come and go.
  std::vector<QString> ids_;
  // A shared copy of the failure last searched, so that its buffer, which identifies it, cannot be
  // freed and reused by a later failure while it is kept here.
  mutable QString searched_failure_;
  mutable bool failure_matches_ = false;
  mutable bool failure_searched_ = false;
};

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_CARD_FILTER_MODEL_H_
