#include "card_view.h"

#include <QAccessible>
#include <QDateTime>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QToolTip>
#include <algorithm>
#include <climits>

#include "card_accessible.h"
#include "card_list_model.h"
#include "dashboard/card_view_state.h"

namespace desktop_dashboard {

CardView::CardView(QWidget* parent) : QListView(parent), delegate_(new CardDelegate(this)) {
  install_card_accessibility();
  // A view does not take ownership of its delegate; the parent given at construction is what
  // deletes it.
  setItemDelegate(delegate_);
  setViewMode(QListView::ListMode);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  // Lets the view measure one card and reuse that size, which holds only while the delegate gives
  // every card the same size.
  setUniformItemSizes(true);
  setSpacing(6);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionRectVisible(false);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // For the hovered control.
  setMouseTracking(true);
  // "5 min ago" moves on by itself.
  clock_timer_.setInterval(30'000);
  // The timer drives a repaint of the whole viewport, as no model signal comes when only the age
  // of a time changes.
  connect(&clock_timer_, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
  clock_timer_.start();
  busy_timer_.setObjectName(QStringLiteral("busy-indicator-timer"));
  busy_timer_.setInterval(100);
  // The timer is left stopped here; set_busy starts it. The phase is not reset between runs, so
  // the indicator goes on from where it stopped.
  connect(&busy_timer_, &QTimer::timeout, this, [this] {
    delegate_->set_busy_phase(++busy_phase_);
    repaint_busy_indicators();
  });
}

std::optional<std::pair<int, int>> CardView::rows_in_sight() const {
  // Cards are laid out in rows with `spacing` between them, so a corner of the viewport may fall
  // in a gap: the first card met moving in from each corner bounds the rows in sight.
  const QRect area = viewport()->rect();
  // Probing at intervals of the spacing cannot jump over a card larger than that; with a spacing
  // of 6 the probes fall at 0, 6, 12 and so on. At least 1, since a step of 0 would never end the
  // loops.
  const int step = std::max(1, spacing());
  QModelIndex first;
  QModelIndex last;
  for (int y = 0; y < area.height() && !first.isValid(); y += step) {
    for (int x = 0; x < area.width() && !first.isValid(); x += step) {
      first = indexAt(QPoint(x, y));
    }
  }
  for (int y = area.bottom(); y >= 0 && !last.isValid(); y -= step) {
    for (int x = area.right(); x >= 0 && !last.isValid(); x -= step) {
      last = indexAt(QPoint(x, y));
    }
  }
  // No probe meets a card when, for example, the model is empty.
  if (!first.isValid() || !last.isValid()) return std::nullopt;
  return std::pair{std::min(first.row(), last.row()), std::max(first.row(), last.row())};
}

void CardView::repaint_busy_indicators() {
  const auto rows = rows_in_sight();
  if (!rows || model() == nullptr) return;
  for (int row = rows->first; row <= rows->second; ++row) {
    const QModelIndex index = model()->index(row, 0);
    if (index.data(CardListModel::StateRole).toInt() !=
        static_cast<int>(dashboard::RefreshState::Refreshing)) {
      continue;
    }
    // Only the indicator's rectangle is marked, and update() merges the marks into one later
    // paint, so a step costs little even with many cards refreshing.
    viewport()->update(CardDelegate::geometry(visualRect(index), font(),
                                              index.data(CardListModel::IconControlRole).toBool(),
                                              layoutDirection())
                           .busy);
  }
}

void CardView::resizeEvent(QResizeEvent* event) {
  // Not QListView's own: in its Adjust mode, any change of the viewport's width lays the cards out
  // again a tenth of a second later (for a window being resized by hand), and repaints them then.
  // The vertical scroll bar coming or going changes that width, as a filter that leaves no card, or
  // a screenful, takes it away; the cards were painted at once, and the late layout put them where
  // they were. Here the cards' places follow from the card width alone, which fit_cards_to_width
  // reckons as if the bar were shown and lays out again when it changes.
  QAbstractItemView::resizeEvent(event);  // NOLINT(bugprone-parent-virtual-call): skips QListView's
  fit_cards_to_width();
}

void CardView::fit_cards_to_width() {
  // The width as if the vertical scroll bar were shown, whether it is or not: a width that moved
  // with the bar could bring it and take it away again as the cards grow and shrink. The view
  // starts a row `spacing` in and pads each card with `spacing` on either side.
  const int width =
      contentsRect().width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - spacing();
  const int padding = 2 * spacing();
  // For example, with a spacing of 6, a preferred card of 240 and a width of 1000: 1000 / (240 +
  // 12) gives 3 columns, and each card becomes 1000 / 3 - 12 = 321 wide. A width below one card
  // still gives 1 column, which avoids dividing by zero on the next line.
  const int columns = std::max(1, width / (CardDelegate::card_size(font()).width() + padding));
  const int card = std::max(CardDelegate::kNarrowestCard, width / columns - padding);
  // Most small resizes that leave the width as it was need no new layout from here.
  if (card == delegate_->card_width()) return;
  delegate_->set_card_width(card);
  scheduleDelayedItemsLayout();
}

void CardView::set_busy(bool busy) {
  // Starting a running QTimer restarts its interval, so calls closer together than that interval
  // would keep the indicator from ever stepping.
  if (busy == busy_timer_.isActive()) return;
  if (busy) {
    busy_timer_.start();
  } else {
    busy_timer_.stop();
  }
}

void CardView::setModel(QAbstractItemModel* model) {
  for (const QMetaObject::Connection& connection : model_connections_) disconnect(connection);
  model_connections_.clear();
  QListView::setModel(model);
  if (auto* accessible =
          dynamic_cast<CardViewAccessible*>(QAccessible::queryAccessibleInterface(this))) {
    accessible->rows_known();
  }
  if (model == nullptr) return;
  model_connections_ << connect(
      model, &QAbstractItemModel::rowsInserted, this,
      [this](const QModelIndex& /*parent*/, int first, int /*last*/) { cards_moved(first); });
  model_connections_ << connect(
      model, &QAbstractItemModel::rowsRemoved, this,
      [this](const QModelIndex& /*parent*/, int first, int /*last*/) { cards_moved(first); });
  model_connections_ << connect(model, &QAbstractItemModel::layoutChanged, this,
                                [this] { cards_moved(0); });
  model_connections_ << connect(model, &QAbstractItemModel::modelReset, this,
                                [this] { cards_moved(0); });
}

void CardView::cards_moved(int first) {
  if (auto* accessible =
          dynamic_cast<CardViewAccessible*>(QAccessible::queryAccessibleInterface(this))) {
    accessible->rows_changed();
    accessible->cards_changed(first, INT_MAX);
  }
}

void CardView::scrollContentsBy(int dx, int dy) {
  QListView::scrollContentsBy(dx, dy);
  if (auto* accessible =
          dynamic_cast<CardViewAccessible*>(QAccessible::queryAccessibleInterface(this))) {
    if (const auto rows = rows_in_sight()) accessible->cards_changed(rows->first, rows->second);
  }
}

void CardView::dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                           const QList<int>& roles) {
  QListView::dataChanged(top_left, bottom_right, roles);
  // Cheap with no assistive tool: then no card has an accessible object to tell.
  if (auto* accessible =
          dynamic_cast<CardViewAccessible*>(QAccessible::queryAccessibleInterface(this))) {
    accessible->cards_changed(top_left.row(), bottom_right.row());
  }
}

// Hovering, pressing and releasing all ask here, so a control disabled between press and release
// gives an invalid index and no request.
QModelIndex CardView::control_at(const QPoint& point) const {
  const QModelIndex index = indexAt(point);
  return CardDelegate::enabled_control_at(index, visualRect(index), font(), layoutDirection(),
                                          point)
             ? index
             : QModelIndex();
}

void CardView::set_hovered(const QModelIndex& index) {
  if (index == hovered_) return;
  // The old card must be marked for repainting before hovered_ is overwritten, or it would stay
  // drawn as hovered. The index is persistent, so it follows its card when rows move.
  if (hovered_.isValid()) viewport()->update(visualRect(hovered_));
  hovered_ = index;
  delegate_->set_hovered_control(index);
  if (index.isValid()) viewport()->update(visualRect(index));
}

void CardView::set_pressed(const QModelIndex& index) {
  if (index == pressed_) return;
  if (pressed_.isValid()) viewport()->update(visualRect(pressed_));
  pressed_ = index;
  delegate_->set_pressed_control(index);
  if (index.isValid()) viewport()->update(visualRect(index));
}

void CardView::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  // Set here too, as a press can come without a move before it.
  set_hovered(control_at(point));
  if (event->button() == Qt::LeftButton) set_pressed(control_at(point));
  QListView::mousePressEvent(event);
}

void CardView::mouseMoveEvent(QMouseEvent* event) {
  set_hovered(control_at(event->position().toPoint()));
  QListView::mouseMoveEvent(event);
}

void CardView::mouseReleaseEvent(QMouseEvent* event) {
  const QModelIndex released = control_at(event->position().toPoint());
  // Copied before set_pressed clears it, for the comparison below. Pressing on row 2's control and
  // letting go on row 3's gives two different indexes, so nothing is asked for.
  const QModelIndex pressed = pressed_;
  if (event->button() == Qt::LeftButton) set_pressed(QModelIndex());
  QListView::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && pressed.isValid() && released == pressed) {
    // Emitted last, once the base class is done with the event, since a receiver may change the
    // model.
    emit refresh_requested(pressed);
  }
}

