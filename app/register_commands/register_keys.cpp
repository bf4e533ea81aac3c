/*
 * Ties keys to the register's commands and carries out those that act on the current line or on
 * the ticks. _table_keys copies KEY_MAP into the grid's key actions and adds the Alt+digit
 * shortcuts for the chips. Commands on one line find it through _current_match, which leads from
 * the grid's sorted and filtered view back to the model's row. Tick commands change a copy of the
 * id set, store it and then call _reselect. _map_current borrows that same set for a single line
 * while the mapping dialog runs, and may put the earlier ticks back.
 */
#include <QButtonGroup>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

#include "app/line_actions/line_actions.h"
#include "app/posting/posting.h"
#include "app/register_commands/register_commands.h"
#include "app/register_commands/register_keys.h"
#include "app/rows/columns.h"
#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/services/notices.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/ticked_lines.h"
#include "app/widgets/register_grid.h"

// The register's keyboard map, the chip shortcuts, and the commands on the
// current line and on the ticks.
namespace app::register_commands {

namespace {

// Plain ints, so that CTRL | SHIFT stays an int instead of becoming a Qt flags object.
constexpr int CTRL = Qt::ControlModifier;
constexpr int SHIFT = Qt::ShiftModifier;

// A gap row is a placeholder for a line the running balance shows missing. It has nothing to map
// yet, so the commands below send it to add_missing.
bool is_gap(const zel::models::Match& m) { return m.txn->origin == u"gap"; }

}  // namespace

// Built on the first call and shared from then on. Qt reports Return and the keypad's Enter as
// different keys, so commands on Enter are listed twice.
const std::vector<KeyCommand>& KEY_MAP() {
  static const std::vector<KeyCommand> map = {
      {Qt::Key_Space, 0, QStringLiteral("_toggle_current_row"),
       [](const KeyTargets& t) { t.commands._toggle_current_row(); }},
      {Qt::Key_A, CTRL, QStringLiteral("select_all_filtered"),
       [](const KeyTargets& t) { t.commands.select_all_filtered(); }},
      {Qt::Key_A, CTRL | SHIFT, QStringLiteral("table_clear"),
       [](const KeyTargets& t) { t.line_actions.table_clear(); }},
      {Qt::Key_M, 0, QStringLiteral("map_ledger_dialog"),
       [](const KeyTargets& t) { t.commands.map_ledger_dialog(); }},
      {Qt::Key_Delete, 0, QStringLiteral("delete_selected"),
       [](const KeyTargets& t) { t.line_actions.delete_selected(); }},
      {Qt::Key_P, 0, QStringLiteral("post_selected"), [](const KeyTargets& t) { t.posting.post_selected(); }},
      {Qt::Key_B, 0, QStringLiteral("choose_bills"), [](const KeyTargets& t) { t.commands.choose_bills(); }},
      {Qt::Key_Return, 0, QStringLiteral("_map_current"), [](const KeyTargets& t) { t.commands._map_current(); }},
      {Qt::Key_Enter, 0, QStringLiteral("_map_current"), [](const KeyTargets& t) { t.commands._map_current(); }},
      {Qt::Key_F2, 0, QStringLiteral("_open_current"), [](const KeyTargets& t) { t.commands._open_current(); }},
      {Qt::Key_Return, SHIFT, QStringLiteral("_open_current"),
       [](const KeyTargets& t) { t.commands._open_current(); }},
      {Qt::Key_Enter, SHIFT, QStringLiteral("_open_current"),
       [](const KeyTargets& t) { t.commands._open_current(); }},
      {Qt::Key_Escape, 0, QStringLiteral("table_clear"), [](const KeyTargets& t) { t.line_actions.table_clear(); }},
  };
  return map;
}

// Needs the grid and the window to exist. Call it once per window: the loop at the end creates new
// shortcuts each time, and Qt does not emit activated for two shortcuts with the same key.
void RegisterCommands::_table_keys() {
  _line_table.table()->key_actions.clear();
  for (const KeyCommand& entry : KEY_MAP())
    _line_table.table()->key_actions[{entry.key, entry.mods}] = [this, run = entry.run] {
      // The targets are put together at the key press. The function pointer was copied into the
      // lambda, so nothing refers back to the loop variable.
      run({*this, _line_actions, _posting});
    };
  // On the window, so a chip can be picked wherever the focus is.
  for (int k = 1; k <= 9; ++k) {
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Alt+%1").arg(k)), &_shell.window_widget());
    connect(shortcut, &QShortcut::activated, this, [this, k] { _tab_key(k); });
  }
}

// Counts the visible chips, not all of them. If the second of five chips is hidden, Alt+2 clicks
// the third. A number beyond the last visible chip does nothing.
void RegisterCommands::_tab_key(int k) {
  if (!_line_table.chips()) return;
  QList<QAbstractButton*> shown;
  for (QAbstractButton* chip : _line_table.chips()->buttons())
    if (chip->isVisible()) shown << chip;
  if (k >= 1 && k <= shown.size()) shown[k - 1]->click();
}

// Gives null when the grid is not set up or no line is current, so a non-null result also tells
// callers that the model exists. The pointer leads into the model's own rows; remember txn->idx
// instead when the rows may change in between.
zel::models::Match* RegisterCommands::_current_match() {
  if (!_line_table.table() || !_line_table.proxy() || !_line_table.model()) return nullptr;
  const QModelIndex current = _line_table.table()->currentIndex();
  if (!current.isValid()) return nullptr;
  // The grid's index belongs to the proxy. With a sort or filter on, the first row shown may be
  // row 7 of the model, so it must be mapped before it is used on matches().
  const int row = _line_table.proxy()->mapToSource(current).row();
  const auto rows = _line_table.model()->matches();
  return row >= 0 && row < static_cast<int>(rows.size()) ? &rows[row] : nullptr;
}

void RegisterCommands::choose_bills(zel::models::Match* m) { _line_actions.choose_bills(m ? m : _current_match()); }

void RegisterCommands::_toggle_current_row() {
  const zel::models::Match* m = _current_match();
  if (!m) return;
  std::set<int> ticks = _line_table.sel_ids();
  // erase returns 0 when the id was not ticked, and then it is inserted, so one lookup decides the
  // flip.
  if (!ticks.erase(m->txn->idx)) ticks.insert(m->txn->idx);
  _line_table.sel_ids() = std::move(ticks);
  _line_table._reselect();
}

void RegisterCommands::select_all_filtered() {
  // Ticks on lines the filter hides are kept unless take_fresh says to start anew. With 2 and 9
  // ticked and 3 and 4 visible the result is 2, 3, 4, 9, or just 3 and 4 after a fresh start.
  std::set<int> ticks = statement_page::ticked_lines::take_fresh(_line_table) ? std::set<int>{} : _line_table.sel_ids();
  for (int id : _line_table._vis_ids()) ticks.insert(id);
  _line_table.sel_ids() = std::move(ticks);
  _line_table._reselect();
  // Pressed on a button, the register's letters (M, P, Space…) act on what was just ticked.
  if (QWidget* grid = _line_table.table(); grid && grid->isVisible()) grid->setFocus(Qt::OtherFocusReason);
}

void RegisterCommands::toggle_all_filtered() {
  std::set<int> ticks = statement_page::ticked_lines::take_fresh(_line_table) ? std::set<int>{} : _line_table.sel_ids();
  const std::vector<int> vis = _line_table._vis_ids();
  // Unticks when all visible lines are ticked, and otherwise completes them. With 3 and 4 visible
  // and 2 and 3 ticked, the result is 2, 3, 4; from there the visible ones go and 2 remains. A
  // fresh start empties the set, so it can only tick.
  const bool all_ticked =
      !vis.empty() && std::all_of(vis.begin(), vis.end(), [&](int id) { return ticks.count(id) > 0; });
  for (int id : vis)
    if (all_ticked) ticks.erase(id);
    else ticks.insert(id);
  _line_table.sel_ids() = std::move(ticks);
  _line_table._reselect();
}

void RegisterCommands::_open_current() {
  const zel::models::Match* m = _current_match();
  if (!m) return;
  const QString progress = _line_table.model()->progress(*m);
  if (progress == u"posted" || progress == u"intally") {
    _notices.toast(QStringLiteral("This line is already in Tally - it can't be changed here."), 4000);
    return;
  }
  _line_actions.correct_line(m->txn);
}

void RegisterCommands::_edit_line_at(const QModelIndex& pidx) {
  // _open_current works on the grid's current line, so the given index has to become current
  // first.
  _line_table.table()->setCurrentIndex(pidx);
  _open_current();
}

void RegisterCommands::_add_above_current() {
  // A current line wins over the search for a placeholder, even when it is an ordinary line.
  const zel::models::Match* m = _current_match();
  if (!m && _line_table.model())
    // Nothing chosen: the first line the running balance shows missing is
    // the one to add, where its placeholder stands.
    for (const auto& row : _line_table.model()->matches())
      if (is_gap(row) && !_line_table.model()->deleted.contains(row.txn->idx)) {
        m = &row;
        break;
      }
  if (!m) {
    _notices.toast(QStringLiteral("Right-click the line the missing one goes above and choose \u201cAdd a missing "
                                  "line above this one\u2026\u201d."),
                   5000);
    return;
  }
  // A placeholder is the missing line itself.
  if (is_gap(*m))
    _line_actions.add_missing(m->txn);
  else
    _line_actions.add_missing({}, m->txn);
}

void RegisterCommands::_remove_current_added() {
  const zel::models::Match* m = _current_match();
  if (!m || m->txn->origin != u"added") {
    _notices.toast(QStringLiteral("Click a line you added by hand first."), 3500);
    return;
  }
  _line_actions.remove_added(*m->txn);
}

// The checks run from special to general: a placeholder is added, a line that can't be edited gets
// a message, a ticked line opens the dialog for all ticks, and an unticked one is mapped alone.
void RegisterCommands::_map_current() {
  zel::models::Match* m = _current_match();
  if (!m) return;
  if (is_gap(*m)) {
    _line_actions.add_missing(m->txn);
    return;
  }
  if (!_line_actions._editable(*m)) {
    _notices.toast(QStringLiteral("Already in Tally - nothing to map on this line."), 3500);
    return;
  }
  // Kept as a number because the dialog may change the rows, after which m should no longer be
  // used.
  const int id = m->txn->idx;
  if (_line_table.sel_ids().count(id)) {
    map_ledger_dialog();
    return;
  }
  const std::set<int> keep = _line_table.sel_ids();
  // The dialog maps whatever is ticked, so this line is made the only tick while it runs.
  _line_table.sel_ids() = {id};
  // The earlier ticks come back unless the line ends up mapped, also when the
  // dialog fails.
  const auto restore = [this, &keep] {
    std::set<int> still;
    for (const auto& row : _line_table.model()->matches())
      if (keep.count(row.txn->idx)) still.insert(row.txn->idx);
    _line_table.sel_ids() = std::move(still);
    _line_table._reselect();
    _line_actions._selection_ui();
  };
  // Looks the line up again by id to read its state after the dialog. A line that has disappeared
  // counts as not mapped.
  const auto mapped_now = [this, id] {
    for (const auto& row : _line_table.model()->matches())
      if (row.txn->idx == id) return _line_table.model()->progress(row) == u"mapped";
    return false;
  };
  try {
    map_ledger_dialog();
  } catch (...) {
    restore();
    throw;
  }
  if (!mapped_now()) restore();
}

// Takes the grid's index and maps it to the model's row as _current_match does. The final call to
// _map_current reads the grid's current line, not pidx.
void RegisterCommands::_row_double_clicked(const QModelIndex& pidx) {
  if (!pidx.isValid() || !_line_table.proxy() || !_line_table.model()) return;
  const int row = _line_table.proxy()->mapToSource(pidx).row();
  const auto rows = _line_table.model()->matches();
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  const zel::models::Match& m = rows[row];
  if (is_gap(m)) {
    _line_actions.add_missing(m.txn);
    return;
  }
  const int column = pidx.column();
  // The grid's double-click trigger opens the cell's editor right after this.
  if ((column == rows::C_LEDGER || column == rows::C_VTYPE) && _line_actions._editable(m)) return;
  // A double-click on the tick column must not open the mapping dialog. A ledger or type cell that
  // can't be edited does go on to _map_current, which explains why.
  if (column == rows::C_SEL) return;
  _map_current();
}

}  // namespace app::register_commands
