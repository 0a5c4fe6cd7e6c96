/*
 * Paints the cards of a list and works out where their parts lie. For each card, paint reads the
 * model once into a Card, computes a Geometry and a set of Colours, and hands them to one step per
 * part. The same geometry answers hit tests in enabled_control_at, so the drawn and the pressable
 * button agree when both calls get the same rectangle, font, icon flag and direction. The hover,
 * press and busy phase members affect how the button and the ring look, but not the layout.
 */
#include "card_delegate.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "card_list_model.h"
#include "dashboard/card_view_state.h"
#include "relative_time.h"
#include "theme.h"

namespace desktop_dashboard {

namespace {

constexpr int kPadding = 10;
constexpr int kLineGap = 3;
// Both the number of dots in the busy ring and the number of phases in one turn.
constexpr int kBusyFrames = 12;

QFont bold(QFont font) {
  font.setBold(true);
  return font;
}

// Shared by card_size and geometry, so that the room reserved for the button equals the height it
// is given.
int control_height(const QFontMetrics& metrics) { return metrics.height() + 12; }

}  // namespace

CardDelegate::CardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize CardDelegate::card_size(const QFont& font) {
  const QFontMetrics metrics(font);
  const QFontMetrics bold_metrics(bold(font));
  // Must add up to what geometry lays out: two bold lines, one plain line and the gap after each.
  // With both fonts 16 pixels high this is 32 + 16 + 9 = 57; the padding of 20 and a control of 28
  // make the card 105 high.
  const int lines = bold_metrics.height() * 2 + metrics.height() + kLineGap * 3;
  // Thirty average characters wide, but at least 200: a 7 pixel average gives 210, a 6 pixel one
  // gives 200.
  return {std::max(200, metrics.averageCharWidth() * 30),
          kPadding * 2 + lines + control_height(metrics)};
}

// Stacks the parts from top to bottom, with y moving past each line and its gap. Everything is
// placed for left-to-right text first and mirrored at the end.
CardDelegate::Geometry CardDelegate::geometry(const QRect& rect, const QFont& font,
                                              bool icon_control, Qt::LayoutDirection direction) {
  const QFontMetrics metrics(font);
  const QFontMetrics bold_metrics(bold(font));
  Geometry parts;
  parts.frame = rect.adjusted(1, 1, -1, -1);
  const QRect inner = rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
  int y = inner.top();
  const int busy_size = bold_metrics.height();
  // QRect::right is the last pixel inside, hence the + 1. With the inner area covering 10 to 189
  // and a size of 16, the box starts at 174 and ends at 189.
  parts.busy = QRect(inner.right() - busy_size + 1, y, busy_size, busy_size);
  parts.id = QRect(inner.left(), y, inner.width() - busy_size - kLineGap, bold_metrics.height());
  y += bold_metrics.height() + kLineGap;
  parts.state = QRect(inner.left(), y, inner.width(), bold_metrics.height());
  y += bold_metrics.height() + kLineGap;
  parts.message = QRect(inner.left(), y, inner.width(), metrics.height());
  // Both texts share one line, as paint_detail draws either the one or the other.
  parts.refreshed = parts.message;
  y += metrics.height() + kLineGap;
  const int height = control_height(metrics);
  // An icon button is square; a text button fits its translated label plus a fixed margin.
  const int width =
      icon_control ? height : metrics.horizontalAdvance(CardDelegate::tr("Refresh")) + 28;
  parts.control = QRect(inner.left(), y, width, height);
  // The frame is left out of the mirroring because it is inset equally on both sides.
  if (direction == Qt::RightToLeft) {
    for (QRect* part :
         {&parts.id, &parts.busy, &parts.state, &parts.message, &parts.refreshed, &parts.control}) {
      *part = QStyle::visualRect(direction, rect, *part);
    }
  }
  return parts;
}

// Reads the Active group throughout, so cards keep their colours when the window is inactive.
CardDelegate::Colours CardDelegate::colours(const QPalette& palette) {
  Colours colours;
  colours.background = palette.color(QPalette::Active, QPalette::Base);
  colours.border = palette.color(QPalette::Active, QPalette::Mid);
  colours.focus = palette.color(QPalette::Active, QPalette::Highlight);
  colours.text = palette.color(QPalette::Active, QPalette::Text);
  colours.refreshing = refreshing_colour(palette);
  colours.error = readable_colour(QColor(0xd0, 0x20, 0x20), colours.text, colours.background);
  return colours;
}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  QSize size = card_size(option.font);
  // A positive card_width_ replaces only the width; the height still follows the font, as geometry
  // needs.
  if (card_width_ > 0) size.setWidth(card_width_);
  return size;
}

void CardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  const Card card(index);
  const Geometry parts = geometry(option.rect, option.font, card.icon_control, option.direction);
  const Colours colours = CardDelegate::colours(option.palette);
  // The steps below change the pen, brush and font, and the view goes on using the same painter
  // for other items.
  painter->save();
  // The frame must come first, since it fills the background that the other parts are drawn on.
  paint_frame(painter, parts, colours, (option.state & QStyle::State_HasFocus) != 0);
  paint_id(painter, option, card, parts, colours);
  paint_state(painter, option, card, parts, colours);
  paint_detail(painter, option, card, parts, colours);
  if (card.state == dashboard::RefreshState::Refreshing) paint_busy(painter, parts, colours);
  if (card.has_control) paint_control(painter, option, index, card, parts);
  painter->restore();
}

// A role the model does not supply reads as an empty text, false or an invalid date, the last of
// which refreshed_text shows as not refreshed yet.
CardDelegate::Card::Card(const QModelIndex& index)
    : state(static_cast<dashboard::RefreshState>(index.data(CardListModel::StateRole).toInt())),
      id(index.data(CardListModel::RecipientIdRole).toString()),
      message(index.data(CardListModel::BriefMessageRole).toString()),
      refreshed(index.data(CardListModel::LastRefreshedRole).toDateTime()),
      has_control(index.data(CardListModel::HasControlRole).toBool()),
      icon_control(index.data(CardListModel::IconControlRole).toBool()),
      control_disabled(index.data(CardListModel::ControlDisabledRole).toBool()) {}

QString CardDelegate::state_text(dashboard::RefreshState state) {
  switch (state) {
    case dashboard::RefreshState::Idle:
      // Leaves the switch for the return at the end, which also covers a number that matches no
      // enumerator. Having no default lets the compiler warn when a state is added.
      break;
    case dashboard::RefreshState::Refreshing:
      return tr("Refreshing");
    case dashboard::RefreshState::Error:
      return tr("Error");
  }
  return tr("Idle");
}

QString CardDelegate::refreshed_text(const QDateTime& refreshed) {
  return refreshed.isValid()
             ? tr("Refreshed %1").arg(relative_time(refreshed, QDateTime::currentDateTime()))
             : tr("Not refreshed yet");
}

namespace {

// drawText takes its alignment as an int: the leading edge of `direction`, centred vertically.
int leading(Qt::LayoutDirection direction) {
  // In a right-to-left layout visualAlignment turns the left alignment into a right one.
  return static_cast<int>(
      (QStyle::visualAlignment(direction, Qt::AlignLeft) | Qt::AlignVCenter).toInt());
}

}  // namespace

void CardDelegate::paint_frame(QPainter* painter, const Geometry& parts, const Colours& colours,
                               bool current) {
  // Square corners and no antialiasing: a card's frame is most of what a repaint costs otherwise.
  painter->fillRect(parts.frame, colours.background);
  painter->setPen(colours.border);
  painter->setBrush(Qt::NoBrush);
  // drawRect with a one pixel pen covers one pixel more than the rectangle's size, so the border
  // is shrunk by one to stay inside the filled frame.
  painter->drawRect(parts.frame.adjusted(0, 0, -1, -1));
  if (current) {
    painter->setPen(QPen(colours.focus, 2));
    // The two pixel pen straddles its line, so the rectangle moves in by one pixel to keep the
    // ring within the frame.
    painter->drawRect(parts.frame.adjusted(1, 1, -1, -1));
  }
}

void CardDelegate::paint_id(QPainter* painter, const QStyleOptionViewItem& option, const Card& card,
                            const Geometry& parts, const Colours& colours) {
  painter->setFont(bold(option.font));
  painter->setPen(colours.text);
  painter->drawText(
      parts.id, leading(option.direction),
      QFontMetrics(bold(option.font)).elidedText(card.id, Qt::ElideRight, parts.id.width()));
}

