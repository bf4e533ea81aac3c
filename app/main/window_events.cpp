#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QToolButton>

#include "app/diag/diag.h"
#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/main/main_window.h"
#include "app/posting/posting.h"
#include "app/register_commands/register_commands.h"
#include "app/rows/columns.h"
#include "app/services/job_gate.h"
#include "app/services/prompts.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/widgets/cards.h"
#include "app/widgets/recon_block.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/steps_bar.h"
#include "zel/pipeline/session.h"

// The window's event filter, usage ticks, closing, and the layout that
// follows the window's size.
namespace app::main {

namespace {

constexpr int USAGE_EVENT_EVERY = 30;  // ticks of a minute
constexpr int CAPTIONS_MIN_WIDTH = 1500;
constexpr int PAGE_TITLE_MIN_WIDTH = 1000;
constexpr int SHORT_BELOW = 860;
// A 1366×768 laptop at 125 % leaves a window about 540 px, at 150 % 450.
constexpr int CRAMPED_BELOW = 640;
constexpr int FILTERS_WIDE_FROM = 1250;
constexpr int STEPS_FULL_FROM = 1700;
constexpr int MODE_COLUMN_FROM = 1300;
// The steps' compact level at which they may still share the title's row.
constexpr int ONE_ROW_STEPS = 3;

bool is_key_event(QEvent::Type type) {
  return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride ||
         type == QEvent::Shortcut;
}

// The widget an event for `obj` would act in: the widget itself, or the
// widget a shortcut or action belongs to.
QWidget* acting_widget(QObject* obj) {
  if (auto* w = qobject_cast<QWidget*>(obj)) return w;
  if (auto* s = qobject_cast<QShortcut*>(obj)) return qobject_cast<QWidget*>(s->parent());
  if (auto* a = qobject_cast<QAction*>(obj)) return qobject_cast<QWidget*>(a->parent());
  return nullptr;
}

}  // namespace

bool MainWindow::eventFilter(QObject* obj, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::Wheel) _usage.touch();
  if ((_frame.side && obj == _frame.side) || (_frame.side_rail && obj == _frame.side_rail) ||
      (obj == this && type == QEvent::WindowBlocked))
    side_event(obj, event);
  // While reading, matching, checking or posting holds the gate the overlay
  // takes the mouse; keys and shortcuts must not reach the grid or the
  // commands under it either. Dialogs the job's own steps open still work.
  if (is_key_event(type) && job_gate().gate_busy()) {
    QWidget* target = acting_widget(obj);
    if (target && target->window() == this) {
      // Escape cancels the job shown, where it can be cancelled.
      if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) busy_cancel();
      return true;
    }
  }
  return false;
}

void MainWindow::usage_tick() {
  _usage.tick();
  ++_usage_n;
  if (_usage_n % USAGE_EVENT_EVERY != 0) return;
  diag::Fields fields = diag::Fields::object();
  fields["mem_mb"] = diag::memory_mb();
  const auto summary = _usage.summary();  // kept: items() only views it
  for (const auto& [key, value] : summary.items()) fields[key] = value;
  diag::get()->event(QStringLiteral("usage"), fields);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing mid-post would leave lines in Tally that the window never marked.
  if (posting().busy() && job_gate().gate_busy()) {
    event->ignore();
    services::prompts().warning(this, QStringLiteral("Korvane"),
                      QStringLiteral("Korvane is still checking or posting with Tally. Wait until it has finished and "
                                     "shown the result, then close the window."));
    return;
  }
  // A draft that cannot be saved must not keep the diagnostics session open.
  try {
    drafts()._save_draft();
  } catch (...) {
  }
  try {
    diag::get()->end_session(_usage.summary());
  } catch (...) {
  }
  QMainWindow::closeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  const bool wide = width() >= CAPTIONS_MIN_WIDTH;
  for (QLabel* caption : _frame.ctx_labels) caption->setVisible(wide);
  // The side bar marks the page; a narrow bar's room goes to the names.
  if (_frame.page_title) _frame.page_title->setVisible(width() >= PAGE_TITLE_MIN_WIDTH);
  responsive();
}

namespace {

// Around the statement column: usual, and in a window short of height.
const QMargins COLUMN_MARGINS(20, 14, 20, 14);
const QMargins COLUMN_MARGINS_SHORT(8, 4, 8, 3);
constexpr int COLUMN_SPACING = 10;
constexpr int COLUMN_SPACING_SHORT = 4;
// The rows a short window's grid keeps before its page scrolls.
constexpr int SHORT_LEAST_ROWS = 4;

// The width the statement column gives its rows: the window's less the side
// rail's and the column's margins. Taken from the window, which is resized
// first, rather than from the page, which follows it only later.
int column_room(const QWidget& window, const Frame& frame) {
  if (!frame.st_column || !frame.side_rail) return 0;
  const QMargins m = frame.st_column->contentsMargins();
  return window.width() - frame.side_rail->minimumWidth() - m.left() - m.right();
}

}  // namespace

