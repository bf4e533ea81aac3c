#include "app/main/main_window.h"

// Register commands: column layout, keys, the command bar and the bulk bar.
// Not built yet, apart from storing the bigger-table choice.
namespace app::main {

void MainWindow::_header_menu(const QPoint&) {}
void MainWindow::_toggle_column(int) {}
void MainWindow::_save_columns_soon() {}
void MainWindow::_save_columns() {}
void MainWindow::_restore_columns() {}
void MainWindow::_reset_columns() {}
void MainWindow::_table_keys() {}
void MainWindow::_tab_key(bool) {}
const zel::models::Match* MainWindow::_current_match() { return nullptr; }
void MainWindow::_toggle_current_row() {}
bool MainWindow::_bills_on() { return false; }
QString MainWindow::_bill_block_reason(const zel::models::Match&) { return {}; }
void MainWindow::choose_bills(zel::models::Match*) {}
void MainWindow::_open_current() {}
void MainWindow::_add_above_current() {}
void MainWindow::_remove_current_added() {}
void MainWindow::_edit_line_at(const QModelIndex&) {}
void MainWindow::_map_current() {}
void MainWindow::_row_double_clicked(const QModelIndex&) {}
bool MainWindow::_take_fresh() { return false; }
void MainWindow::select_all_filtered() {}
void MainWindow::toggle_all_filtered() {}
bool MainWindow::_confirm_hidden(const QString&) { return true; }
bool MainWindow::_ask(const QString&, const QString&) { return false; }
QWidget* MainWindow::_command_bar() { return nullptr; }

void MainWindow::set_focus_view(bool on) {
  settings["focus2"] = on;
  save_settings();
}

void MainWindow::_open_rules() { nav(1); }
void MainWindow::_tool_states() {}
QWidget* MainWindow::_bulk_bar() { return nullptr; }

}  // namespace app::main
