// CardView: the dashboard's cards as a scrolling grid that reflows its columns to the view's width,
// drawn by a CardDelegate over a CardListModel. As many columns as cards of the preferred width
// fit, and the cards share the width among them; a view narrower than one card makes it narrower,
// down to the narrowest card, and scrolls sideways beyond that. Only the cards in sight are
// painted, so the number of cards does not change what a repaint costs.
//
// A click on a card's control asks for its refresh only when the left button goes down and comes up
// on the same enabled control; while it is held there, the control is drawn pressed, and the
// control under the pointer is drawn hovered. An icon control's tool tip says what it does, and
// the tool tip on when a card last refreshed gives the full time.
//
// The keyboard works on the current card: the arrow keys (and Home, End, Page Up, Page Down) move
// between cards, and Space or Enter asks for the current card's refresh. The card controls are
// painted, not widgets, so disabling one never moves the keyboard focus: the view keeps the focus
// and its current card through every refresh.
//
// While any card refreshes, the view steps its delegate's busy indicator a few times a second,
// repainting only the busy indicators of the refreshing cards in sight.
//
// Its accessible objects (card_accessible.h) make each card and its control readable and pressable
// through the accessibility bus; a change to a card raises their events.
//
// Threads and ownership: the view belongs to the UI thread; it owns its delegate and borrows its
// model (set with setModel).
#ifndef DESKTOP_DASHBOARD_CARD_VIEW_H_
#define DESKTOP_DASHBOARD_CARD_VIEW_H_

#include <QList>
#include <QListView>
#include <QPersistentModelIndex>
#include <QTimer>
#include <optional>
#include <utility>

#include "card_delegate.h"

namespace desktop_dashboard {

class CardView : public QListView {
  Q_OBJECT

 public:
  explicit CardView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;

  // Starts or stops the busy indicator's steps; the window calls it when the summary changes.
  void set_busy(bool busy);

  // The first and last rows of the cards in sight (and perhaps a few around them), or none.
  std::optional<std::pair<int, int>> rows_in_sight() const;

 signals:
  // The user asked, by key or by clicking its control, for the refresh of the card at `index`.
  void refresh_requested(const QModelIndex& index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  // Tells the accessible objects of the cards that came into sight what changed while they were
  // out of it.
  void scrollContentsBy(int dx, int dy) override;
  void dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                   const QList<int>& roles) override;

 private:
  void repaint_busy_indicators();
  // Tells the accessible objects of the cards from `first` on that they changed: rows came or went
  // (a filter), so each row may now hold another card.
  void cards_moved(int first);
  // Shares the view's width among the columns of cards.
  void fit_cards_to_width();
  // The card whose enabled control is at `point` of the viewport, or an invalid index.
  QModelIndex control_at(const QPoint& point) const;
  void set_hovered(const QModelIndex& index);
  void set_pressed(const QModelIndex& index);

  CardDelegate* delegate_;
  QList<QMetaObject::Connection> model_connections_;
  QPersistentModelIndex hovered_;
  QPersistentModelIndex pressed_;
  // A child, named "busy-indicator-timer", so that it can be found.
  QTimer busy_timer_{this};
  QTimer clock_timer_;
  int busy_phase_ = 0;
};

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_CARD_VIEW_H_
