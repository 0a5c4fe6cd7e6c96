/*
 * Presents a painted list to assistive tools as a list of items, some holding a push button,
 * though no item or button is a widget. The view's interface makes these objects by row on demand,
 * registers them with Qt and keeps only their ids. They store no card data but read the model at
 * each query, so an object stands for a row and not for a particular card. To raise events,
 * cards_changed compares a row with what was last announced for it, and rows_changed compares the
 * row count with the last one told.
 */
#include "card_accessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QItemSelectionModel>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <utility>

#include "atspi_events.h"
#include "card_delegate.h"
#include "card_list_model.h"
#include "card_view.h"
#include "dashboard/card_view_state.h"

namespace desktop_dashboard {

namespace {

// What a card and its control share: the card's row of a view, which outlives neither.
class CardPartAccessible : public QAccessibleInterface {
 public:
  CardPartAccessible(CardView* view, int row) : view_(view), row_(row) {}

  // The QPointer turns null when the view is destroyed. A filter can also leave the row past the
  // end: with 5 rows left, the object for row 7 is invalid until the list grows again.
  bool isValid() const override {
    return view_ != nullptr && view_->model() != nullptr && row_ < view_->model()->rowCount();
  }
  // No QObject stands behind a painted part, so events about it must be raised with the interface
  // itself.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_->window()->windowHandle(); }
  void setText(QAccessible::Text /*kind*/, const QString& /*text*/) override {}

 protected:
  // Looked up anew at each call, because the row is fixed while the card it holds can change.
  QModelIndex index() const { return view_->model()->index(row_, 0); }
  CardViewAccessible* view_accessible() const {
    // The cast relies on card_view_factory being what makes the interface of a CardView.
    return static_cast<CardViewAccessible*>(QAccessible::queryAccessibleInterface(view_.data()));
  }

  QPointer<CardView> view_;
  int row_;
};

// One card of the view: a list item.
class CardAccessible : public CardPartAccessible {
 public:
  using CardPartAccessible::CardPartAccessible;

  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(view_.data());
  }
  // Asking for the count goes through control, so it makes and registers the button's object if
  // the card has a control.
  int childCount() const override { return view_accessible()->control(row_) != nullptr ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? view_accessible()->control(row_) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child != nullptr && child == view_accessible()->control(row_) ? 0 : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    QAccessibleInterface* control = view_accessible()->control(row_);
    return control != nullptr && control->rect().contains(x, y) ? control : nullptr;
  }
  QString text(QAccessible::Text kind) const override {
    switch (kind) {
      case QAccessible::Name:
        return index().data(Qt::AccessibleTextRole).toString();
      case QAccessible::Description:
        return index().data(Qt::AccessibleDescriptionRole).toString();
      default:
        return {};
    }
  }
  QRect rect() const override {
    const QRect rect = view_->visualRect(index());
    // visualRect is in viewport coordinates, so the viewport does the mapping; the view's own
    // origin can differ by its frame. Tools expect screen coordinates.
    return {view_->viewport()->mapToGlobal(rect.topLeft()), rect.size()};
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.focusable = true;
    state.selectable = true;
    const QModelIndex card = index();
    // Keyboard focus stays with the view as a whole; a card counts as focused when it is the
    // current one and the view has the focus.
    state.focused = view_->hasFocus() && view_->currentIndex() == card;
    state.selected =
        view_->selectionModel() != nullptr && view_->selectionModel()->isSelected(card);
    state.busy = card.data(CardListModel::StateRole).toInt() ==
                 static_cast<int>(dashboard::RefreshState::Refreshing);
    state.offscreen = !view_->viewport()->rect().intersects(view_->visualRect(card));
    return state;
  }
};

// A card's refresh control: a push button whose Press asks for the card's refresh.
class CardControlAccessible : public CardPartAccessible, public QAccessibleActionInterface {
 public:
  using CardPartAccessible::CardPartAccessible;

  // Fetched from the view's interface, so that a tool gets the same registered object here as when
  // it walks down from the list.
  QAccessibleInterface* parent() const override { return view_accessible()->card(row_); }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
  QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name) return {};
    return CardView::tr("Refresh %1").arg(index().data(CardListModel::RecipientIdRole).toString());
  }
  QRect rect() const override {
    const QModelIndex card = index();
    // Asks the delegate for the layout it paints with. The font, icon flag and direction must
    // match those used in painting, or the reported button would lie beside the visible one.
    const QRect part = CardDelegate::geometry(view_->visualRect(card), view_->font(),
                                              card.data(CardListModel::IconControlRole).toBool(),
                                              view_->layoutDirection())
                           .control;
    return {view_->viewport()->mapToGlobal(part.topLeft()), part.size()};
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.disabled = !is_enabled();
    state.offscreen = !view_->viewport()->rect().intersects(view_->visualRect(index()));
    return state;
  }
  // Qt finds the action interface through this call. The static_cast is needed because the result
  // is a void pointer: the second base lies at another address than the object's start.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    // Enabled is checked again here, since the card may have changed after the tool read the
    // button's state.
    if (action == pressAction() && is_enabled()) emit view_->refresh_requested(index());
  }
  QStringList keyBindingsForAction(const QString& /*action*/) const override { return {}; }

 private:
  bool is_enabled() const {
    const QModelIndex card = index();
    return card.data(CardListModel::HasControlRole).toBool() &&
           !card.data(CardListModel::ControlDisabledRole).toBool();
  }
};

