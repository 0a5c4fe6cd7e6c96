#include "dashboard_window.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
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
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "card_delegate.h"

namespace desktop_dashboard {

namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kThemeKey = QStringLiteral("window/theme");
const QString kStateKey = QStringLiteral("window/state");
const QString kFilterTextKey = QStringLiteral("filter/text");
const QString kStateChoiceKey = QStringLiteral("filter/state");
const QString kSortKey = QStringLiteral("filter/sort");

// A CSV field: quoted when it holds a comma, a quote or a line break, its quotes doubled.
QString csv_field(const QString& text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
      !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
    return text;
  }
  QString quoted = text;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The failed refresh-all's bar and the removal's notice are alerts: a screen reader announces each
// as it shows, by its name, which says what failed or which card went.
QAccessibleInterface* failure_bar_accessibility(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String("QFrame") && object != nullptr &&
      (object->objectName() == QLatin1String("refresh-all-failure") ||
       object->objectName() == QLatin1String("removal-notice"))) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
  }
  return nullptr;
}

}  // namespace

DashboardWindow::DashboardWindow(std::span<const session::CardSetup> cards, RefreshRunner& runner,
                                 std::chrono::milliseconds timeout, QWidget* parent)
    : QMainWindow(parent), model_(cards, timeout, this), filter_(model_, this), runner_(runner) {
  model_.setObjectName(QStringLiteral("card-model"));
  filter_.setObjectName(QStringLiteral("card-filter"));
  setWindowTitle(tr("Desktop dashboard"));
  // The icon the installed .desktop file names, from the icon theme, or the style's own.
  setWindowIcon(QIcon::fromTheme(QStringLiteral("view-refresh"),
                                 style()->standardIcon(QStyle::SP_BrowserReload)));
  static const bool alert_installed = [] {
    QAccessible::installFactory(failure_bar_accessibility);
    return true;
  }();
  static_cast<void>(alert_installed);
  create_actions();
  create_menus();
  create_cards();
  create_status_bar();
  read_settings();
  update_colours();

  connect(&runner_, &RefreshRunner::answered, this,
          [this](session::Ticket ticket, const refresh::RefreshAllOutcome& outcome) {
            Q_ASSERT(QThread::currentThread() == thread());
            model_.answer(ticket, outcome, session::Clock::now());
          });
  // Whatever ended requests (a deadline, a cancel, a card's removal) calls their calls off, so
  // that none holds a worker: exactly those, not a walk of every request in flight, which made
  // Refresh failed cards quadratic in the failed cards.
  connect(&model_, &CardListModel::requests_ended, this,
          [this](const session::Changes& changes) { runner_.call_off(changes); });
  connect(&model_, &CardListModel::request_dropped, this,
          [this](session::Ticket ticket) { runner_.call_off(ticket); });
  deadline_timer_.setSingleShot(true);
  deadline_timer_.setObjectName(QStringLiteral("deadline-timer"));
  connect(&deadline_timer_, &QTimer::timeout, this, &DashboardWindow::expire_due);
  removal_timer_.setSingleShot(true);
  removal_timer_.setObjectName(QStringLiteral("removal-undo-timer"));
  removal_timer_.setInterval(kRemovalUndoTime);
  connect(&removal_timer_, &QTimer::timeout, this, &DashboardWindow::end_removal_undo);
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

  undo_dismiss_ = new QAction(tr("&Undo dismiss"), this);
  undo_dismiss_->setObjectName(QStringLiteral("undo-dismiss"));
  undo_dismiss_->setShortcuts(QKeySequence::Undo);
  undo_dismiss_->setStatusTip(tr("Show the dismissed refresh-all failure again"));
  undo_dismiss_->setEnabled(false);
  connect(undo_dismiss_, &QAction::triggered, this, [this] {
    dismissed_failure_.clear();
    last_undoable_ = Undoable::None;
    update_failure_bar();
  });

  add_card_ = new QAction(tr("&Add card..."), this);
  add_card_->setObjectName(QStringLiteral("add-card"));
  add_card_->setShortcuts(QKeySequence::New);
  add_card_->setStatusTip(tr("Add a card for a recipient id"));
  connect(add_card_, &QAction::triggered, this, &DashboardWindow::show_add_card_dialog);
  remove_card_ = new QAction(tr("Remo&ve card"), this);
  remove_card_->setObjectName(QStringLiteral("remove-card"));
  remove_card_->setShortcut(QKeySequence::Delete);
  // Only on the cards: Delete in the filter field deletes text.
  remove_card_->setShortcutContext(Qt::WidgetShortcut);
  remove_card_->setStatusTip(tr("Remove the current card (it can be undone for a few seconds)"));
  connect(remove_card_, &QAction::triggered, this, [this] { remove_current_card(); });
  // Ctrl+Z as undo_dismiss_: of the two, only the one that undoes the last undoable action is ever
  // enabled, so the key is never ambiguous.
  undo_removal_ = new QAction(tr("Undo re&moval"), this);
  undo_removal_->setObjectName(QStringLiteral("undo-removal"));
  undo_removal_->setShortcuts(QKeySequence::Undo);
  undo_removal_->setStatusTip(tr("Put the removed card back where it was"));
  undo_removal_->setEnabled(false);
  connect(undo_removal_, &QAction::triggered, this, &DashboardWindow::undo_removal);

  sorts_ = new QActionGroup(this);
  sorts_->setExclusive(true);
  const struct {
    CardFilterModel::SortOrder order;
    const char* name;
    QString text;
  } sorts[] = {
      {CardFilterModel::SortOrder::Given, "sort-given", tr("In &order of the cards")},
      {CardFilterModel::SortOrder::FailedFirst, "sort-failed-first", tr("&Failed first")},
      {CardFilterModel::SortOrder::ById, "sort-by-id", tr("By &id")},
  };
  for (const auto& [order, name, text] : sorts) {
    QAction* action = sorts_->addAction(text);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(true);
    action->setData(static_cast<int>(order));
    connect(action, &QAction::triggered, this, [this, order = order] {
      filter_.set_sort_order(order);
      keep_a_current_card();
    });
  }
  sorts_->actions().constFirst()->setChecked(true);

  copy_failed_ = new QAction(tr("Copy &failed cards"), this);
  copy_failed_->setObjectName(QStringLiteral("copy-failed"));
  copy_failed_->setStatusTip(tr("Copy the id and message of every failed card, as text and CSV"));
  connect(copy_failed_, &QAction::triggered, this, [this] {
    auto* data = new QMimeData;
    data->setText(failed_cards_text());
    data->setData(QStringLiteral("text/csv"), failed_cards_csv().toUtf8());
    QGuiApplication::clipboard()->setMimeData(data);
  });
  export_failed_ = new QAction(tr("&Export failed cards..."), this);
  export_failed_->setObjectName(QStringLiteral("export-failed"));
  export_failed_->setStatusTip(tr("Save the id and message of every failed card as a CSV file"));
  connect(export_failed_, &QAction::triggered, this, [this] {
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Export failed cards"),
                                     QStringLiteral("failed-cards.csv"), tr("CSV files (*.csv)"));
    if (path.isEmpty()) return;
    QString error;
    if (!export_failed_cards(path, error)) {
      QMessageBox::warning(this, tr("Export failed cards"), error);
    }
  });

  shortcuts_ = new QAction(tr("&Keyboard shortcuts"), this);
  shortcuts_->setObjectName(QStringLiteral("keyboard-shortcuts"));
  connect(shortcuts_, &QAction::triggered, this, &DashboardWindow::show_shortcuts);
  about_ = new QAction(tr("&About"), this);
  about_->setObjectName(QStringLiteral("about"));
  connect(about_, &QAction::triggered, this, [this] {
    QMessageBox::about(this, tr("About the desktop dashboard"),
                       tr("Desktop dashboard %1\n\nShows recipient cards and refreshes them "
                          "through a slow backend, one card or all at once.")
                           .arg(QApplication::applicationVersion()));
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
  dashboard_menu->addAction(undo_dismiss_);
  dashboard_menu->addSeparator();
  dashboard_menu->addAction(add_card_);
  dashboard_menu->addAction(remove_card_);
  dashboard_menu->addAction(undo_removal_);
  dashboard_menu->addSeparator();
  dashboard_menu->addAction(copy_failed_);
  dashboard_menu->addAction(export_failed_);
  dashboard_menu->addSeparator();
  dashboard_menu->addAction(quit_);
  QMenu* view_menu = menuBar()->addMenu(tr("&View"));
  view_menu->setObjectName(QStringLiteral("view-menu"));
  view_menu->addAction(find_);
  QMenu* sort_menu = view_menu->addMenu(tr("&Sort cards"));
  sort_menu->setObjectName(QStringLiteral("sort-menu"));
  sort_menu->addActions(sorts_->actions());
  QMenu* theme_menu = view_menu->addMenu(tr("&Theme"));
  theme_menu->addActions(themes_->actions());
  QMenu* help_menu = menuBar()->addMenu(tr("&Help"));
  help_menu->setObjectName(QStringLiteral("help-menu"));
  help_menu->addAction(shortcuts_);
  help_menu->addAction(about_);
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
  card_menu_->addSeparator();
  card_menu_->addAction(remove_card_);
}

void DashboardWindow::create_cards() {
  view_ = new CardView;
  view_->setObjectName(QStringLiteral("cards"));
  view_->setAccessibleName(tr("Cards"));
  view_->setModel(&filter_);
  view_->addAction(cancel_card_);
  view_->addAction(copy_message_);
  view_->addAction(remove_card_);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  create_no_match();

  auto* centre = new QWidget;
  auto* layout = new QVBoxLayout(centre);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(create_filter_bar());
  layout->addWidget(create_failure_bar());
  layout->addWidget(create_removal_notice());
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

QWidget* DashboardWindow::create_failure_bar() {
  failure_bar_ = new QFrame;
  failure_bar_->setObjectName(QStringLiteral("refresh-all-failure"));
  failure_bar_->setFrameShape(QFrame::StyledPanel);
  // Its background is tinted with the error colour (update_colours).
  failure_bar_->setAutoFillBackground(true);
  failure_bar_->setAccessibleName(tr("Refresh-all failed"));
  auto* icon = new QLabel;
  icon->setObjectName(QStringLiteral("refresh-all-failure-icon"));
  const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side));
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
  auto* dismiss = new QPushButton(tr("Dis&miss"));
  dismiss->setObjectName(QStringLiteral("dismiss"));
  dismiss->setToolTip(tr("Hide this message until the next refresh-all (%1 brings it back)")
                          .arg(undo_dismiss_->shortcut().toString(QKeySequence::NativeText)));
  connect(dismiss, &QPushButton::clicked, this, [this] {
    dismissed_failure_ = model_.refresh_all_failure();
    last_undoable_ = Undoable::Dismiss;
    update_failure_bar();
    view_->setFocus();
  });
  // Two buttons of one size, side by side, as a message bar's buttons are.
  const int width = std::max(retry->sizeHint().width(), dismiss->sizeHint().width());
  retry->setMinimumWidth(width);
  dismiss->setMinimumWidth(width);
  // The message beside its buttons, or over them where the window is too narrow for both.
  failure_layout_ = new QBoxLayout(QBoxLayout::LeftToRight, failure_bar_);
  auto* message = new QHBoxLayout;
  message->addWidget(icon);
  message->addWidget(failure_text_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(retry);
  buttons->addWidget(dismiss);
  failure_layout_->addLayout(message, 1);
  failure_layout_->addLayout(buttons);
  failure_bar_->installEventFilter(this);
  failure_bar_->hide();
  return failure_bar_;
}

namespace {

// Shows as much of `line` as `label` has room for, ending in an ellipsis when cut.
void show_elided(QLabel* label, const QString& line) {
  label->setText(label->fontMetrics().elidedText(line, Qt::ElideRight, label->width()));
}

// Puts a bar's text over its buttons (the layout's second item) when, beside them, it would
// have less than `needed` pixels; beside them again once it has.
void stack_when_narrow(QBoxLayout* layout, int bar_width, int needed) {
  const QMargins margins = layout->contentsMargins();
  const int room = bar_width - margins.left() - margins.right() -
                   layout->itemAt(1)->sizeHint().width() - layout->spacing();
  const auto direction = room < needed ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  if (layout->direction() != direction) layout->setDirection(direction);
}

// The state choice: as wide as its current item needs, so that the item always shows whole
// (the longest one would not fit a narrow window beside the field).
class StateChoiceBox : public QComboBox {
 public:
  StateChoiceBox() {
    connect(this, &QComboBox::currentIndexChanged, this, [this] { updateGeometry(); });
  }
  QSize sizeHint() const override { return current_item_size(); }
  QSize minimumSizeHint() const override { return current_item_size(); }

 private:
  QSize current_item_size() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // A few pixels over the text's own width: the style insets the label inside its field.
    const QSize text(fontMetrics().horizontalAdvance(currentText()) + 8, fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
  }
};

}  // namespace

QWidget* DashboardWindow::create_filter_bar() {
  // A field and a state choice, side by side, or the choice under the field where the window is
  // too narrow for both; the field shrinks to a few characters, and the choice always shows its
  // whole current item.
  filter_bar_ = new QWidget;
  filter_bar_->setObjectName(QStringLiteral("filter-bar"));
  filter_bar_->installEventFilter(this);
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
  state_choice_ = new StateChoiceBox;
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
  connect(state_choice_, &QComboBox::currentIndexChanged, this, &DashboardWindow::apply_filter);
  filter_layout_ = new QBoxLayout(QBoxLayout::LeftToRight, filter_bar_);
  filter_layout_->addWidget(filter_text_, 1);
  filter_layout_->addWidget(state_choice_);
  update_placeholder_colour();
  return filter_bar_;
}

void DashboardWindow::create_no_match() {
  // Over the view's viewport, where the cards would be; a child of the view and not of the
  // viewport, which scrolls its children with the cards.
  no_match_ = new QWidget(view_);
  no_match_->setObjectName(QStringLiteral("no-match"));
  auto* text = new QLabel(tr("No cards match"));
  text->setObjectName(QStringLiteral("no-match-text"));
  text->setAlignment(Qt::AlignCenter);
  auto* clear = new QPushButton(tr("C&lear filter"));
  clear->setObjectName(QStringLiteral("clear-filter"));
  clear->setToolTip(tr("Show every card again"));
  connect(clear, &QPushButton::clicked, this, [this] {
    filter_text_->clear();
    state_choice_->setCurrentIndex(0);
    view_->setFocus();
  });
  auto* layout = new QVBoxLayout(no_match_);
  layout->addStretch(1);
  layout->addWidget(text);
  layout->addWidget(clear, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  no_match_->hide();
  view_->viewport()->installEventFilter(this);
}

void DashboardWindow::update_no_match() {
  const bool shown = filter_.rowCount() == 0 && model_.rowCount() > 0;
  if (shown) no_match_->setGeometry(view_->viewport()->geometry());
  no_match_->setVisible(shown);
}

void DashboardWindow::fit_filter_bar() {
  const QMargins margins = filter_layout_->contentsMargins();
  const int side_by_side = margins.left() + filter_text_->minimumWidth() +
                           filter_layout_->spacing() + state_choice_->sizeHint().width() +
                           margins.right();
  const auto direction =
      filter_bar_->width() < side_by_side ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  if (filter_layout_->direction() != direction) filter_layout_->setDirection(direction);
}

void DashboardWindow::fit_failure_bar() {
  // Beside the buttons, the message keeps room for a dozen characters at least.
  stack_when_narrow(failure_layout_, failure_bar_->width(),
                    style()->pixelMetric(QStyle::PM_SmallIconSize) +
                        failure_text_->fontMetrics().averageCharWidth() * 12);
}

void DashboardWindow::update_placeholder_colour() {
  // Whatever the theme, the placeholder is readable on the field: Qt's own is the text at half
  // strength, and a dark palette's may be darker still.
  // The application's palette: the field's own may not have followed a change of theme yet.
  const QPalette theme = QApplication::palette();
  QPalette palette = filter_text_->palette();
  palette.setColor(QPalette::PlaceholderText,
                   readable_colour(theme.color(QPalette::PlaceholderText),
                                   theme.color(QPalette::Text), theme.color(QPalette::Base)));
  filter_text_->setPalette(palette);
}

void DashboardWindow::update_colours() {
  // The failure bar: the window's colour with a touch of the error colour.
  QPalette palette = QApplication::palette();
  const QColor window = palette.color(QPalette::Window);
  const QColor error = CardDelegate::colours(palette).error;
  constexpr float kTint = 0.2F;
  palette.setColor(QPalette::Window,
                   QColor::fromRgbF(window.redF() + (error.redF() - window.redF()) * kTint,
                                    window.greenF() + (error.greenF() - window.greenF()) * kTint,
                                    window.blueF() + (error.blueF() - window.blueF()) * kTint));
  failure_bar_->setPalette(palette);
  update_placeholder_colour();
}

void DashboardWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange && failure_bar_ != nullptr) update_colours();
  QMainWindow::changeEvent(event);
}

