#include "dashboard_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <utility>
#include <variant>

namespace desktop_dashboard {

namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kThemeKey = QStringLiteral("window/theme");

}  // namespace

DashboardWindow::DashboardWindow(std::span<const session::CardSetup> cards, RefreshRunner& runner,
                                 std::chrono::milliseconds timeout, QWidget* parent)
    : QMainWindow(parent), model_(cards, timeout, this), filter_(model_, this), runner_(runner) {
  model_.setObjectName(QStringLiteral("card-model"));
  filter_.setObjectName(QStringLiteral("card-filter"));
  setWindowTitle(tr("Desktop dashboard"));
  create_actions();
  create_menus();
  create_cards();
  create_status_bar();
  read_settings();

  connect(&runner_, &RefreshRunner::answered, this,
          [this](session::Ticket ticket, const refresh::RefreshOutcome& outcome) {
            Q_ASSERT(QThread::currentThread() == thread());
            model_.answer(ticket, outcome, session::Clock::now());
          });
  // Whatever ended requests (a deadline, a cancel) calls their calls off, so that none holds a
  // worker.
  connect(&model_, &CardListModel::summary_changed, this,
          [this] { runner_.call_off_ended(model_.session()); });
  deadline_timer_.setSingleShot(true);
  deadline_timer_.setObjectName(QStringLiteral("deadline-timer"));
  connect(&deadline_timer_, &QTimer::timeout, this, &DashboardWindow::expire_due);
}

void DashboardWindow::create_actions() {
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

  cancel_refresh_all_ =
      new QAction(style()->standardIcon(QStyle::SP_BrowserStop), tr("&Cancel refresh-all"), this);
  cancel_refresh_all_->setObjectName(QStringLiteral("cancel-refresh-all"));
  cancel_refresh_all_->setStatusTip(
      tr("Stop waiting for the refresh-all: every card shows what it showed before"));
  connect(cancel_refresh_all_, &QAction::triggered, this, [this] { model_.cancel_refresh_all(); });

  refresh_failed_ = new QAction(tr("Refresh &failed cards"), this);
  refresh_failed_->setObjectName(QStringLiteral("refresh-failed"));
  refresh_failed_->setStatusTip(tr("Refresh every card in Error, each on its own"));
  connect(refresh_failed_, &QAction::triggered, this, [this] {
    for (const session::Request& request : model_.request_failed_refreshes(session::Clock::now())) {
      runner_.send(request.ticket, request.command);
    }
  });

  // The current card's actions: its context menu and the keys on the cards.
  refresh_card_ = new QAction(tr("&Refresh"), this);
  refresh_card_->setObjectName(QStringLiteral("refresh-card"));
  connect(refresh_card_, &QAction::triggered, this, [this] { refresh_row(view_->currentIndex()); });
  cancel_card_ = new QAction(tr("&Cancel refresh"), this);
  cancel_card_->setObjectName(QStringLiteral("cancel-card"));
  cancel_card_->setShortcut(QKeySequence(Qt::Key_Escape));
  // Only on the cards: Escape elsewhere (a menu, a dialog) keeps its own meaning.
  cancel_card_->setShortcutContext(Qt::WidgetShortcut);
  connect(cancel_card_, &QAction::triggered, this,
          [this] { model_.cancel_card_refresh(model_row(view_->currentIndex())); });

  copy_message_ = new QAction(tr("C&opy message"), this);
  copy_message_->setObjectName(QStringLiteral("copy-message"));
  copy_message_->setShortcut(QKeySequence::Copy);
  copy_message_->setShortcutContext(Qt::WidgetShortcut);
  connect(copy_message_, &QAction::triggered, this, [this] {
    const QString message = view_->currentIndex().data(CardListModel::MessageRole).toString();
    if (!message.isEmpty()) QGuiApplication::clipboard()->setText(message);
  });

  themes_ = new QActionGroup(this);
  themes_->setExclusive(true);
  const struct {
    Theme theme;
    QString text;
  } themes[] = {
      {Theme::System, tr("&System")}, {Theme::Light, tr("&Light")}, {Theme::Dark, tr("&Dark")}};
  for (const auto& [theme, text] : themes) {
    QAction* action = themes_->addAction(text);
    action->setObjectName(QStringLiteral("theme-") + theme_key(theme));
    action->setCheckable(true);
    action->setData(theme_key(theme));
    connect(action, &QAction::triggered, this, [this, theme = theme] { choose_theme(theme); });
  }

  find_ = new QAction(tr("&Filter cards"), this);
  find_->setObjectName(QStringLiteral("find"));
  find_->setShortcuts(QKeySequence::Find);
  find_->setStatusTip(tr("Show only the cards whose id or message holds a text"));
  connect(find_, &QAction::triggered, this, [this] {
    filter_text_->setFocus(Qt::ShortcutFocusReason);
    filter_text_->selectAll();
  });

  quit_ = new QAction(tr("&Quit"), this);
  quit_->setObjectName(QStringLiteral("quit"));
  quit_->setShortcuts(QKeySequence::Quit);
  connect(quit_, &QAction::triggered, this, &QWidget::close);
}