// Qt offers the factory class names together with the object; returning null for other classes
// leaves them to other factories. The class and widget checks must precede the cast.
QAccessibleInterface* card_view_factory(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String(CardView::staticMetaObject.className()) && object != nullptr &&
      object->isWidgetType()) {
    return new CardViewAccessible(static_cast<CardView*>(object));
  }
  return nullptr;
}

}  // namespace

void install_card_accessibility() {
  // The initialiser of a local static runs once, however many views call this function.
  static const bool installed = [] {
    QAccessible::installFactory(card_view_factory);
    return true;
  }();
  static_cast<void>(installed);
}

CardViewAccessible::CardViewAccessible(CardView* view)
    : QAccessibleWidget(view, QAccessible::List),
      shown_(view->model() != nullptr ? view->model()->rowCount() : 0) {}

// Registered interfaces belong to Qt's accessibility cache, so they are removed by id and not
// deleted directly. An id of 0 marks a slot whose object was never made.
CardViewAccessible::~CardViewAccessible() {
  for (const QAccessible::Id id : cards_) {
    if (id != 0) QAccessible::deleteAccessibleInterface(id);
  }
  for (const QAccessible::Id id : controls_) {
    if (id != 0) QAccessible::deleteAccessibleInterface(id);
  }
}

CardView* CardViewAccessible::view() const { return static_cast<CardView*>(widget()); }

int CardViewAccessible::childCount() const {
  return view()->model() != nullptr ? view()->model()->rowCount() : 0;
}

// The per-row vectors grow together to the current row count and are not cut back when the list
// shrinks. If 5 rows become 2 and then 5 again, the objects of rows 2 to 4 are found by their old
// ids and used again.
QAccessibleInterface* CardViewAccessible::card(int row) const {
  if (row < 0 || row >= childCount()) return nullptr;
  const auto at = static_cast<std::size_t>(row);
  if (cards_.size() <= at) {
    cards_.resize(static_cast<std::size_t>(childCount()));
    controls_.resize(cards_.size());
    announced_.resize(cards_.size());
  }
  if (cards_[at] == 0) {
    cards_[at] = QAccessible::registerAccessibleInterface(new CardAccessible(view(), row));
    // Reached once per row, as the id is no longer 0 afterwards, so made_ holds no duplicates.
    made_.push_back(row);
    // What the tool that asked reads now; cards_changed tells it what changes from here.
    announced_.resize(cards_.size());
    announced_[at] = now(row);
  }
  return QAccessible::accessibleInterface(cards_[at]);
}

QAccessibleInterface* CardViewAccessible::control(int row) const {
  // Calling card first does more than check the range: it sizes controls_ for the index used below
  // and, through childCount, rules out a missing model before it is dereferenced.
  if (card(row) == nullptr ||
      !view()->model()->index(row, 0).data(CardListModel::HasControlRole).toBool()) {
    return nullptr;
  }
  const auto at = static_cast<std::size_t>(row);
  if (controls_[at] == 0) {
    controls_[at] =
        QAccessible::registerAccessibleInterface(new CardControlAccessible(view(), row));
  }
  return QAccessible::accessibleInterface(controls_[at]);
}

QAccessibleInterface* CardViewAccessible::child(int index) const { return card(index); }

int CardViewAccessible::indexOfChild(const QAccessibleInterface* child) const {
  // Searches only the rows with objects, so a lookup does not create any; the answer for an
  // unknown object is -1.
  const auto found = std::find_if(made_.begin(), made_.end(), [&](int row) {
    return QAccessible::accessibleInterface(cards_[static_cast<std::size_t>(row)]) == child;
  });
  return found == made_.end() ? -1 : *found;
}

QAccessibleInterface* CardViewAccessible::childAt(int x, int y) const {
  // Tools pass screen coordinates, while indexAt expects viewport ones. A point between cards
  // gives an invalid index and so no child.
  const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
  const QModelIndex index = view()->indexAt(at);
  return index.isValid() ? card(index.row()) : nullptr;
}

QAccessibleInterface* CardViewAccessible::focusChild() const {
  const QModelIndex current = view()->currentIndex();
  return view()->hasFocus() && current.isValid() ? card(current.row()) : nullptr;
}

