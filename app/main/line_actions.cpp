/*
 * Answers each line action with a neutral result: actions do nothing, and questions return an
 * empty value, false or the name they were given. Callers therefore see no ticked lines, no
 * editable line and no confirmation.
 */
#include "app/main/main_window.h"

// Line actions on the ticked register lines. Not built yet.
namespace app::main {

void MainWindow::delete_selected(bool) {}
void MainWindow::toggle_deleted_view() {}
void MainWindow::map_ledger_dialog() {}
void MainWindow::correct_line(int) {}
// No value, rather than zero, which would read as a real balance.
std::optional<zel::Decimal> MainWindow::_prev_balance(int) { return std::nullopt; }
void MainWindow::add_missing(int) {}
void MainWindow::dismiss_gap(int) {}
void MainWindow::remove_added(int) {}
void MainWindow::_after_lines_changed() {}
// Callers must cope with an empty selection.
std::vector<zel::models::Match*> MainWindow::selected_matches() { return {}; }
void MainWindow::table_clear() {}
void MainWindow::on_selection() {}
void MainWindow::_selection_ui() {}
// The name comes back untouched, neither trimmed nor looked up.
QString MainWindow::resolve_ledger(const QString& name) { return name; }
void MainWindow::apply_bulk() {}
void MainWindow::_assign(const std::vector<zel::models::Match*>&, const QString&, const QString&) {}
bool MainWindow::_editable(const zel::models::Match&) { return false; }
void MainWindow::approve_selected() {}
void MainWindow::toggle_skip() {}
void MainWindow::new_ledger_for_row(int, const QString&) {}
void MainWindow::row_menu(const QPoint&) {}
void MainWindow::allow_repost() {}
void MainWindow::clear_mapping() {}
bool MainWindow::_autofilled(const zel::models::Match&) { return false; }
void MainWindow::reset_autofill() {}
void MainWindow::_show_under() {}
// Callers that ask for consent get a refusal, and no question is shown.
bool MainWindow::_confirm(const QString&, const QString&) { return false; }

}  // namespace app::main
