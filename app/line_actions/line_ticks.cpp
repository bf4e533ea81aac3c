// The ticked lines: the tick set `sel_ids` is the authority, the register's
// selection only its picture for the rows shown. The bars above draw the
// ticks when they change.
#include <QItemSelectionModel>

#include "app/line_actions/line_actions.h"
#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/ticked_lines.h"
#include "app/widgets/register_grid.h"

namespace app::line_actions {

// The ticks are read by the shared helper, from the set and not from the table's selection.
std::pair<LineActions::MatchList, std::vector<int>> LineActions::selected_matches() {
  return statement_page::ticked_lines::selected_matches(_line_table);
}

bool LineActions::_confirm_hidden(const QString& action) {
  return statement_page::ticked_lines::confirm_hidden(_line_table, _shell.window_widget(), action);
}

// Empties the tick set itself, so ticks of lines not shown go too, and does so even when there is
// no table.
void LineActions::table_clear() {
  _line_table.fresh_mapped().reset();
  _line_table.sel_ids().clear();
  if (_line_table.table()) {
    // While this flag is up on_selection() leaves the set alone, so selection signals raised by
    // the clearing cannot feed back into it. It must come down on a throw as well, or later
    // selections would be ignored.
    _line_table.sel_sync() = true;
    try {
      _line_table.table()->clearSelection();
    } catch (...) {
      _line_table.sel_sync() = false;
      throw;
    }
    _line_table.sel_sync() = false;
  }
  _selection_ui();
}

void LineActions::on_selection() {
  if (!_line_table.sel_sync() && _line_table.table() && _line_table.table()->selectionModel() && _line_table.model() && _line_table.proxy()) {
    std::set<int> now;
    const auto rows = _line_table.model()->matches();
    for (const QModelIndex& shown : _line_table.table()->selectionModel()->selectedRows()) {
      // Selected rows are proxy rows; only the mapped source row indexes matches().
      const int row = _line_table.proxy()->mapToSource(shown).row();
      if (row >= 0 && static_cast<std::size_t>(row) < rows.size())
        now.insert(rows[static_cast<std::size_t>(row)].txn->idx);
    }
    std::set<int> base;
    if (!statement_page::ticked_lines::take_fresh(_line_table)) {
      base = _line_table.sel_ids();
      for (int id : _line_table._vis_ids()) base.erase(id);
    }
    base.insert(now.begin(), now.end());
    _line_table.sel_ids() = std::move(base);
  }
  _selection_ui();
}

void LineActions::_selection_ui() { emit ticks_changed(); }

}  // namespace app::line_actions
