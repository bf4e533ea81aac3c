/*
 * Compares the line table's tick set, which holds transaction ids and not row numbers, with the
 * model's rows, the shown ids and the last bulk mapping's ids.
 */
#include "app/statement_page/ticked_lines.h"

#include <QMessageBox>
#include <algorithm>
#include <set>

#include "app/rows/rows.h"
#include "app/services/prompts.h"
#include "app/statement_page/line_table.h"

namespace app::statement_page::ticked_lines {

std::pair<std::vector<zel::models::Match*>, std::vector<int>> selected_matches(LineTable& table) {
  std::pair<std::vector<zel::models::Match*>, std::vector<int>> out;
  if (!table.model() || table.sel_ids().empty()) return out;
  const auto rows = table.model()->matches();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (table.sel_ids().contains(rows[i].txn->idx)) {
      // Both lists grow together: ticked ids 7 and 9 on rows 2 and 4 give two matches and the
      // positions 2 and 4.
      out.first.push_back(&rows[i]);
      out.second.push_back(static_cast<int>(i));
    }
  return out;
}

bool confirm_hidden(LineTable& table, QWidget& parent, const QString& action) {
  const std::vector<int> shown = table._vis_ids();
  const std::set<int> vis(shown.begin(), shown.end());
  // With 1, 2 and 5 ticked and only 1 and 2 shown, this is 1 and the user is asked.
  const auto hidden =
      std::count_if(table.sel_ids().begin(), table.sel_ids().end(), [&](int id) { return !vis.count(id); });
  if (hidden == 0) return true;
  return services::prompts().ask_yes_no(
      &parent, QStringLiteral("Korvane"),
      QStringLiteral("%1 %2 selected line(s)?\n\n%3 of them are not shown by the current filters.")
          .arg(action)
          .arg(table.sel_ids().size())
          .arg(hidden),
      QMessageBox::NoButton);
}

bool take_fresh(LineTable& table) {
  const std::optional<std::set<int>> fresh = std::move(table.fresh_mapped());
  // A moved-from optional still holds a value, so without the reset the mark would outlive this
  // call.
  table.fresh_mapped().reset();
  return fresh && !fresh->empty() && *fresh == table.sel_ids();
}

}  // namespace app::statement_page::ticked_lines
