#include "card_view.h"

#include <QAccessible>
#include <QKeyEvent>

#include "card_accessible.h"

namespace desktop_dashboard {

CardView::CardView(QWidget* parent) : QListView(parent), delegate_(new CardDelegate(this)) {
  install_card_accessibility();
  setItemDelegate(delegate_);
  setViewMode(QListView::ListMode);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setUniformItemSizes(true);
  setSpacing(6);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionRectVisible(false);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setMouseTracking(false);
  connect(delegate_, &CardDelegate::refresh_requested, this, &CardView::refresh_requested);
  busy_timer_.setInterval(100);
  connect(&busy_timer_, &QTimer::timeout, this, [this] {
    delegate_->set_busy_phase(++busy_phase_);
    viewport()->update();
  });
}

void CardView::set_busy(bool busy) {
  if (busy == busy_timer_.isActive()) return;
  if (busy) {
    busy_timer_.start();
  } else {
    busy_timer_.stop();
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
