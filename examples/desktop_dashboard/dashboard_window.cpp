#include "dashboard_window.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "dashboard/card_view_state.h"

namespace desktop_dashboard {

namespace {

constexpr int kColumns = 3;

QString to_qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The colour a state is drawn in.
QString state_style(dashboard::RefreshState state) {
  switch (state) {
    case dashboard::RefreshState::Idle:
      return QStringLiteral("color: #4d4d4d;");
    case dashboard::RefreshState::Refreshing:
      return QStringLiteral("color: #1f5fbf; font-weight: bold;");
    case dashboard::RefreshState::Error:
      return QStringLiteral("color: #b00020; font-weight: bold;");
  }
  return {};
}

}  // namespace

QString DashboardWindow::object_name(std::string_view part, std::string_view recipient_id) {
  return to_qstring(part) + QLatin1Char(':') + to_qstring(recipient_id);
}

DashboardWindow::DashboardWindow(DashboardCards cards, RefreshRunner& runner, QWidget* parent)
    : QWidget(parent), cards_(std::move(cards)), runner_(runner) {
  setWindowTitle(QStringLiteral("Desktop dashboard"));

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Recipients"));
  title->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold;"));
  top->addWidget(title);
  top->addStretch();
  refresh_all_control_ = new QPushButton(QStringLiteral("Refresh all (F5)"));
  refresh_all_control_->setObjectName(QStringLiteral("refresh-all"));
  top->addWidget(refresh_all_control_);
  layout->addLayout(top);
  connect(refresh_all_control_, &QPushButton::clicked, this, [this] { refresh_all(); });

  // F5 wherever the focus is in the window, through the platform's refresh key bindings.
  refresh_all_key_ = new QAction(QStringLiteral("Refresh all"), this);
  refresh_all_key_->setShortcuts(QKeySequence::Refresh);
  if (!refresh_all_key_->shortcuts().contains(QKeySequence(Qt::Key_F5))) {
    QList<QKeySequence> keys = refresh_all_key_->shortcuts();
    keys.append(QKeySequence(Qt::Key_F5));
    refresh_all_key_->setShortcuts(keys);
  }
  addAction(refresh_all_key_);
  connect(refresh_all_key_, &QAction::triggered, this, [this] { refresh_all(); });

  auto* quit = new QAction(QStringLiteral("Quit"), this);
  quit->setShortcuts(QKeySequence::Quit);
  addAction(quit);
  connect(quit, &QAction::triggered, this, &QWidget::close);

  auto* grid = new QGridLayout;
  int index = 0;
  for (const std::string& recipient_id : cards_.recipient_ids()) {
    auto* frame = new QFrame;
    frame->setObjectName(object_name("card", recipient_id));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setMinimumWidth(180);
    auto* card_layout = new QVBoxLayout(frame);
    // Ids and messages are shown as they are: a QLabel would otherwise render text that looks like
    // markup as rich text.
    auto* id = new QLabel(to_qstring(recipient_id));
    id->setTextFormat(Qt::PlainText);
    id->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold;"));
    card_layout->addWidget(id);

    CardWidgets widgets{recipient_id};
    widgets.state = new QLabel;
    widgets.state->setObjectName(object_name("state", recipient_id));
    card_layout->addWidget(widgets.state);
    widgets.message = new QLabel;
    widgets.message->setObjectName(object_name("message", recipient_id));
    widgets.message->setTextFormat(Qt::PlainText);
    widgets.message->setWordWrap(true);
    widgets.message->setStyleSheet(QStringLiteral("color: #b00020;"));
    card_layout->addWidget(widgets.message);
    card_layout->addStretch();

    // Button and Icon both show a control, and are told apart only by how it looks.
    const dashboard::RefreshControl control = cards_.card(recipient_id).refresh_control;
    if (control == dashboard::RefreshControl::Icon) {
      auto* button = new QToolButton;
      button->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
      button->setToolTip(QStringLiteral("Refresh ") + to_qstring(recipient_id));
      widgets.control = button;
    } else {
      widgets.control = new QPushButton(QStringLiteral("Refresh"));
    }
    widgets.control->setObjectName(object_name("refresh", recipient_id));
    card_layout->addWidget(widgets.control, 0, Qt::AlignLeft);
    connect(widgets.control, &QAbstractButton::clicked, this,
            [this, recipient_id] { refresh_card(recipient_id); });

    grid->addWidget(frame, index / kColumns, index % kColumns);
    card_widgets_.push_back(std::move(widgets));
    ++index;
  }
  layout->addLayout(grid);
  layout->addStretch();

  connect(&runner_, &RefreshRunner::answered, this,
          [this](const refresh::RefreshOutcome& outcome) { apply(outcome); });
  redraw();
}

void DashboardWindow::refresh_card(std::string_view recipient_id) {
  send(cards_.request_card_refresh(recipient_id));
}

void DashboardWindow::refresh_all() { send(cards_.request_refresh_all()); }

void DashboardWindow::send(std::optional<refresh::RefreshCommand> command) {
  if (!command) return;
  runner_.send(std::move(*command));
  redraw();
}

void DashboardWindow::apply(const refresh::RefreshOutcome& outcome) {
  Q_ASSERT(QThread::currentThread() == thread());
  cards_.apply(outcome);
  redraw();
}

void DashboardWindow::redraw() {
  for (const CardWidgets& widgets : card_widgets_) {
    const dashboard::CardViewState& card = cards_.card(widgets.recipient_id);
    widgets.state->setText(to_qstring(dashboard::to_string(card.refresh_state)));
    widgets.state->setStyleSheet(state_style(card.refresh_state));
    const bool shows_message =
        card.refresh_state == dashboard::RefreshState::Error && card.error_message.has_value();
    widgets.message->setText(shows_message ? to_qstring(*card.error_message) : QString());
    widgets.message->setVisible(shows_message);
    widgets.control->setVisible(card.should_show_refresh_control());
    widgets.control->setEnabled(!card.is_refresh_disabled());
  }
  refresh_all_control_->setEnabled(!cards_.is_refresh_all_disabled());
  refresh_all_key_->setEnabled(!cards_.is_refresh_all_disabled());
}

}  // namespace desktop_dashboard