void DashboardWindow::create_menus() {
  QMenu* dashboard_menu = menuBar()->addMenu(tr("&Dashboard"));
  dashboard_menu->setObjectName(QStringLiteral("dashboard-menu"));
  dashboard_menu->addAction(refresh_all_);
  dashboard_menu->addAction(refresh_failed_);
  dashboard_menu->addAction(cancel_refresh_all_);
  dashboard_menu->addSeparator();
  dashboard_menu->addAction(quit_);
  QMenu* view_menu = menuBar()->addMenu(tr("&View"));
  view_menu->setObjectName(QStringLiteral("view-menu"));
  view_menu->addAction(find_);
  QMenu* theme_menu = view_menu->addMenu(tr("&Theme"));
  theme_menu->addActions(themes_->actions());
  QToolBar* tools = addToolBar(tr("Dashboard"));
  tools->setObjectName(QStringLiteral("dashboard-tools"));
  tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tools->addAction(refresh_all_);
  tools->addAction(refresh_failed_);
  tools->addAction(cancel_refresh_all_);
  // The button that shows the actions a narrow tool bar has no room for.
  if (auto* more = tools->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
    more->setAccessibleName(tr("More tools"));
    more->setToolTip(tr("More tools"));
  }

  card_menu_ = new QMenu(this);
  card_menu_->setObjectName(QStringLiteral("card-menu"));
  card_menu_->addAction(refresh_card_);
  card_menu_->addAction(cancel_card_);
  card_menu_->addSeparator();
  card_menu_->addAction(copy_message_);
}

