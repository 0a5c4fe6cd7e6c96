// CardDelegate: paints one dashboard card of a CardListModel and turns a click on the card's
// refresh control into a request. Every card has the same size, whatever it shows: a message that
// does not fit is elided (the model's tool tip has all of it), so the layout never moves when a
// card changes.
//
// The view decides what the mouse does (card_view.h); the delegate paints the control it is told is
// hovered or pressed.
//
// A card shows, top to bottom: its id with a busy indicator while it refreshes; its state (Idle,
// Refreshing, Error); the message of a failed refresh; how long ago it last refreshed successfully
// ("Refreshed 5 min ago"; the view's tool tip there has the full time); and its
// refresh control, a push button or an icon, painted disabled while the card refreshes.
//
// Right to left (the option's direction, which follows the view's), every part is mirrored inside
// its card and the texts are aligned to the right.
//
// Colours come from the palette of the widget painted on. The state and message colours are the
// palette's link colour and a red, each moved towards the palette's text colour until it stands
// out from the card's background by at least 4.5:1, so that they stay readable under light and dark
// palettes alike.
//
// Threads and ownership: a delegate belongs to the UI thread; it keeps no card state of its own.
#ifndef DESKTOP_DASHBOARD_CARD_DELEGATE_H_
#define DESKTOP_DASHBOARD_CARD_DELEGATE_H_

#include <QColor>
#include <QPersistentModelIndex>
#include <QRect>
#include <QSize>
#include <QStyledItemDelegate>

class QPalette;

namespace desktop_dashboard {

class CardDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // Where each part of a card sits inside the card's rectangle.
  struct Geometry {
    QRect frame;
    QRect id;
    QRect busy;
    QRect state;
    QRect message;
    QRect refreshed;
    QRect control;
  };

  // The colours a card is painted in.
  struct Colours {
    QColor background;
    QColor border;
    QColor focus;
    QColor text;
    QColor refreshing;
    QColor error;
  };

  explicit CardDelegate(QObject* parent = nullptr);

  // Whether the card at `index`, painted into `rect` with `font` and `direction`, has an enabled
  // control at `point`.
  static bool enabled_control_at(const QModelIndex& index, const QRect& rect, const QFont& font,
                                 Qt::LayoutDirection direction, const QPoint& point);

  // The size of every card, for a widget with `font`.
  static QSize card_size(const QFont& font);
  // The parts of a card painted into `rect` with `font`, laid out in `direction`.
  static Geometry geometry(const QRect& rect, const QFont& font, bool icon_control,
                           Qt::LayoutDirection direction = Qt::LeftToRight);
  static Colours colours(const QPalette& palette);

  // Which frame of the busy indicator to paint; the view steps it while cards refresh.
  void set_busy_phase(int phase) { busy_phase_ = phase; }
  // The card whose control the pointer is over, and the card whose control the left button went
  // down on (invalid for none): its control is painted hovered, and pressed while both hold.
  void set_hovered_control(const QModelIndex& index) { hovered_ = index; }
  void set_pressed_control(const QModelIndex& index) { pressed_ = index; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int busy_phase_ = 0;
  QPersistentModelIndex hovered_;
  QPersistentModelIndex pressed_;
};

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_CARD_DELEGATE_H_
