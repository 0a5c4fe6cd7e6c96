#include "dashboard_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QList>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <chrono>
#include <utility>

namespace desktop_dashboard {

namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");

}  // namespace

DashboardWindow::DashboardWindow(DashboardCards cards, RefreshRunner& runner, QWidget* parent)
    : QMainWindow(parent), model_(std::move(cards)), runner_(runner) {
  setWindowTitle(tr("Desktop dashboard"));

  refresh_all_ =
      new QAction(style()->standardIcon(QStyle::SP_BrowserReload), tr("&Refresh all"), this);
  refresh_all_->setObjectName(QStringLiteral("refresh-all"));
  // F5 wherever the focus is in the window, through the platform's refresh key bindings.
  QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Refresh);
  if (!keys.contains(QKeySequence(Qt::Key_F5))) keys.append(QKeySequence(Qt::Key_F5));
  refresh_all_->setShortcuts(keys);
  refresh_all_->setShortcutContext(Qt::WindowShortcut);
  refresh_all_->setStatusTip(tr("Refresh every card"));
  connect(refresh_all_, &QAction::triggered, this, [this] { refresh_all(); });

  auto* quit = new QAction(tr("&Quit"), this);
  quit->setShortcuts(QKeySequence::Quit);
  connect(quit, &QAction::triggered, this, &QWidget::close);

  QMenu* dashboard_menu = menuBar()->addMenu(tr("&Dashboard"));
  dashboard_menu->addAction(refresh_all_);
  dashboard_menu->addSeparator();
  dashboard_menu->addAction(quit);
  QToolBar* tools = addToolBar(tr("Dashboard"));
  tools->setObjectName(QStringLiteral("dashboard-tools"));
  tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tools->addAction(refresh_all_);

  view_ = new CardView;
  view_->setObjectName(QStringLiteral("cards"));
  view_->setAccessibleName(tr("Cards"));
  view_->setModel(&model_);
  setCentralWidget(view_);
  connect(view_, &CardView::refresh_requested, this, &DashboardWindow::refresh_row);
  if (model_.rowCount() > 0) view_->setCurrentIndex(model_.index(0));
  view_->setFocus();

  summary_ = new QLabel;
  summary_->setObjectName(QStringLiteral("summary"));
  // A narrow window cuts the summary short rather than growing to fit it.
  summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusBar()->addPermanentWidget(summary_, 1);
  connect(&model_, &CardListModel::summary_changed, this, &DashboardWindow::update_summary);
  update_summary();

  connect(&runner_, &RefreshRunner::answered, this, [this](const refresh::RefreshOutcome& outcome) {
    Q_ASSERT(QThread::currentThread() == thread());
    model_.apply(outcome, std::chrono::system_clock::now());
  });

  const QSettings settings;
  if (!restoreGeometry(settings.value(kGeometryKey).toByteArray())) {
    // Fits the screen whatever the number of cards: the view scrolls.
    QSize size(1000, 700);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      size = size.boundedTo(screen->availableSize() * 9 / 10);
    }
    resize(size);
  }
}

void DashboardWindow::refresh_card(std::string_view recipient_id) {
  refresh_row(model_.index_of(recipient_id));
}

void DashboardWindow::refresh_row(const QModelIndex& index) {
  if (!index.isValid()) return;
  send(model_.request_card_refresh(index.row()));
}

void DashboardWindow::refresh_all() { send(model_.request_refresh_all()); }

void DashboardWindow::send(std::optional<refresh::RefreshCommand> command) {
  if (command) runner_.send(std::move(*command));
}

void DashboardWindow::update_summary() {
  const DashboardCards& cards = model_.cards();
  const bool refresh_all_in_flight = cards.is_refresh_all_disabled();
  refresh_all_->setEnabled(!refresh_all_in_flight);
  const std::size_t refreshing = cards.refreshing_count();
  view_->set_busy(refreshing > 0);
  QString last = tr("never");
  if (const auto when = cards.last_refresh_all()) {
    last = QLocale().toString(
        QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(when->time_since_epoch()).count())
            .time(),
        QLocale::LongFormat);
  }
  const std::size_t count = cards.recipient_ids().size();
  summary_->setText(tr("%1 · %2 refreshing · %3 failed · last refresh-all: %4")
                        .arg(count == 1 ? tr("1 card") : tr("%1 cards").arg(count))
                        .arg(refreshing)
                        .arg(cards.failed_count())
                        .arg(last));
}

void DashboardWindow::closeEvent(QCloseEvent* event) {
  QSettings settings;
  settings.setValue(kGeometryKey, saveGeometry());
  QMainWindow::closeEvent(event);
}

}  // namespace desktop_dashboard