// A window short of height gives the register the height: the header, the
// figures and the banner keep close and tight (where the width allows, the
// header one row and the figures at the end of the command bar), the foot
// line goes (the chips carry the counts) and the bulk bar comes and goes
// under the grid, where it moves no row. A cramped window takes the compact
// rows as well. The bigger-table view leaves the figures, steps and pill out.
void MainWindow::fit_height(bool short_window, bool cramped, bool one_row) {
  const int w = width();
  statement_page::StatementView& view = statement_view();
  register_commands::RegisterCommands& commands = register_commands();
  if (!view.steps() || !view.summary_box()) return;
  const bool focus = commands.t_focus() && commands.t_focus()->isChecked();
  if (_frame.st_column) {
    _frame.st_column->setContentsMargins(short_window ? COLUMN_MARGINS_SHORT : COLUMN_MARGINS);
    _frame.st_column->setSpacing(short_window ? COLUMN_SPACING_SHORT : COLUMN_SPACING);
  }
  view.fit_head({.short_window = short_window,
                 .room = column_room(*this, _frame),
                 .steps_level = w >= STEPS_FULL_FROM ? 0 : w >= FILTERS_WIDE_FROM ? 1 : 2,
                 .figures_home = one_row ? commands.bar_row() : nullptr,
                 .figures_before = commands.end_of_row()});
  for (QWidget* part : {static_cast<QWidget*>(view.summary_box()), static_cast<QWidget*>(view.steps()),
                        static_cast<QWidget*>(view.status_pill())})
    if (part) part->setVisible(!focus);
  commands.set_tight(short_window);
  line_table().set_tight(short_window);
  if (line_table().foot()) line_table().foot()->setVisible(!short_window);
  line_table().place_bulk(commands.bulk_room(), short_window);
  commands.keep_bulk_room(!short_window);
  if (line_table().table()) {
    const auto& settings = preferences().settings;
    const auto it = settings.find("density");
    const QString density =
        it != settings.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    // Setting it walks every row: only when it changes, not on each resize.
    QHeaderView* rows = line_table().table()->verticalHeader();
    const int height = statement_page::row_height(cramped ? QStringLiteral("compact") : density);
    if (rows->defaultSectionSize() != height) rows->setDefaultSectionSize(height);
  }
  line_table().set_least_rows(short_window ? SHORT_LEAST_ROWS : 0);
}

bool MainWindow::command_bar_fits() {
  if (register_commands().tools().isEmpty()) return true;
  QWidget* bar = register_commands().tools().first()->parentWidget();
  QWidget* panel = bar ? bar->parentWidget() : nullptr;
  if (!panel || !bar->layout()) return true;
  bar->layout()->invalidate();
  const int frames = panel->width() - panel->contentsRect().width() + bar->width() - bar->contentsRect().width();
  return bar->layout()->minimumSize().width() + frames <= column_room(*this, _frame);
}

void MainWindow::responsive() {
  statement_page::StatementView& view = statement_view();
  if (!view.c_kvs()) return;
  const int w = width();
  const bool short_window = height() < SHORT_BELOW;
  view.c_kvs()->setVisible(!short_window);
  if (view.c_diff()) view.c_diff()->setVisible(short_window);
  for (widgets::Fig* fig : {view.c_total(), view.c_matched(), view.c_ready(), view.c_needs(), view.c_diff()})
    if (fig) fig->s->setVisible(!short_window);

  if (view.steps()) {
    if (view.status_pill()) view.status_pill()->setProperty("short", w < FILTERS_WIDE_FROM);
    if (document().session()) view._status_pill(document().session()->statement);
  }
  const bool cramped = height() < CRAMPED_BELOW;
  // One row of header where the width leaves its steps and the command bar
  // its figures room; else the steps and figures share a row under it.
  const bool one_row = short_window && !cramped && w >= FILTERS_WIDE_FROM &&
                       statement_view().one_row_least(ONE_ROW_STEPS) <= column_room(*this, _frame);
  fit_height(short_window, cramped, one_row);
  line_table()._place_filters(w >= FILTERS_WIDE_FROM || cramped);
  fit_command_bar();
  if (one_row && !command_bar_fits()) {
    fit_height(short_window, cramped, false);
    fit_command_bar();
  }

  if (line_table().table()) {
    bool user_hid_mode = false;
    if (_preferences.settings.contains("columns") && _preferences.settings["columns"].is_object() && _preferences.settings["columns"].contains("hidden") &&
        _preferences.settings["columns"]["hidden"].is_array())
      for (const auto& c : _preferences.settings["columns"]["hidden"])
        if (c.is_number_integer() && c.get<int>() == rows::C_MODE) user_hid_mode = true;
    if (!user_hid_mode) line_table().table()->horizontalHeader()->setSectionHidden(rows::C_MODE, w < MODE_COLUMN_FROM);
  }
  if (line_table().no_rows() && line_table().no_rows()->isVisible() && line_table().table())
    services::app_clock().single_shot(0, this, [this] {
      if (line_table().no_rows() && line_table().table()) line_table().no_rows()->setGeometry(line_table().table()->viewport()->rect());
    });
  fit_busy();
}

}  // namespace app::main
