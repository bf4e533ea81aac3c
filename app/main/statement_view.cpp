/*
 * Gives these MainWindow members bodies that do nothing, so callers such as show_session can run
 * through them with no effect on the window. Those with a result return a fixed one whatever they
 * are given: an empty list or string, 0, or for balance_check true with an empty text.
 */
#include "app/main/main_window.h"

// The statement view, its counts and drafts. Not built yet.
namespace app::main {

void MainWindow::_header_meta(const zel::pipeline::Session&) {}
void MainWindow::update_banner() {}
QStringList MainWindow::notes() { return {}; }
void MainWindow::show_notes() {}
void MainWindow::allow_empty_books() {}
void MainWindow::update_counts() {}
QString MainWindow::_draft_path() { return {}; }
void MainWindow::_schedule_draft() {}
void MainWindow::_save_draft() {}
void MainWindow::_apply_register() {}
void MainWindow::save_work() {}
int MainWindow::_apply_draft() { return 0; }
void MainWindow::_update_no_rows() {}
void MainWindow::clear_filters() {}
std::pair<bool, QString> MainWindow::balance_check(const zel::models::Statement&) { return {true, {}}; }
void MainWindow::_balance_line() {}
void MainWindow::_quality_line(const zel::models::Statement&) {}
void MainWindow::_update_steps() {}
void MainWindow::_status_pill() {}
QString MainWindow::_pill_style(const QString&, const QString&) { return {}; }
void MainWindow::_step_clicked(int) {}
void MainWindow::show_details() {}
void MainWindow::show_issues() {}
void MainWindow::goto_line(int) {}

}  // namespace app::main