void DashboardWindow::create_status_bar() {
  summary_ = new QLabel;
  summary_->setObjectName(QStringLiteral("summary"));
  // A narrow window cuts the summary short, with an ellipsis, rather than growing to fit it; the
  // tool tip holds it whole.
  summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  summary_->installEventFilter(this);
  // A refresh-all in flight: how far it is, how long it has taken, and its Cancel beside it.
  progress_ = new QWidget;
  progress_->setObjectName(QStringLiteral("refresh-all-progress"));
  progress_bar_ = new QProgressBar;
  progress_bar_->setObjectName(QStringLiteral("refresh-all-progress-bar"));
  progress_bar_->setAccessibleName(tr("Refresh-all progress"));
  progress_bar_->setMaximumWidth(fontMetrics().averageCharWidth() * 30);
  auto* cancel = new QToolButton;
  cancel->setObjectName(QStringLiteral("refresh-all-progress-cancel"));
  cancel->setDefaultAction(cancel_refresh_all_);
  auto* progress_layout = new QHBoxLayout(progress_);
  progress_layout->setContentsMargins(0, 0, 0, 0);
  progress_layout->addWidget(progress_bar_);
  progress_layout->addWidget(cancel);
  progress_->hide();
  statusBar()->addPermanentWidget(progress_);
  progress_timer_.setObjectName(QStringLiteral("refresh-all-progress-timer"));
  progress_timer_.setInterval(1000);
  connect(&progress_timer_, &QTimer::timeout, this, &DashboardWindow::update_progress);
  statusBar()->addPermanentWidget(summary_, 1);
  // Undo for a dismissed failure, beside the summary while it can be undone.
  auto* undo = new QToolButton;
  undo->setObjectName(QStringLiteral("undo-dismiss-button"));
  undo->setDefaultAction(undo_dismiss_);
  undo->setVisible(false);
  connect(undo_dismiss_, &QAction::changed, undo,
          [this, undo] { undo->setVisible(undo_dismiss_->isEnabled()); });
  statusBar()->addPermanentWidget(undo);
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
  restoreState(settings.value(kStateKey).toByteArray());
  const int choice = state_choice_->findData(settings.value(kStateChoiceKey));
  if (choice >= 0) state_choice_->setCurrentIndex(choice);
  filter_text_->setText(settings.value(kFilterTextKey).toString());
  for (QAction* action : sorts_->actions()) {
    if (settings.contains(kSortKey) && action->data() == settings.value(kSortKey)) {
      action->setChecked(true);
      filter_.set_sort_order(static_cast<CardFilterModel::SortOrder>(action->data().toInt()));
    }
  }
  keep_a_current_card();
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
  // Where the tool bar is.
  settings.setValue(kStateKey, saveState());
  settings.setValue(kFilterTextKey, filter_text_->text());
  settings.setValue(kStateChoiceKey, state_choice_->currentData());
  settings.setValue(kSortKey, static_cast<int>(filter_.sort_order()));
}

