#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <memory>

#include "app/register_commands/register_commands.h"
#include "app/rows/columns.h"
#include "app/rows/filter.h"
#include "app/services/preferences.h"
#include "app/services/shell.h"
#include "app/statement_page/column_room.h"
#include "app/statement_page/line_table.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/status_delegate.h"

// The register's column layout: the heading menu, and the widths and hidden
// columns kept in settings "columns".
namespace app::register_commands {

using services::Settings;
using services::app_clock;

namespace {

using rows::C_BAL;
using rows::C_DATE;
using rows::C_IN;
using rows::C_LEDGER;
using rows::C_MODE;
using rows::C_NARR;
using rows::C_OUT;
using rows::C_SEL;
using rows::C_STATUS;
using rows::C_VTYPE;

constexpr int SAVE_DELAY_MS = 600;
constexpr int MIN_STORED_WIDTH = 30;
constexpr int MAX_STORED_WIDTH = 800;

// The widths "Reset column widths" gives; the tick and narration columns keep
// theirs, and the status column is at least as wide as its words need.
const std::pair<int, int> RESET_WIDTHS[] = {{C_DATE, 98},   {C_MODE, 76},    {C_OUT, 100},  {C_IN, 100},
                                            {C_BAL, 110},   {C_LEDGER, 140}, {C_VTYPE, 82}, {C_STATUS, 112}};

// Columns the user can hide: every one but the tick and the narration.
bool user_column(int c, int n) { return c > C_SEL && c < n && c != C_NARR; }

std::vector<int> int_list(const Settings& entry, const char* key) {
  std::vector<int> out;
  const auto it = entry.find(key);
  if (it == entry.end() || !it->is_array()) return out;
  for (const auto& v : *it)
    if (v.is_number_integer()) out.push_back(v.get<int>());
    else out.push_back(-1);  // a value of another kind fits no column
  return out;
}

}  // namespace

QMenu* RegisterCommands::_column_menu() {
  auto* menu = new QMenu(&_shell.window_widget());
  QHeaderView* header = _line_table.table()->horizontalHeader();
  for (int c = C_DATE; c < static_cast<int>(rows::COLS.size()); ++c) {
    if (c == C_NARR) continue;
    QAction* entry = menu->addAction(rows::COLS[c]);
    entry->setCheckable(true);
    entry->setChecked(!header->isSectionHidden(c));
    connect(entry, &QAction::triggered, this, [this, c] { _toggle_column(c); });
  }
  menu->addSeparator();
  connect(menu->addAction(QStringLiteral("Statement order (no sorting)")), &QAction::triggered, this, [this] {
    if (_line_table.proxy()) _line_table.proxy()->sort(-1);
    _line_table.table()->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  });
  connect(menu->addAction(QStringLiteral("Reset column widths")), &QAction::triggered, this,
          [this] { _reset_columns(); });
  return menu;
}

void RegisterCommands::_header_menu(const QPoint& pos) {
  if (!_line_table.table()) return;
  // Built for this right-click only; gone once it closes.
  const std::unique_ptr<QMenu> menu(_column_menu());
  menu->exec(_line_table.table()->horizontalHeader()->mapToGlobal(pos));
}

void RegisterCommands::_toggle_column(int column) {
  QHeaderView* header = _line_table.table()->horizontalHeader();
  const bool hide = !header->isSectionHidden(column);
  header->setSectionHidden(column, hide);
  if (hide) _user_hidden.insert(column);
  else _user_hidden.erase(column);
  _save_columns_soon();
}

void RegisterCommands::_save_columns_soon() {
  app_clock().cancel(_col_timer);
  _col_timer = app_clock().single_shot(SAVE_DELAY_MS, this, [this] {
    _col_timer = 0;
    _save_columns();
  });
}

void RegisterCommands::_save_columns() {
  if (!_line_table.table()) return;
  const QHeaderView* header = _line_table.table()->horizontalHeader();
  Settings widths = Settings::array();
  // A width the grid's room took back is not the user's: the one wanted is kept.
  const statement_page::ColumnRoom* room = _line_table.column_room();
  for (int c = 0; c < header->count(); ++c)
    widths.push_back(room && room->wanted(c) ? *room->wanted(c) : header->sectionSize(c));
  // Reading the sizes lays out a pending stretch, which reports resizes that
  // the widths just read already hold.
  app_clock().cancel(_col_timer);
  _col_timer = 0;
  // Only what the user hid: a column the narrow window hides is not a choice.
  Settings hidden = Settings::array();
  for (int c : _user_hidden) hidden.push_back(c);
  Settings entry = Settings::object();
  entry["widths"] = std::move(widths);
  entry["hidden"] = std::move(hidden);
  _prefs.settings["columns"] = std::move(entry);
  _prefs.save();
}

void RegisterCommands::_restore_columns() {
  if (!_line_table.table()) return;
  QHeaderView* header = _line_table.table()->horizontalHeader();
  const int n = header->count();
  const auto it = _prefs.settings.find("columns");
  const Settings entry = it != _prefs.settings.end() && it->is_object() ? *it : Settings::object();
  const std::vector<int> widths = int_list(entry, "widths");
  if (static_cast<int>(widths.size()) >= n)
    for (int c = 0; c < n; ++c)
      if (c != C_SEL && c != C_NARR && widths[c] >= MIN_STORED_WIDTH && widths[c] <= MAX_STORED_WIDTH)
        header->resizeSection(c, widths[c]);
  for (int c : int_list(entry, "hidden"))
    if (user_column(c, n)) {
      header->setSectionHidden(c, true);
      _user_hidden.insert(c);
    }
}

void RegisterCommands::_reset_columns() {
  _prefs.settings.erase("columns");
  _prefs.save();
  _user_hidden.clear();
  if (!_line_table.table()) return;
  QHeaderView* header = _line_table.table()->horizontalHeader();
  for (int c = 0; c < header->count(); ++c) header->setSectionHidden(c, false);
  for (const auto& [c, w] : RESET_WIDTHS)
    header->resizeSection(c, c == C_STATUS ? widgets::status_column_width(_line_table.table()->font(), w) : w);
}

}  // namespace app::register_commands
