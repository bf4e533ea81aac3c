/*
 * Puts the window together in one pass of build(): the layouts, the side bar and top bar, the
 * pages, and last the overlays, auto-hide and shortcuts. Pages get references to the window's
 * parts and report back through signals connected here. Pages are asked for by number through
 * page_widget, since numbers and stack positions differ. The busy methods pass on to the overlay
 * that make_overlays creates, so build() has to run before a job starts.
 */
#include <QBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QStackedWidget>

#include "app/drafts/drafts.h"
#include "app/main/main_window.h"
#include "app/opening/opening.h"
#include "app/pages/history_page.h"
#include "app/pages/rules_page.h"
#include "app/pages/settings_page.h"
#include "app/register_commands/register_commands.h"
#include "app/statement_page/line_table.h"
#include "app/theme/theme.h"
#include "app/widgets/overlay.h"
#include "app/widgets/toast.h"

// The window's frame: side bar over its rail, top bar over the page stack,
// the two overlays and the window-wide shortcuts.
namespace app::main {

namespace {

// A missing or null entry gives the fallback; other values are judged by truth().
bool stored_flag(const services::Settings& settings, const char* key, bool fallback) {
  const auto it = settings.find(key);
  return it == settings.end() || it->is_null() ? fallback : zel::config::truth(*it);
}

}  // namespace

void MainWindow::build() {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("Body"));
  setCentralWidget(body);
  auto* outer = new QVBoxLayout(body);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  outer->addLayout(row, 1);

  _frame.side = build_sidebar();
  // The side bar is a child of the body but in no layout. The rail holds its place in the row, so
  // the bar can widen over the page without moving it.
  _frame.side->setParent(body);
  _frame.side_rail = new QWidget;
  _frame.side_rail->setObjectName(QStringLiteral("SideRail"));
  _frame.side_rail->setAttribute(Qt::WA_StyledBackground, true);
  row->addWidget(_frame.side_rail);
  _side_timer = 0;
  _side_want = false;

  auto* right = new QVBoxLayout;
  right->setSpacing(0);
  right->addWidget(build_topbar());

  _frame.stack = new QStackedWidget;
  _frame.page_statement = build_statement_page();
  auto* rules_page =
      new pages::RulesPage(_document, _preferences, _notices, _opener, *this, _tally_session, _line_table);
  connect(rules_page, &pages::RulesPage::changed, this, [this] { update_side_foot(); });
  _frame.page_rules = rules_page;
  auto* settings_page =
      new pages::SettingsPage(_document, _preferences, _notices, _opener, *_jobs, _tally_session, _line_table);
  connect(settings_page, &pages::SettingsPage::theme_chosen, this, [this](const QString& mode) { set_theme(mode); });
  connect(settings_page, &pages::SettingsPage::density_chosen, this,
          [this](const QString& density) { set_density(density); });
  connect(settings_page, &pages::SettingsPage::diagnosis_asked, this, [this] { diagnose(); });
  _frame.page_settings = settings_page;
  _frame.page_history = new pages::HistoryPage(_preferences, *this, _tally_session, _opening);
  opening()._fill_recent();
  register_commands().set_focus_view(stored_flag(_preferences.settings, "focus2", false));
  // The order sets the stack positions: History is page 4 but sits at index 3, so a page number
  // must not be used as an index.
  for (QWidget* page : {_frame.page_statement, _frame.page_rules, _frame.page_settings, _frame.page_history}) _frame.stack->addWidget(page);
  right->addWidget(_frame.stack, 1);
  row->addLayout(right, 1);

  // Made once the row is filled, because later children of the same parent lie above earlier ones
  // and the overlays have to cover the bars and pages.
  make_overlays(body);
  set_side_autohide(stored_flag(_preferences.settings, "side_autohide", true), false);
  make_shortcuts();
}

// The stack holds the pages in number order; page 4 (History) is the fourth.
QWidget* MainWindow::page_widget(int i) const {
  // Number 3 has no page here; it and any other unknown number give null, which callers must
  // expect.
  switch (i) {
    case 0: return _frame.page_statement;
    case 1: return _frame.page_rules;
    case 2: return _frame.page_settings;
    case 4: return _frame.page_history;
    default: return nullptr;
  }
}

void MainWindow::make_shortcuts() {
  const auto add = [this](const QKeySequence& keys, std::function<void()> action) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, std::move(action));
  };
  add(QKeySequence(QStringLiteral("Ctrl+F")), [this] {
    nav(0);
    // The statement page is shown first, and the search field is tested because it may not exist.
    if (line_table().search()) line_table().search()->setFocus();
  });
  add(QKeySequence(QStringLiteral("Ctrl+O")), [this] { opening().open_pdf(); });
  add(QKeySequence(QStringLiteral("Ctrl+S")), [this] { drafts().save_work(); });
  // Flips the stored flag rather than asking the view for its state.
  add(QKeySequence(QStringLiteral("F11")),
      [this] { register_commands().set_focus_view(!stored_flag(_preferences.settings, "focus2", false)); });
  for (const NavItem& item : NAV_ITEMS) {
    // The number is copied for the lambda to keep. Keys count from one: page 0 gets Ctrl+1 and
    // page 4 gets Ctrl+5.
    const int i = item.page;
    add(QKeySequence(QStringLiteral("Ctrl+%1").arg(i + 1)), [this, i] { nav(i); });
  }
  add(QKeySequence(QStringLiteral("Ctrl+Shift+L")),
      [this] { set_theme(theme::MODE == QLatin1String("dark") ? QStringLiteral("light") : QStringLiteral("dark")); });
  add(QKeySequence(QStringLiteral("Ctrl+Shift+D")), [this] { diagnostics_dialog(); });
}

void MainWindow::make_overlays(QWidget* body) {
  _busy = new widgets::Busy(body);
  _frame.toast = new widgets::Toast(body);
  // Notices without a duration use the toast's own default.
  _notices.set_toast([toast = _frame.toast](const QString& text, std::optional<int> ms) {
    if (ms)
      toast->show_msg(text, *ms);
    else
      toast->show_msg(text);
  });
}

// This and the next three methods use the overlay unchecked; busy_cancel checks, and answers false
// when there is none.
void MainWindow::busy_start(const QString& title, const services::Steps& job_steps, int at) { _busy->start(title, job_steps, at); }
void MainWindow::busy_add(const QString& line) { _busy->add(line); }
void MainWindow::busy_stop() { _busy->stop(); }
void MainWindow::busy_offer_cancel(std::function<void()> cancel) { _busy->offer_cancel(std::move(cancel)); }
bool MainWindow::busy_cancel() { return _busy && _busy->cancel_job(); }

void MainWindow::fit_busy() {
  // The overlay is in no layout, so it must be fitted to the central widget by hand, and only
  // while it shows.
  if (_busy && _busy->isVisible()) _busy->setGeometry(centralWidget()->rect());
}

}  // namespace app::main