void DashboardWindow::choose_theme(Theme theme) {
  apply_theme(theme);
  QSettings settings;
  settings.setValue(kThemeKey, theme_key(theme));
}

void DashboardWindow::refresh_card(std::string_view recipient_id) {
  // Looked up in the model and not in the filter, so a card that the filter hides can be refreshed
  // too; its row needs no mapping.
  const QModelIndex index = model_.index_of(recipient_id);
  if (!index.isValid()) return;
  send(model_.request_card_refresh(index.row(), session::Clock::now()));
}

// If the filter shows only the model's row 7, the view's row 0 maps to 7. An invalid index, as
// when no card is current, gives -1.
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
  // Spaces around the text are no part of what is looked for: a lone space shows every card.
  filter_.set_text(filter_text_->text().trimmed());
  update_no_match();
}

void DashboardWindow::keep_a_current_card() {
  if (!view_->currentIndex().isValid() && filter_.rowCount() > 0) {
    view_->setCurrentIndex(filter_.index(0, 0));
  }
  update_card_actions();
  update_no_match();
}

void DashboardWindow::refresh_all() {
  // Forgetting the dismissed text lets the same message show again if this new refresh-all fails
  // in the same way.
  dismissed_failure_.clear();
  send(model_.request_refresh_all(session::Clock::now()));
}