void DashboardWindow::create_cards() {
  view_ = new CardView;
  view_->setObjectName(QStringLiteral("cards"));
  view_->setAccessibleName(tr("Cards"));
  view_->setModel(&filter_);
  view_->addAction(cancel_card_);
  view_->addAction(copy_message_);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);

  failure_bar_ = new QFrame;
  failure_bar_->setObjectName(QStringLiteral("refresh-all-failure"));
  failure_bar_->setFrameShape(QFrame::StyledPanel);
  failure_bar_->setAccessibleName(tr("Refresh-all failed"));
  failure_text_ = new QLabel;
  failure_text_->setObjectName(QStringLiteral("refresh-all-failure-text"));
  // A long message is cut short here, with its ellipsis; the tool tip holds it whole.
  failure_text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  failure_text_->setTextFormat(Qt::PlainText);
  failure_text_->installEventFilter(this);
  auto* retry = new QPushButton(tr("&Retry"));
  retry->setObjectName(QStringLiteral("retry"));
  retry->setToolTip(tr("Refresh every card again"));
  connect(retry, &QPushButton::clicked, this, &DashboardWindow::refresh_all);
  auto* dismiss = new QToolButton;
  dismiss->setObjectName(QStringLiteral("dismiss"));
  dismiss->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  dismiss->setAccessibleName(tr("Dismiss"));
  dismiss->setToolTip(tr("Dismiss"));
  connect(dismiss, &QToolButton::clicked, this, [this] {
    dismissed_failure_ = model_.refresh_all_failure();
    update_failure_bar();
  });
  auto* bar_layout = new QHBoxLayout(failure_bar_);
  bar_layout->addWidget(failure_text_, 1);
  bar_layout->addWidget(retry);
  bar_layout->addWidget(dismiss);
  failure_bar_->hide();

  // The filter: a field and a state choice, above the cards. Both shrink with a narrow window, the
  // field to a few characters and the choice to its shortest item.
  auto* filter_bar = new QWidget;
  filter_bar->setObjectName(QStringLiteral("filter-bar"));
  filter_text_ = new QLineEdit;
  filter_text_->setObjectName(QStringLiteral("filter-text"));
  filter_text_->setAccessibleName(tr("Filter cards"));
  filter_text_->setPlaceholderText(tr("Filter by id or message"));
  filter_text_->setToolTip(tr("Show only the cards whose id or message holds this text (%1)")
                               .arg(find_->shortcut().toString(QKeySequence::NativeText)));
  filter_text_->setClearButtonEnabled(true);
  // The field's clear button, which Qt leaves nameless.
  for (auto* clear : filter_text_->findChildren<QToolButton*>()) {
    clear->setAccessibleName(tr("Clear the filter"));
    clear->setToolTip(tr("Clear the filter"));
  }
  filter_text_->setMinimumWidth(filter_text_->fontMetrics().averageCharWidth() * 4);
  connect(filter_text_, &QLineEdit::textChanged, this, &DashboardWindow::apply_filter);
  // Enter takes the keyboard to the cards, where Space and Enter refresh the current one.
  connect(filter_text_, &QLineEdit::returnPressed, this, [this] { view_->setFocus(); });
  state_choice_ = new QComboBox;
  state_choice_->setObjectName(QStringLiteral("state-choice"));
  state_choice_->setAccessibleName(tr("Show cards"));
  state_choice_->setToolTip(tr("Show cards"));
  // The list that drops down, which an accessible tool lists as the choice's child.
  state_choice_->view()->setAccessibleName(tr("Show cards"));
  state_choice_->addItem(tr("All cards"), static_cast<int>(CardFilterModel::StateChoice::All));
  // Each item says what it shows: on Linux, a screen reader names the choice by its item.
  state_choice_->addItem(tr("Failed cards"),
                         static_cast<int>(CardFilterModel::StateChoice::Failed));
  state_choice_->addItem(tr("Refreshing cards"),
                         static_cast<int>(CardFilterModel::StateChoice::Refreshing));
  state_choice_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  state_choice_->setMinimumContentsLength(4);
  connect(state_choice_, &QComboBox::currentIndexChanged, this, &DashboardWindow::apply_filter);
  auto* filter_layout = new QHBoxLayout(filter_bar);
  filter_layout->addWidget(filter_text_, 1);
  filter_layout->addWidget(state_choice_);

  auto* centre = new QWidget;
  auto* layout = new QVBoxLayout(centre);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(filter_bar);
  layout->addWidget(failure_bar_);
  layout->addWidget(view_, 1);
  setCentralWidget(centre);
  setTabOrder(filter_text_, state_choice_);
  setTabOrder(state_choice_, view_);
  connect(view_, &CardView::refresh_requested, this, &DashboardWindow::refresh_row);
  connect(view_, &QWidget::customContextMenuRequested, this, &DashboardWindow::show_card_menu);
  connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &DashboardWindow::update_card_actions);
  // A card that leaves the view, by a change of the filter or of its state, may be the current
  // one; another shown card becomes current, so that the keys on the cards still act on one. The
  // filter tells of every such change as a layout change.
  connect(&filter_, &QAbstractItemModel::layoutChanged, this,
          &DashboardWindow::keep_a_current_card);
  if (filter_.rowCount() > 0) view_->setCurrentIndex(filter_.index(0, 0));
  view_->setFocus();
}

void DashboardWindow::create_status_bar() {
  summary_ = new QLabel;
  summary_->setObjectName(QStringLiteral("summary"));
  // A narrow window cuts the summary short rather than growing to fit it.
  summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusBar()->addPermanentWidget(summary_, 1);
  connect(&model_, &CardListModel::summary_changed, this, &DashboardWindow::update_summary);
  update_summary();
}

void DashboardWindow::read_settings() {
  const QSettings settings;
  const Theme theme = theme_from_key(settings.value(kThemeKey).toString()).value_or(Theme::System);
  for (QAction* action : themes_->actions()) {
    action->setChecked(action->data().toString() == theme_key(theme));
  }
  apply_theme(theme);
  if (!restoreGeometry(settings.value(kGeometryKey).toByteArray())) {
    // Fits the screen whatever the number of cards: the view scrolls.
    QSize size(1000, 700);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      size = size.boundedTo(screen->availableSize() * 9 / 10);
    }
    resize(size);
  }
}

void DashboardWindow::write_settings() const {
  QSettings settings;
  settings.setValue(kGeometryKey, saveGeometry());
}

void DashboardWindow::choose_theme(Theme theme) {
  apply_theme(theme);
  QSettings settings;
  settings.setValue(kThemeKey, theme_key(theme));
}

void DashboardWindow::refresh_card(std::string_view recipient_id) {
  const QModelIndex index = model_.index_of(recipient_id);
  if (!index.isValid()) return;
  send(model_.request_card_refresh(index.row(), session::Clock::now()));
}

int DashboardWindow::model_row(const QModelIndex& shown) const {
  return shown.isValid() ? filter_.mapToSource(shown).row() : -1;
}

void DashboardWindow::refresh_row(const QModelIndex& shown) {
  const int row = model_row(shown);
  if (row < 0) return;
  send(model_.request_card_refresh(row, session::Clock::now()));
}

