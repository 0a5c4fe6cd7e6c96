// Accessible objects for the painted cards of a CardView, so that a screen reader reads and presses
// what a mouse user sees. The view is a list; each card is a list item named with its id, state and
// message ("r-3: Error, cannot reach r-3") and busy while it refreshes; a card with a refresh
// control has one child, a push button named "Refresh r-3" whose one action, Press, asks for the
// card's refresh, enabled exactly when the painted control is.
//
// A card's objects are made when an assistive tool first asks for them, and live as long as the
// view; a change to a card raises events (busy, name, description, the control's enabled state)
// only for objects that were made, only for cards in sight (and the current one; a card coming into
// sight tells what changed meanwhile), and only for what changed since the tool last heard, so
// that a refresh-all of 10,000 cards costs nothing when no tool is listening and little when one
// is, and a filter that changes nothing of a card says nothing of it. Rows that come or go (the
// filter) raise the list's children-changed events.
//
// Threads: the UI thread only, as every accessible interface of a widget.
#ifndef DESKTOP_DASHBOARD_CARD_ACCESSIBLE_H_
#define DESKTOP_DASHBOARD_CARD_ACCESSIBLE_H_

#include <QAccessibleWidget>
#include <QPointer>
#include <QString>
#include <vector>

namespace desktop_dashboard {

class CardView;

// Makes CardView's accessible interface; installed once by every CardView.
void install_card_accessibility();

class CardViewAccessible : public QAccessibleWidget {
 public:
  explicit CardViewAccessible(CardView* view);
  ~CardViewAccessible() override;
  CardViewAccessible(const CardViewAccessible&) = delete;
  CardViewAccessible& operator=(const CardViewAccessible&) = delete;
  CardViewAccessible(CardViewAccessible&&) = delete;
  CardViewAccessible& operator=(CardViewAccessible&&) = delete;

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;

  // The card at `row` and its control, made on first use; null out of range or with no control.
  QAccessibleInterface* card(int row) const;
  QAccessibleInterface* control(int row) const;

  // Raises the events for the cards of rows `first` to `last`, which have just changed, or now hold
  // other cards.
  void cards_changed(int first, int last) const;
  // Raises children-changed for the rows that came or went since the last call, or since
  // rows_known (a new model).
  void rows_changed() const;
  void rows_known() const;

  CardView* view() const;

 private:
  // What a tool has been told of a card.
  struct Announced {
    bool busy = false;
    QString name;
    QString description;
    bool control_disabled = false;
  };
  Announced now(int row) const;

  // By row: the id of the card's object and of its control's, 0 until made.
  mutable std::vector<QAccessible::Id> cards_;
  mutable std::vector<QAccessible::Id> controls_;
  // The rows whose objects were made, for cards_changed.
  mutable std::vector<int> made_;
  // By row: what was last told of the card there.
  mutable std::vector<Announced> announced_;
  // How many rows the list had when a tool was last told.
  mutable int shown_;
};

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_CARD_ACCESSIBLE_H_
