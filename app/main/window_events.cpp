#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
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
    if (target && target->window() == this) return true;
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

// The box layout under `root` that holds `widget`; none when no layout does.
QBoxLayout* layout_holding(QLayout* root, QWidget* widget) {
  if (!root) return nullptr;
  if (auto* box = qobject_cast<QBoxLayout*>(root); box && box->indexOf(widget) >= 0) return box;
  for (int i = 0; i < root->count(); ++i)
    if (QBoxLayout* found = layout_holding(root->itemAt(i)->layout(), widget)) return found;
  return nullptr;
}

// A cramped window gives the register the height: the figures and the steps
// make way, the balance pill with its Details joins the title row, the foot
// line goes (the chips carry the counts), rows take the compact height, and
// the bulk bar's band is not held while the bar is hidden. The chips share
// the search's row where both fit.
void fit_height(MainWindow& w, bool cramped) {
  statement_page::StatementView& view = w.statement_view();
  register_commands::RegisterCommands& register_commands = w.register_commands();
  const bool focus = register_commands.t_focus() && register_commands.t_focus()->isChecked();
  if (view.summary_box()) view.summary_box()->setVisible(!focus && !cramped);
  if (view.steps()) view.steps()->setVisible(!focus && !cramped);
  if (QWidget* pill = view.status_pill(); pill && view.steps() && view.head_actions()) {
    QBoxLayout* title_row = view.head_actions();
    QBoxLayout* steps_row = layout_holding(view.steps()->parentWidget()->layout(), view.steps());
    QBoxLayout* now = layout_holding(view.steps()->parentWidget()->layout(), pill);
    if (cramped && now != title_row) {
      now->removeWidget(pill);
      title_row->insertWidget(title_row->count() - 1, pill);
    } else if (!cramped && now == title_row && steps_row) {
      now->removeWidget(pill);
      steps_row->addWidget(pill);
    }
  }
  if (w.line_table().foot()) w.line_table().foot()->setVisible(!cramped);
  view.set_banner_one_line(cramped);
  w.line_table().set_tight(cramped);
  if (w.line_table().table()) {
    const auto& settings = w.preferences().settings;
    const auto it = settings.find("density");
    const QString density =
        it != settings.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    // Setting it walks every row: only when it changes, not on each resize.
    QHeaderView* rows = w.line_table().table()->verticalHeader();
    const int height = statement_page::row_height(cramped ? QStringLiteral("compact") : density);
    if (rows->defaultSectionSize() != height) rows->setDefaultSectionSize(height);
  }
  w.register_commands().keep_bulk_room(!cramped);
}

}  // namespace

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
    view.steps()->set_compact(w >= STEPS_FULL_FROM ? 0 : w >= FILTERS_WIDE_FROM ? 1 : 2);
    if (view.status_pill()) view.status_pill()->setProperty("short", w < FILTERS_WIDE_FROM);
    if (document().session()) view._status_pill(document().session()->statement);
  }
  const bool cramped = height() < CRAMPED_BELOW;
  fit_height(*this, cramped);
  line_table()._place_filters(w >= FILTERS_WIDE_FROM || cramped);

  fit_command_bar();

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