void DashboardWindow::send(const session::RequestResult& result) {
  // A result that holds anything but a Request means that the model granted none, and nothing is
  // sent.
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
  // Needed when the card was current already: currentChanged is not emitted then, and the menu
  // must open with up-to-date actions.
  update_card_actions();
  // For a scrolling view Qt gives the menu position in viewport coordinates, which indexAt also
  // expects, so the viewport does the mapping to the screen.
  card_menu_->popup(view_->viewport()->mapToGlobal(position));
}

void DashboardWindow::update_card_actions() {
  const QModelIndex current = view_->currentIndex();
  refresh_card_->setEnabled(current.isValid() &&
                            current.data(CardListModel::HasControlRole).toBool() &&
                            !current.data(CardListModel::ControlDisabledRole).toBool());
  cancel_card_->setEnabled(model_.is_cancellable(model_row(current)));
  copy_message_->setEnabled(!current.data(CardListModel::MessageRole).toString().isEmpty());
  remove_card_->setEnabled(current.isValid());
}

void DashboardWindow::expire_due() {
  model_.expire(session::Clock::now());
  // The timer has fired and is stopped now; setting it here keeps later deadlines running without
  // relying on a signal from expire.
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
  // A deadline already past gives a negative wait, which becomes 0 and fires on the next turn of
  // the event loop. The upper bound keeps the cast within the int that QTimer takes. Starting a
  // running timer replaces its old wait.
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
  update_progress();
  const std::size_t refreshing = cards.refreshing_count();
  view_->set_busy(refreshing > 0);
  QString last = tr("never");
  if (const auto when = cards.last_refresh_all_success()) {
    last = QLocale().toString(CardListModel::wall_time(*when).time(), QLocale::LongFormat);
  }
  // Cast before the call: lupdate misses a tr() with a template argument in it.
  const int count = static_cast<int>(cards.card_count());
  // %L: the numbers in the locale's digits and grouping ("10.000" in German).
  summary_line_ = tr("%1 · %2 · %L3 failed · last refresh-all: %4")
                      .arg(tr("%Ln cards", nullptr, count))
                      .arg(tr("%Ln refreshing", nullptr, static_cast<int>(refreshing)))
                      .arg(cards.failed_count())
                      .arg(last);
  summary_->setToolTip(summary_line_);
  show_elided(summary_, summary_line_);
}

