// CardDelegate: paints one dashboard card of a CardListModel and turns a click on the card's
// refresh control into a request. Every card has the same size, whatever it shows: a message that
// does not fit is elided (the model's tool tip has all of it), so the layout never moves when a
// card changes.
//
// The view decides what the mouse does (card_view.h); the delegate paints the control it is told is
// hovered or pressed.
//
// A card shows, top to bottom: its id with a busy indicator while it refreshes; its state (Idle,
// Refreshing, Error); one line with the message of a failed refresh, or else how long ago it last
// refreshed successfully ("Refreshed 5 min ago"; the view's tool tip there has the full time); and
// its refresh control, a push button or an icon, painted disabled while the card refreshes. Every
// line that does not fit ends in an ellipsis.
//
// Right to left (the option's direction, which follows the view's), every part is mirrored inside
// its card and the texts are aligned to the right.
//
// Colours come from the palette of the widget painted on. The refreshing and error colours are the
// theme's (refreshing_colour in theme.h) and a red, each moved towards the palette's text colour
// until it stands out from the card's background by at least 4.5:1, so that they stay readable
// under light and dark palettes alike.
//
// Threads and ownership: a delegate belongs to the UI thread; it keeps no card state of its own.
#ifndef DESKTOP_DASHBOARD_CARD_DELEGATE_H_
#define DESKTOP_DASHBOARD_CARD_DELEGATE_H_

#include <QColor>
#include <QDateTime>
#include <QPersistentModelIndex>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

#include "dashboard/card_view_state.h"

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
    // The one line under the state: the message where the card has one, else its last refresh.
    QRect message;
    QRect refreshed;  // the same line as `message`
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

  // The size of every card, for a widget with `font`, at its preferred width; the view may make
  // them wider, to share its width, or narrower, down to kNarrowestCard.
  static QSize card_size(const QFont& font);
  static constexpr int kNarrowestCard = 100;
  // Every card's width from now on; 0 for the preferred width.
  void set_card_width(int width) { card_width_ = width; }
  int card_width() const { return card_width_; }
  // The parts of a card painted into `rect` with `font`, laid out in `direction`.
  static Geometry geometry(const QRect& rect, const QFont& font, bool icon_control,
                           Qt::LayoutDirection direction = Qt::LeftToRight);
  static Colours colours(const QPalette& palette);
  // The words a card shows for its state, and for when it last refreshed (invalid for never).
  static QString state_text(dashboard::RefreshState state);
  static QString refreshed_text(const QDateTime& refreshed);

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
  // What a card's roles say, read once for each paint.
  struct Card {
    explicit Card(const QModelIndex& index);
    dashboard::RefreshState state;
    QString id;
    QString message;
    QDateTime refreshed;
    bool has_control;
    bool icon_control;
    bool control_disabled;
  };

  static void paint_frame(QPainter* painter, const Geometry& parts, const Colours& colours,
                          bool current);
  static void paint_id(QPainter* painter, const QStyleOptionViewItem& option, const Card& card,
                       const Geometry& parts, const Colours& colours);
  static void paint_state(QPainter* painter, const QStyleOptionViewItem& option, const Card& card,
                          const Geometry& parts, const Colours& colours);
  static void paint_detail(QPainter* painter, const QStyleOptionViewItem& option, const Card& card,
                           const Geometry& parts, const Colours& colours);
  void paint_busy(QPainter* painter, const Geometry& parts, const Colours& colours) const;
  void paint_control(QPainter* painter, const QStyleOptionViewItem& option,
                     const QModelIndex& index, const Card& card, const Geometry& parts) const;

  int busy_phase_ = 0;
  int card_width_ = 0;
  QPersistentModelIndex hovered_;
  QPersistentModelIndex pressed_;
};

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_CARD_DELEGATE_H_
