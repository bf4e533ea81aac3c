#include "app/main/main_window.h"

// Clients, the Tally session and the posting register. Not built yet: the
// bodies below keep the window whole until their issue fills them.
namespace app::main {

void MainWindow::connect_tally() {}
void MainWindow::_conn_clicked() {
  _tally_msg_shown = false;
  connect_tally();
}
void MainWindow::on_company() {}
void MainWindow::on_ledger() {}
QStringList MainWindow::known_ledgers() { return {}; }
QStringList MainWindow::voucher_type_names() { return {}; }
void MainWindow::_reload_ledgers_into(dialogs::MapLedgerDialog*) {}
QStringList MainWindow::kind_ledgers(const QString&) { return {}; }
void MainWindow::_refresh_ledger_lists() {}
void MainWindow::configure() {}
void MainWindow::_fill_clients() {}
void MainWindow::on_client() {}
void MainWindow::_apply_client() {}
void MainWindow::manage_clients() {}

}  // namespace app::main
