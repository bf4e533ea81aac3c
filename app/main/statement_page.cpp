#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/main/main_window.h"

// The statement page and its filters. Not built yet: the page below is the
// empty screen's stand-in, with the search box the window's Ctrl+F reaches.
namespace app::main {

QWidget* MainWindow::_statement_page() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("Page"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(28, 24, 28, 24);
  search = new QLineEdit;
  search->setObjectName(QStringLiteral("Search"));
  search->setPlaceholderText(QStringLiteral("Search narration, ledger or amount   (Ctrl+F)"));
  search->hide();
  layout->addWidget(search);
  auto* empty = new QLabel(QStringLiteral("Open a bank statement to begin (Ctrl+O)."));
  empty->setObjectName(QStringLiteral("Muted"));
  empty->setAlignment(Qt::AlignCenter);
  layout->addWidget(empty, 1);
  return page;
}

QWidget* MainWindow::_filter_panel() { return nullptr; }
std::vector<long long> MainWindow::_breaks() { return {DEFAULT_BREAKS.begin(), DEFAULT_BREAKS.end()}; }
void MainWindow::_build_quick() {}
void MainWindow::edit_ranges() {}
void MainWindow::quick_range(int) {}
std::optional<zel::Decimal> MainWindow::_money_in(const QString&) { return std::nullopt; }
std::optional<QDate> MainWindow::_date_in(const QString&) { return std::nullopt; }
void MainWindow::apply_filters() {}
QString MainWindow::_adv_desc() { return {}; }
void MainWindow::_fmsg_err(const QString&) {}
void MainWindow::_after_post() {}
void MainWindow::_show_rest() {}
void MainWindow::set_progress_filter(const QString&) {}
void MainWindow::set_dir_filter(const QString&) {}
void MainWindow::_progress_line() {}
void MainWindow::_filter() {}
std::vector<int> MainWindow::_vis_ids() { return {}; }
void MainWindow::_reselect() {}

}  // namespace app::main