void DashboardWindow::apply_filter() {
  filter_.set_state_choice(
      static_cast<CardFilterModel::StateChoice>(state_choice_->currentData().toInt()));
  filter_.set_text(filter_text_->text());
}

void DashboardWindow::keep_a_current_card() {
  if (!view_->currentIndex().isValid() && filter_.rowCount() > 0) {
    view_->setCurrentIndex(filter_.index(0, 0));
  }
  update_card_actions();
}

void DashboardWindow::refresh_all() {
  dismissed_failure_.clear();
  send(model_.request_refresh_all(session::Clock::now()));
}

void DashboardWindow::send(const session::RequestResult& result) {
  if (const auto* request = std::get_if<session::Request>(&result)) {
    runner_.send(request->ticket, request->command);
  }
}

void DashboardWindow::show_card_menu(const QPoint& position) {
  const QModelIndex index = view_->indexAt(position);
  if (!index.isValid()) return;
  // The menu acts on the card it was opened on, which becomes the current card, as a right click
  // does in a file manager.
  view_->setCurrentIndex(index);
  update_card_actions();
  card_menu_->popup(view_->viewport()->mapToGlobal(position));
}

void DashboardWindow::update_card_actions() {
  const QModelIndex current = view_->currentIndex();
  refresh_card_->setEnabled(current.isValid() &&
                            current.data(CardListModel::HasControlRole).toBool() &&
                            !current.data(CardListModel::ControlDisabledRole).toBool());
  cancel_card_->setEnabled(model_.is_cancellable(model_row(current)));
  copy_message_->setEnabled(!current.data(CardListModel::MessageRole).toString().isEmpty());
}

void DashboardWindow::expire_due() {
  model_.expire(session::Clock::now());
  arm_deadline_timer();
}

void DashboardWindow::arm_deadline_timer() {
  const std::optional<session::TimePoint> deadline = model_.session().next_deadline();
  if (!deadline) {
    deadline_timer_.stop();
    return;
  }
  // Rounded up, so that the timer never fires before the deadline and finds nothing due.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - session::Clock::now());
  deadline_timer_.start(
      static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, INT_MAX)));
}

void DashboardWindow::update_summary() {
  const session::RefreshSession& cards = model_.session();
  refresh_all_->setEnabled(cards.is_refresh_all_allowed());
  cancel_refresh_all_->setEnabled(!cards.is_refresh_all_allowed());
  refresh_failed_->setEnabled(cards.failed_count() > 0);
  update_card_actions();
  arm_deadline_timer();
  update_failure_bar();
  const std::size_t refreshing = cards.refreshing_count();
  view_->set_busy(refreshing > 0);
  QString last = tr("never");
  if (const auto when = cards.last_refresh_all_success()) {
    last = QLocale().toString(CardListModel::wall_time(*when).time(), QLocale::LongFormat);
  }
  // Cast before the call: lupdate misses a tr() with a template argument in it.
  const int count = static_cast<int>(cards.card_count());
  // %L: the numbers in the locale's digits and grouping ("10.000" in German).
  summary_->setText(tr("%1 · %L2 refreshing · %L3 failed · last refresh-all: %4")
                        .arg(tr("%Ln cards", nullptr, count))
                        .arg(refreshing)
                        .arg(cards.failed_count())
                        .arg(last));
}

void DashboardWindow::update_failure_bar() {
  const QString& failure = model_.refresh_all_failure();
  const bool shown = !failure.isEmpty() && model_.session().is_refresh_all_allowed() &&
                     failure != dismissed_failure_;
  if (shown && failure_text_->toolTip() != failure) {
    // The first line, and a few hundred characters of it at most: the bar is one line high. A
    // backend that cannot reach thousands of cards says so in a very long message.
    constexpr qsizetype kMostShown = 300;
    QString line = failure.section(QLatin1Char('\n'), 0, 0);
    if (line.size() > kMostShown || line.size() < failure.size()) {
      line = line.left(kMostShown) + QChar(0x2026);
    }
    failure_line_ = tr("Refresh-all failed: %1").arg(line);
    failure_text_->setToolTip(failure);
    elide_failure_text();
  }
  failure_bar_->setVisible(shown);
}

void DashboardWindow::elide_failure_text() {
  failure_text_->setText(failure_text_->fontMetrics().elidedText(failure_line_, Qt::ElideRight,
                                                                 failure_text_->width()));
}

bool DashboardWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == failure_text_ && event->type() == QEvent::Resize) elide_failure_text();
  return QMainWindow::eventFilter(watched, event);
}

void DashboardWindow::closeEvent(QCloseEvent* event) {
  write_settings();
  QMainWindow::closeEvent(event);
}

}  // namespace desktop_dashboard