void DashboardWindow::update_progress() {
  const session::RefreshSession& cards = model_.session();
  const bool in_flight = !cards.is_refresh_all_allowed();
  if (in_flight && !progress_->isVisible()) {
    progress_started_.start();
    progress_timer_.start();
  }
  if (!in_flight) {
    progress_timer_.stop();
    progress_->setVisible(false);
    return;
  }
  const int total = static_cast<int>(cards.card_count());
  const int done = total - static_cast<int>(cards.refreshing_count());
  progress_bar_->setRange(0, total);
  progress_bar_->setValue(done);
  // %n of %N, and the seconds since it was asked for.
  progress_bar_->setFormat(
      tr("%L1 of %L2 · %3 s").arg(done).arg(total).arg(progress_started_.elapsed() / 1000));
  progress_bar_->setTextVisible(true);
  progress_->setVisible(true);
}

QString DashboardWindow::failed_cards_text() const {
  QString text;
  for (int row = 0; row < model_.rowCount(); ++row) {
    const QModelIndex card = model_.index(row);
    if (card.data(CardListModel::StateRole).toInt() !=
        static_cast<int>(dashboard::RefreshState::Error)) {
      continue;
    }
    text += card.data(CardListModel::RecipientIdRole).toString() + QStringLiteral(": ") +
            card.data(CardListModel::MessageRole).toString() + QLatin1Char('\n');
  }
  return text;
}