// The caller must pass a row that exists in a model. A card without a control counts as having a
// disabled one, so losing an enabled control is announced as a change to disabled.
CardViewAccessible::Announced CardViewAccessible::now(int row) const {
  const QModelIndex index = view()->model()->index(row, 0);
  return {index.data(CardListModel::StateRole).toInt() ==
              static_cast<int>(dashboard::RefreshState::Refreshing),
          index.data(Qt::AccessibleTextRole).toString(),
          index.data(Qt::AccessibleDescriptionRole).toString(),
          !index.data(CardListModel::HasControlRole).toBool() ||
              index.data(CardListModel::ControlDisabledRole).toBool()};
}

void CardViewAccessible::cards_changed(int first, int last) const {
  const int count = childCount();
  // Only the cards in sight, and the current one, tell of a change now: a screen reader reads a
  // card out of sight when the user goes to it, and a refresh-all of 10,000 cards that a tool has
  // read would otherwise send tens of thousands of events. A card that comes into sight tells
  // what changed meanwhile (CardView::scrollContentsBy), as the last told state is kept.
  // Worked out once, and only when a made card is in the range: finding the rows in sight looks up
  // cards across the viewport.
  std::optional<std::optional<std::pair<int, int>>> sight;
  // Without a current card this is -1, which no made row equals.
  const int current = view()->currentIndex().row();
  // Walks the made rows and not the range, so the cost follows how many objects tools have asked
  // for, even when the whole list changed.
  for (const int row : made_) {
    // A row past the last one holds no card now (the filter hides more cards than before).
    if (row < first || row > last || row >= count) continue;
    // The outer optional tells whether the lookup was done, the inner one whether any row is in
    // sight.
    if (!sight) sight = view()->rows_in_sight();
    // With rows 10 to 20 in sight and row 3 current, rows 3 and 15 go on while row 25 is skipped.
    // Skipping must come before announced_ is written, or the change would be lost when the card
    // scrolls into sight.
    if (row != current && (!*sight || row < (*sight)->first || row > (*sight)->second)) continue;
    const auto at = static_cast<std::size_t>(row);
    QAccessibleInterface* changed = QAccessible::accessibleInterface(cards_[at]);
    // Has to be a copy, because the slot is overwritten before the comparisons.
    const Announced before = announced_[at];
    const Announced after = now(row);
    announced_[at] = after;
    // Only what changed: a tool that hears "enabled" for a button that already was reads it out.
    if (after.busy != before.busy) {
      QAccessible::State busy;
      busy.busy = true;
      // The event names which state flags changed, not their new values; a listener reads those
      // from the object.
      QAccessibleStateChangeEvent state(changed, busy);
      QAccessible::updateAccessibility(&state);
      send_busy_changed(changed, after.busy);
    }
    if (after.name != before.name) {
      QAccessibleEvent name(changed, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&name);
    }
    if (after.description != before.description) {
      QAccessibleEvent description(changed, QAccessible::DescriptionChanged);
      QAccessible::updateAccessibility(&description);
    }
    // An id of 0 means that no tool has asked for this button, so there is nobody to tell.
    if (const QAccessible::Id id = controls_[at];
        id != 0 && after.control_disabled != before.control_disabled) {
      QAccessible::State disabled;
      disabled.disabled = true;
      QAccessibleStateChangeEvent control(QAccessible::accessibleInterface(id), disabled);
      QAccessible::updateAccessibility(&control);
    }
  }
}

// Takes the present count as already told, without raising any event.
void CardViewAccessible::rows_known() const { shown_ = childCount(); }

void CardViewAccessible::rows_changed() const {
  const int count = childCount();
  if (count == shown_) return;
  // One event a row, for the first rows that came or went: a filter that hides 100,000 cards
  // tells a tool the list changed without making an object for each.
  constexpr int kMostTold = 100;
  // Rows come and go at the end of the list, whichever cards the filter hid. Going from 8 rows to
  // 5 reports rows 5, 6 and 7 as removed; going from 0 to 10,000 reports rows 0 to 99 as added.
  const int first = std::min(count, shown_);
  const int last = std::min(std::max(count, shown_), first + kMostTold);
  QAccessibleInterface* self = QAccessible::queryAccessibleInterface(view());
  for (int row = first; row < last; ++row) {
    if (count > shown_) {
      // Calling card makes the object of a new row, which also records its present state as
      // announced.
      send_child_changed(self, true, row, card(row));
    } else {
      const auto at = static_cast<std::size_t>(row);
      // The row now lies past the end, where card would return null, so an existing object is
      // looked up directly by its id.
      send_child_changed(self, false, row,
                         at < cards_.size() && cards_[at] != 0
                             ? QAccessible::accessibleInterface(cards_[at])
                             : nullptr);
    }
  }
  // Must follow the loop, which still compares against the old count.
  shown_ = count;
}

}  // namespace desktop_dashboard