void CardView::leaveEvent(QEvent* event) {
  // Clears the hover alone; a held press lasts until the left button comes up.
  set_hovered(QModelIndex());
  QListView::leaveEvent(event);
}

bool CardView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid()) {
      const CardDelegate::Geometry parts = CardDelegate::geometry(
          visualRect(index), font(), index.data(CardListModel::IconControlRole).toBool(),
          layoutDirection());
      const QDateTime refreshed = index.data(CardListModel::LastRefreshedRole).toDateTime();
      QString tip;
      if (index.data(CardListModel::IconControlRole).toBool() &&
          parts.control.contains(help->pos())) {
        tip = tr("Refresh %1").arg(index.data(CardListModel::RecipientIdRole).toString());
      } else if (refreshed.isValid() && parts.refreshed.contains(help->pos()) &&
                 index.data(CardListModel::BriefMessageRole).toString().isEmpty()) {
        tip = QLocale().toString(refreshed, QLocale::LongFormat);
      }
      if (!tip.isEmpty()) {
        QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
        return true;
      }
    }
  }
  return QListView::viewportEvent(event);
}

void CardView::keyPressEvent(QKeyEvent* event) {
  // Copy is the window's: it copies a card's message. A list view would copy the card's id when
  // the card has no message, and the same keys would then copy different kinds of text.
  if (event->matches(QKeySequence::Copy)) {
    event->accept();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter on the numeric keypad arrives with KeypadModifier, so it must be let through as
      // well. With Ctrl, Shift or another modifier the key goes to the list view.
      if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (currentIndex().isValid()) emit refresh_requested(currentIndex());
        event->accept();
        return;
      }
      break;
    default:
      break;
  }
  QListView::keyPressEvent(event);
}

}  // namespace desktop_dashboard