QString DashboardWindow::failed_cards_csv() const {
  QString csv = QStringLiteral("id,message\r\n");
  for (int row = 0; row < model_.rowCount(); ++row) {
    const QModelIndex card = model_.index(row);
    if (card.data(CardListModel::StateRole).toInt() !=
        static_cast<int>(dashboard::RefreshState::Error)) {
      continue;
    }
    csv += csv_field(card.data(CardListModel::RecipientIdRole).toString()) + QLatin1Char(',') +
           csv_field(card.data(CardListModel::MessageRole).toString()) + QStringLiteral("\r\n");
  }
  return csv;
}

bool DashboardWindow::export_failed_cards(const QString& path, QString& error) const {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(failed_cards_csv().toUtf8()) < 0 ||
      !file.commit()) {
    error = tr("Cannot write '%1': %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

void DashboardWindow::show_shortcuts() {
  if (shortcuts_dialog_ == nullptr) {
    shortcuts_dialog_ = new QDialog(this);
    shortcuts_dialog_->setObjectName(QStringLiteral("shortcuts-dialog"));
    shortcuts_dialog_->setWindowTitle(tr("Keyboard shortcuts"));
    auto* list = new QLabel;
    list->setObjectName(QStringLiteral("shortcuts-list"));
    list->setTextFormat(Qt::PlainText);
    QStringList lines;
    // The window's own actions, with the keys they answer to, and the keys on the cards.
    const auto list_action = [&lines](const QAction* action) {
      QStringList keys;
      for (const QKeySequence& key : action->shortcuts()) {
        keys << key.toString(QKeySequence::NativeText);
      }
      lines << QStringLiteral("%1\t%2").arg(keys.join(QStringLiteral(", ")),
                                            QString(action->text()).remove(QLatin1Char('&')));
    };
    for (const QAction* action :
         {refresh_all_, find_, cancel_card_, copy_message_, add_card_, remove_card_}) {
      list_action(action);
    }
    // One Ctrl+Z for both undo actions: it undoes whichever came last.
    lines << QStringLiteral("%1\t%2").arg(
        undo_dismiss_->shortcut().toString(QKeySequence::NativeText),
        tr("Undo the last dismiss or removal"));
    list_action(quit_);
    lines << tr("Space, Enter\tRefresh the current card")
          << tr("Arrow keys, Home, End\tMove between the cards");
    list->setText(lines.join(QLatin1Char('\n')));
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(close, &QDialogButtonBox::rejected, shortcuts_dialog_, &QDialog::close);
    auto* layout = new QVBoxLayout(shortcuts_dialog_);
    layout->addWidget(list);
    layout->addWidget(close);
  }
  shortcuts_dialog_->show();
  shortcuts_dialog_->raise();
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
    // What a screen reader announces when the bar shows: what failed, whole.
    failure_bar_->setAccessibleName(failure_line_);
    show_elided(failure_text_, failure_line_);
  }
  failure_bar_->setVisible(shown);
  update_undo();
}

bool DashboardWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == failure_text_) show_elided(failure_text_, failure_line_);
    if (watched == summary_) show_elided(summary_, summary_line_);
    if (watched == filter_bar_) fit_filter_bar();
    if (watched == failure_bar_) fit_failure_bar();
    if (watched == view_->viewport()) update_no_match();
    if (watched == removal_text_) show_elided(removal_text_, removal_line_);
    if (watched == removal_notice_) fit_removal_notice();
  }
  return QMainWindow::eventFilter(watched, event);
}

