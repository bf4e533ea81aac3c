/*
 * Gives the window's opening functions bodies that do no work of their own. The drag and drop
 * handlers pass their event on to QMainWindow, and the rest return at once without touching the
 * window's state. unlock_pdf answers false whatever text it is given, so its caller sees a failed
 * unlock.
 */
#include <QDragEnterEvent>
#include <QDropEvent>

#include "app/main/main_window.h"

// Opening statements: the open dialog, drops, batches, the recent list and
// the reading job. Not built yet.
namespace app::main {

void MainWindow::dragEnterEvent(QDragEnterEvent* event) { QMainWindow::dragEnterEvent(event); }
void MainWindow::dragLeaveEvent(QDragLeaveEvent* event) { QMainWindow::dragLeaveEvent(event); }
void MainWindow::_drop_hot(bool) {}
void MainWindow::dropEvent(QDropEvent* event) { QMainWindow::dropEvent(event); }
void MainWindow::open_pdf() {}
void MainWindow::start_batch(const QStringList&) {}
void MainWindow::_fill_recent() {}
void MainWindow::_open_recent(const QString&) {}
void MainWindow::_note_progress() {}
void MainWindow::_batch_button() {}
void MainWindow::_batch_open(int) {}
void MainWindow::batch_next() {}
bool MainWindow::unlock_pdf(const QString&) { return false; }
void MainWindow::sheet_columns() {}
void MainWindow::load_pdf(const QString&) {}
void MainWindow::pick_ledger_for_statement() {}
void MainWindow::reanalyse() {}

}  // namespace app::main