void CardDelegate::paint_state(QPainter* painter, const QStyleOptionViewItem& option,
                               const Card& card, const Geometry& parts, const Colours& colours) {
  QColor colour = colours.text;
  if (card.state == dashboard::RefreshState::Refreshing) colour = colours.refreshing;
  if (card.state == dashboard::RefreshState::Error) colour = colours.error;
  painter->setFont(bold(option.font));
  painter->setPen(colour);
  painter->drawText(parts.state, leading(option.direction),
                    QFontMetrics(bold(option.font))
                        .elidedText(state_text(card.state), Qt::ElideRight, parts.state.width()));
}

void CardDelegate::paint_detail(QPainter* painter, const QStyleOptionViewItem& option,
                                const Card& card, const Geometry& parts, const Colours& colours) {
  // One line: the message of a failed refresh, or else when the card last refreshed (the view's
  // tool tip there has the full time), so that no card has a blank line.
  const bool message = !card.message.isEmpty();
  painter->setFont(option.font);
  painter->setPen(message ? colours.error : colours.text);
  painter->drawText(parts.message, leading(option.direction),
                    QFontMetrics(option.font)
                        .elidedText(message ? card.message : refreshed_text(card.refreshed),
                                    Qt::ElideRight, parts.message.width()));
}

void CardDelegate::paint_busy(QPainter* painter, const Geometry& parts,
                              const Colours& colours) const {
  // A ring of dots with one bright dot that moves on each phase.
  painter->setRenderHint(QPainter::Antialiasing, true);
  // Converted to QRectF first, because the centre of a QRect is rounded to whole pixels and would
  // set the ring off centre.
  const QPointF centre = QRectF(parts.busy).center();
  // For a 20 pixel box the dots sit 7.2 from the centre with a radius of 1.8, reaching 9 of the 10
  // pixels available.
  const double radius = parts.busy.width() * 0.36;
  const double dot = std::max(1.5, parts.busy.width() * 0.09);
  painter->setPen(Qt::NoPen);
  for (int frame = 0; frame < kBusyFrames; ++frame) {
    // Frame 0 is at the right and, as y grows downwards, frame 3 is at the bottom, so the bright
    // dot runs clockwise.
    const double angle = 2 * M_PI * frame / kBusyFrames;
    QColor colour = colours.refreshing;
    // The remainder lets the phase keep counting past one turn: phase 14 lights dot 2.
    if (frame != busy_phase_ % kBusyFrames) colour.setAlphaF(0.3F);
    painter->setBrush(colour);
    painter->drawEllipse(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)), dot,
                         dot);
  }
  // The restore in paint comes only after the control is drawn, so the hint is switched off here
  // already.
  painter->setRenderHint(QPainter::Antialiasing, false);
}

void CardDelegate::paint_control(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index, const Card& card,
                                 const Geometry& parts) const {
  // There is no button widget; the option describes one, and the style draws it to match the
  // platform's push buttons.
  QStyleOptionButton button;
  button.rect = parts.control;
  button.palette = option.palette;
  button.fontMetrics = QFontMetrics(option.font);
  button.direction = option.direction;
  button.state = QStyle::State_Raised;
  if (card.control_disabled) {
    // The style takes its colours from the palette's current group.
    button.palette.setCurrentColorGroup(QPalette::Disabled);
  } else {
    button.state |= QStyle::State_Enabled;
    if (index == hovered_) button.state |= QStyle::State_MouseOver;
    // Drawn pressed while the button that went down on it is held over it, as a push button is.
    if (index == pressed_ && index == hovered_) button.state |= QStyle::State_Sunken;
  }
  // An option may come without a widget, in which case the application's style is used.
  const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
  if (card.icon_control) {
    button.icon = style->standardIcon(QStyle::SP_BrowserReload, nullptr, option.widget);
    // Leaves 5 pixels above and below the icon: a control 28 high gets an 18 pixel icon.
    const int side = parts.control.height() - 10;
    button.iconSize = QSize(side, side);
  } else {
    button.text = tr("Refresh");
  }
  style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
}

// Takes the item's rectangle and the point in the same coordinates. The index is checked before
// any role is read, and a disabled control counts as no hit, so a press there can be treated like
// one on the card.
bool CardDelegate::enabled_control_at(const QModelIndex& index, const QRect& rect,
                                      const QFont& font, Qt::LayoutDirection direction,
                                      const QPoint& point) {
  return index.isValid() && index.data(CardListModel::HasControlRole).toBool() &&
         !index.data(CardListModel::ControlDisabledRole).toBool() &&
         geometry(rect, font, index.data(CardListModel::IconControlRole).toBool(), direction)
             .control.contains(point);
}

}  // namespace desktop_dashboard
