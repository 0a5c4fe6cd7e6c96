/*
 * Lays out and paints one card from its rectangle, the font and the model's roles. geometry() is
 * the one source of positions: paint() draws into its parts and enabled_control_at() tests a point
 * against the same control rectangle, so what is seen and what can be pressed agree. card_size()
 * adds up the same line heights, gaps and padding that geometry() steps through, so a change to
 * either must be matched in the other. The hovered and pressed cards and the busy phase are set
 * beforehand and only read while painting.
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

namespace desktop_dashboard {

namespace {

constexpr int kPadding = 10;
constexpr int kLineGap = 3;
// The least ratio readable() accepts, on a scale from 1 (equal luminance) to 21 (black on white).
constexpr double kMinimumContrast = 4.5;
// The dots of the busy ring, 30 degrees apart, and so the number of phases before it repeats.
constexpr int kBusyFrames = 12;

QFont bold(QFont font) {
  font.setBold(true);
  return font;
}

// Relative luminance of an sRGB colour, as contrast ratios are defined on it.
double luminance(const QColor& colour) {
  // Undoes the sRGB curve, because the weights below hold for linear light: a channel of 0.5
  // becomes about 0.214.
  const auto channel = [](double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  // The weights add up to 1, so white gives 1 and black 0.
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
         0.0722 * channel(colour.blueF());
}

// The lighter colour goes on top, so the order of the arguments does not matter. The 0.05 keeps
// the divisor above zero: white on black is 1.05 / 0.05 = 21.
double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `wanted`, moved step by step towards `text` (the palette's readable colour on `background`)
// until it stands out from `background` enough; `text` itself if it never does.
QColor readable(const QColor& wanted, const QColor& text, const QColor& background) {
  // Step 0 is the wanted colour itself, so one that already stands out comes back unchanged. Each
  // later step mixes in 5% more of the text colour.
  for (int step = 0; step <= 20; ++step) {
    const double t = step / 20.0;
    const QColor mixed = QColor::fromRgbF(
        static_cast<float>(wanted.redF() + (text.redF() - wanted.redF()) * t),
        static_cast<float>(wanted.greenF() + (text.greenF() - wanted.greenF()) * t),
        static_cast<float>(wanted.blueF() + (text.blueF() - wanted.blueF()) * t));
    if (contrast(mixed, background) >= kMinimumContrast) return mixed;
  }
  return text;
}

int control_height(const QFontMetrics& metrics) { return metrics.height() + 12; }

}  // namespace

CardDelegate::CardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize CardDelegate::card_size(const QFont& font) {
  const QFontMetrics metrics(font);
  const QFontMetrics bold_metrics(bold(font));
  // Two bold lines (id, state), two plain ones (message, refreshed) and a gap after each, the last
  // one above the control. With heights of 16 and 15 that is 32 + 30 + 12 = 74.
  const int lines = bold_metrics.height() * 2 + metrics.height() * 2 + kLineGap * 4;
  return {std::max(200, metrics.averageCharWidth() * 30),
          kPadding * 2 + lines + control_height(metrics)};
}

// Places the parts left to right from the top down, y moving past each line and its gap, and
// mirrors them at the end if asked.
CardDelegate::Geometry CardDelegate::geometry(const QRect& rect, const QFont& font,
                                              bool icon_control, Qt::LayoutDirection direction) {
  const QFontMetrics metrics(font);
  const QFontMetrics bold_metrics(bold(font));
  Geometry parts;
  // One pixel in on each side, so that cards whose rectangles touch show a gap of two pixels
  // between their frames.
  parts.frame = rect.adjusted(1, 1, -1, -1);
  const QRect inner = rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
  int y = inner.top();
  const int busy_size = bold_metrics.height();
  // QRect::right() is the last column inside, hence the + 1: with inner over columns 10 to 189 and
  // a size of 16, the square takes 174 to 189.
  parts.busy = QRect(inner.right() - busy_size + 1, y, busy_size, busy_size);
  // The busy square's room is kept free even when the card is not refreshing, so the id is not
  // elided differently when a refresh starts.
  parts.id = QRect(inner.left(), y, inner.width() - busy_size - kLineGap, bold_metrics.height());
  y += bold_metrics.height() + kLineGap;
  parts.state = QRect(inner.left(), y, inner.width(), bold_metrics.height());
  y += bold_metrics.height() + kLineGap;
  parts.message = QRect(inner.left(), y, inner.width(), metrics.height());
  y += metrics.height() + kLineGap;
  parts.refreshed = QRect(inner.left(), y, inner.width(), metrics.height());
  y += metrics.height() + kLineGap;
  const int height = control_height(metrics);
  // An icon control is square; a text one is measured from the translated word, so its width
  // follows the language.
  const int width =
      icon_control ? height : metrics.horizontalAdvance(CardDelegate::tr("Refresh")) + 28;
  parts.control = QRect(inner.left(), y, width, height);
  // Mirrors about the whole card: in a card over columns 0 to 199, a busy square at 174 to 189
  // moves to 10 to 25. The frame is left out because it is symmetric.
  if (direction == Qt::RightToLeft) {
    for (QRect* part :
         {&parts.id, &parts.busy, &parts.state, &parts.message, &parts.refreshed, &parts.control}) {
      *part = QStyle::visualRect(direction, rect, *part);
    }
  }
  return parts;
}

// Reads the Active group throughout, so a card keeps its colours when its window loses focus.
CardDelegate::Colours CardDelegate::colours(const QPalette& palette) {
  Colours colours;
  colours.background = palette.color(QPalette::Active, QPalette::Base);
  colours.border = palette.color(QPalette::Active, QPalette::Mid);
  colours.focus = palette.color(QPalette::Active, QPalette::Highlight);
  colours.text = palette.color(QPalette::Active, QPalette::Text);
  colours.refreshing =
      readable(palette.color(QPalette::Active, QPalette::Link), colours.text, colours.background);
  // On white this red reaches about 5.4:1 and stays as it is; on black it reaches only about 3.9:1
  // and is moved towards the text colour.
  colours.error = readable(QColor(0xd0, 0x20, 0x20), colours.text, colours.background);
  return colours;
}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  QSize size = card_size(option.font);
  if (card_width_ > 0) size.setWidth(card_width_);
  return size;
}

void CardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  const auto state =
      static_cast<dashboard::RefreshState>(index.data(CardListModel::StateRole).toInt());
  const bool has_control = index.data(CardListModel::HasControlRole).toBool();
  const bool icon_control = index.data(CardListModel::IconControlRole).toBool();
  const bool control_disabled = index.data(CardListModel::ControlDisabledRole).toBool();
  const Geometry parts = geometry(option.rect, option.font, icon_control, option.direction);
  // drawText takes its alignment as an int.
  const auto leading = static_cast<int>(
      (QStyle::visualAlignment(option.direction, Qt::AlignLeft) | Qt::AlignVCenter).toInt());
  const Colours colours = CardDelegate::colours(option.palette);
  const QFontMetrics metrics(option.font);

  // The view goes on to use this painter for other cards, so the pen, brush and font changed below
  // are put back by restore().
  painter->save();
  // Square corners and no antialiasing: a card's frame is most of what a repaint costs otherwise.
  const bool current = (option.state & QStyle::State_HasFocus) != 0;
  painter->fillRect(parts.frame, colours.background);
  painter->setPen(colours.border);
  painter->setBrush(Qt::NoBrush);
  // drawRect() with a one-pixel pen covers one pixel more than the rectangle's width and height,
  // hence the - 1.
  painter->drawRect(parts.frame.adjusted(0, 0, -1, -1));
  if (current) {
    // Drawn over the border, and one pixel further in so that the thicker line stays inside the
    // frame.
    painter->setPen(QPen(colours.focus, 2));
    painter->drawRect(parts.frame.adjusted(1, 1, -1, -1));
  }

  painter->setFont(bold(option.font));
  painter->setPen(colours.text);
  // Elided with the bold metrics, as the id is drawn bold; the plain ones could let it run into
  // the busy square.
  painter->drawText(parts.id, leading,
                    QFontMetrics(bold(option.font))
                        .elidedText(index.data(CardListModel::RecipientIdRole).toString(),
                                    Qt::ElideRight, parts.id.width()));

  QString state_text;
  QColor state_colour = colours.text;
  switch (state) {
    case dashboard::RefreshState::Idle:
      state_text = tr("Idle");
      break;
    case dashboard::RefreshState::Refreshing:
      state_text = tr("Refreshing");
      state_colour = colours.refreshing;
      break;
    case dashboard::RefreshState::Error:
      state_text = tr("Error");
      state_colour = colours.error;
      break;
  }
  painter->setPen(state_colour);
  painter->drawText(parts.state, leading, state_text);

  painter->setFont(option.font);
  const QString message = index.data(CardListModel::BriefMessageRole).toString();
  // Whether a message is painted depends on the text alone, not on the state. An empty one leaves
  // its line blank and the lines below stay put.
  if (!message.isEmpty()) {
    painter->setPen(colours.error);
    painter->drawText(parts.message, leading,
                      metrics.elidedText(message, Qt::ElideRight, parts.message.width()));
  }

  // An invalid time stands for no refresh yet. The age is worked out at each paint, so it is as
  // old as the last repaint.
  const QDateTime refreshed = index.data(CardListModel::LastRefreshedRole).toDateTime();
  painter->setPen(colours.text);
  painter->drawText(
      parts.refreshed, leading,
      refreshed.isValid()
          ? tr("Refreshed %1").arg(relative_time(refreshed, QDateTime::currentDateTime()))
          : tr("Not refreshed yet"));

  if (state == dashboard::RefreshState::Refreshing) {
    // A ring of dots with one bright dot that moves on each phase.
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Taken through QRectF, because QRect::center() rounds to a whole pixel and would set the ring
    // off centre.
    const QPointF centre = QRectF(parts.busy).center();
    const double radius = parts.busy.width() * 0.36;
    // Radius and dot together reach 0.45 of the width, inside the square's half. The floor of 1.5
    // applies below about 17 pixels.
    const double dot = std::max(1.5, parts.busy.width() * 0.09);
    painter->setPen(Qt::NoPen);
    for (int frame = 0; frame < kBusyFrames; ++frame) {
      const double angle = 2 * M_PI * frame / kBusyFrames;
      QColor colour = colours.refreshing;
      // The remainder lets the phase count on without end: phase 14 lights dot 2. A negative phase
      // would light none.
      if (frame != busy_phase_ % kBusyFrames) colour.setAlphaF(0.3F);
      painter->setBrush(colour);
      painter->drawEllipse(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)),
                           dot, dot);
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
  }

  if (has_control) {
    QStyleOptionButton button;
    button.rect = parts.control;
    button.palette = option.palette;
    button.fontMetrics = metrics;
    button.direction = option.direction;
    button.state = QStyle::State_Raised;
    if (control_disabled) {
      // The style takes its colours from the palette's current group.
      button.palette.setCurrentColorGroup(QPalette::Disabled);
    } else {
      button.state |= QStyle::State_Enabled;
      if (index == hovered_) button.state |= QStyle::State_MouseOver;
      // Drawn pressed while the button that went down on it is held over it, as a push button is.
      if (index == pressed_ && index == hovered_) button.state |= QStyle::State_Sunken;
    }
    // With no widget to paint for, the application's style draws the control.
    const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    if (icon_control) {
      button.icon = style->standardIcon(QStyle::SP_BrowserReload, nullptr, option.widget);
      // Leaves five pixels around the icon on each side.
      const int side = parts.control.height() - 10;
      button.iconSize = QSize(side, side);
    } else {
      button.text = tr("Refresh");
    }
    style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
  }
  painter->restore();
}

bool CardDelegate::enabled_control_at(const QModelIndex& index, const QRect& rect,
                                      const QFont& font, Qt::LayoutDirection direction,
                                      const QPoint& point) {
  // Validity and the two roles come first, so the fonts are measured only for a card whose control
  // could take the press. The rectangle, font and direction must be those given to paint(), or the
  // tested area is not the drawn one.
  return index.isValid() && index.data(CardListModel::HasControlRole).toBool() &&
         !index.data(CardListModel::ControlDisabledRole).toBool() &&
         geometry(rect, font, index.data(CardListModel::IconControlRole).toBool(), direction)
             .control.contains(point);
}

}  // namespace desktop_dashboard