QWidget* DashboardWindow::create_removal_notice() {
  removal_notice_ = new QFrame;
  removal_notice_->setObjectName(QStringLiteral("removal-notice"));
  removal_notice_->setFrameShape(QFrame::StyledPanel);
  removal_text_ = new QLabel;
  removal_text_->setObjectName(QStringLiteral("removal-text"));
  // A long id is cut short here, with its ellipsis; the tool tip holds it whole.
  removal_text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  removal_text_->setTextFormat(Qt::PlainText);
  removal_text_->installEventFilter(this);
  auto* undo = new QPushButton(tr("&Undo"));
  undo->setObjectName(QStringLiteral("removal-undo"));
  undo->setAccessibleName(tr("Undo removal"));
  undo->setToolTip(tr("Put the card back where it was (%1)")
                       .arg(undo_removal_->shortcut().toString(QKeySequence::NativeText)));
  connect(undo, &QPushButton::clicked, undo_removal_, &QAction::trigger);
  removal_layout_ = new QBoxLayout(QBoxLayout::LeftToRight, removal_notice_);
  removal_layout_->addWidget(removal_text_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(undo);
  removal_layout_->addLayout(buttons);
  removal_notice_->installEventFilter(this);
  removal_notice_->hide();
  return removal_notice_;
}

void DashboardWindow::fit_removal_notice() {
  stack_when_narrow(removal_layout_, removal_notice_->width(),
                    removal_text_->fontMetrics().averageCharWidth() * 12);
}

QString DashboardWindow::add_card_refusal(const QString& recipient_id) const {
  const QString id = recipient_id.trimmed();
  if (id.isEmpty()) return tr("A card needs a recipient id.");
  if (model_.index_of(id.toStdString()).isValid()) {
    return tr("The dashboard has a card for %1 already.").arg(id);
  }
  return {};
}

bool DashboardWindow::add_card(const QString& recipient_id, QString& reason) {
  reason = add_card_refusal(recipient_id);
  if (!reason.isEmpty()) return false;
  const std::string id = recipient_id.trimmed().toStdString();
  // Through summary_changed, the undo of a removal of this id ends: it would make a second card.
  static_cast<void>(model_.add_card({id}));
  const QModelIndex shown = filter_.mapFromSource(model_.index_of(id));
  if (shown.isValid()) {
    view_->setCurrentIndex(shown);
    view_->scrollTo(shown);
  }
  keep_a_current_card();
  return true;
}

void DashboardWindow::show_add_card_dialog() {
  if (add_card_dialog_ == nullptr) {
    add_card_dialog_ = new QDialog(this);
    add_card_dialog_->setObjectName(QStringLiteral("add-card-dialog"));
    add_card_dialog_->setWindowTitle(tr("Add card"));
    auto* label = new QLabel(tr("&Recipient id:"));
    add_card_id_ = new QLineEdit;
    add_card_id_->setObjectName(QStringLiteral("add-card-id"));
    add_card_id_->setAccessibleName(tr("Recipient id"));
    label->setBuddy(add_card_id_);
    // Why the id cannot be added, under the field, as the user types.
    add_card_reason_ = new QLabel;
    add_card_reason_->setObjectName(QStringLiteral("add-card-reason"));
    add_card_reason_->setTextFormat(Qt::PlainText);
    add_card_reason_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox;
    add_card_button_ = buttons->addButton(tr("&Add"), QDialogButtonBox::AcceptRole);
    // Its own Cancel, in the window's language: Qt's own translations are not loaded.
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("add-card-cancel"));
    add_card_button_->setObjectName(QStringLiteral("add-card-add"));
    connect(add_card_id_, &QLineEdit::textChanged, this, &DashboardWindow::update_add_card_reason);
    connect(buttons, &QDialogButtonBox::accepted, add_card_dialog_, [this] {
      QString reason;
      if (add_card(add_card_id_->text(), reason)) {
        add_card_dialog_->accept();
      } else {
        add_card_reason_->setText(reason);
      }
    });
    connect(buttons, &QDialogButtonBox::rejected, add_card_dialog_, &QDialog::reject);
    auto* layout = new QVBoxLayout(add_card_dialog_);
    layout->addWidget(label);
    layout->addWidget(add_card_id_);
    layout->addWidget(add_card_reason_);
    layout->addWidget(buttons);
    // Enter asks for Add, even while it is disabled, and never for Cancel; a button is its dialog's
    // default only once it is in the dialog.
    add_card_button_->setDefault(true);
  }
  add_card_id_->clear();
  update_add_card_reason();
  add_card_dialog_->open();
  add_card_id_->setFocus();
}

void DashboardWindow::update_add_card_reason() {
  const QString reason = add_card_refusal(add_card_id_->text());
  add_card_reason_->setText(reason);
  // Read with the field, so that a screen reader says why Add is disabled.
  add_card_id_->setAccessibleDescription(reason);
  add_card_button_->setEnabled(reason.isEmpty());
}

bool DashboardWindow::remove_current_card() {
  const int row = model_row(view_->currentIndex());
  if (row < 0) return false;
  const QString id = model_.index(row).data(CardListModel::RecipientIdRole).toString();
  static_cast<void>(model_.remove_card(row));
  last_undoable_ = Undoable::Removal;
  removal_line_ = tr("Removed %1").arg(id);
  removal_text_->setToolTip(removal_line_);
  // What a screen reader announces as the notice shows.
  removal_notice_->setAccessibleName(removal_line_);
  // Hidden first, so that a removal while the notice is up is announced too.
  removal_notice_->hide();
  removal_notice_->show();
  show_elided(removal_text_, removal_line_);
  removal_timer_.start();
  update_undo();
  keep_a_current_card();
  return true;
}

void DashboardWindow::undo_removal() {
  const std::optional<QString> id = model_.removed_card();
  if (!id || !model_.undo_removal()) return;
  last_undoable_ = Undoable::None;
  end_removal_undo();
  const QModelIndex shown = filter_.mapFromSource(model_.index_of(id->toStdString()));
  if (shown.isValid()) {
    view_->setCurrentIndex(shown);
    view_->scrollTo(shown);
  }
  // The notice's Undo, which had the focus, is gone.
  view_->setFocus();
}

void DashboardWindow::end_removal_undo() {
  removal_timer_.stop();
  update_undo();
}

void DashboardWindow::update_undo() {
  const QString& failure = model_.refresh_all_failure();
  undo_dismiss_->setEnabled(last_undoable_ == Undoable::Dismiss && !failure.isEmpty() &&
                            failure == dismissed_failure_ &&
                            model_.session().is_refresh_all_allowed());
  const std::optional<QString> removed = model_.removed_card();
  const bool removal = last_undoable_ == Undoable::Removal && removal_timer_.isActive() &&
                       removed && !model_.index_of(removed->toStdString()).isValid();
  undo_removal_->setEnabled(removal);
  if (!removal && removal_notice_ != nullptr) {
    removal_timer_.stop();
    removal_notice_->hide();
  }
}

void DashboardWindow::closeEvent(QCloseEvent* event) {
  // The quit action calls close and so comes through here too, which stores the geometry on either
  // way out.
  write_settings();
  QMainWindow::closeEvent(event);
}

}  // namespace desktop_dashboard
