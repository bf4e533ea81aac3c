#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <set>

#include "app/document/document.h"
#include "app/line_actions/line_actions.h"
#include "app/main/main_window.h"
#include "app/rows/columns.h"
#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/services/screen_room.h"
#include "app/statement_page/statement_view.h"
#include "app/statement_page/line_table.h"
#include "app/widgets/register_grid.h"
#include "tests/app/rows_fixtures.h"
#include "tests/gallery/gallery.h"
#include "zel/books/reconcile.h"

// The register's right-click menu, drawn in place as it pops up: on a mapped
// withdrawal that is not ticked (its longest entry is the bill choice's
// reason), on one of three ticked lines, and over the page on a laptop.
namespace {

using namespace rows_fixtures;
namespace rc = zel::reconcile;

const QDate D(2024, 4, 2);

// A panel that keeps the window whose menu it shows.
class MenuPanel : public QWidget {
 public:
  std::unique_ptr<app::main::MainWindow> window = std::make_unique<app::main::MainWindow>();
};

std::unique_ptr<QWidget> menu_on(int clicked, const std::set<int>& ticks) {
  QCursor::setPos(4000, 4000);
  auto panel = std::make_unique<MenuPanel>();
  app::main::MainWindow& w = *panel->window;
  w.preferences().settings["bills_on"] = true;
  w.document().set_session(
      session({row(line(1, D, "UPI/ZOMATO/ORDER 123", "450.00", "0", "9550.00"), rc::NEW_VOUCHER, "Staff Welfare"),
               row(line(2, D, "NEFT-ACME TRADERS INV 41", "0", "2000.00", "11550.00"), rc::NEW_VOUCHER),
               row(line(3, D, "CHQ 000123 PATEL", "1300.00", "0", "10250.00"), rc::PROBABLE, "",
                   entry(D, "Payment", "4", "Patel & Co")),
               row(line(4, D, "INTEREST CREDIT", "0", "150.00", "10400.00"), rc::REVIEW)}));
  w.line_table().model()->load(w.document().session());
  // The filters a statement opens with: "Not posted (all)" is checked.
  w.line_table().clear_filters();
  w.line_table().table()->resize(1400, 600);
  w.line_table().sel_ids() = ticks;
  w.line_table()._reselect();
  const QModelIndex at = w.line_table().proxy()->mapFromSource(w.line_table().model()->index(clicked, app::rows::C_NARR));
  QMenu* menu = w.line_actions()._row_menu_at(w.line_table().table()->visualRect(at).center()).release();
  auto* column = new QVBoxLayout(panel.get());
  column->setContentsMargins(8, 8, 8, 8);
  if (!menu) return panel;
  menu->setWindowFlags(Qt::Widget);
  column->addWidget(menu, 0, Qt::AlignTop | Qt::AlignLeft);
  for (QAction* a : menu->actions())
    if (a->isEnabled() && !a->isSeparator()) {
      menu->setActiveAction(a);
      break;
    }
  return panel;
}

// The page on a laptop at `percent` with two lines ticked, while the menu of
// a line that is not ticked is open: the bar below speaks of the menu's line.
// The menu is a window of its own: it is drawn onto the page where it opened.
std::unique_ptr<QWidget> menu_over_page(int percent) {
  auto panel = std::make_unique<QLabel>();
  auto w = std::make_unique<app::main::MainWindow>();
  QCursor::setPos(4000, 4000);
  w->document().set_session(
      session({row(line(1, D, "UPI/ZOMATO/ORDER 123", "450.00", "0", "9550.00"), rc::NEW_VOUCHER, "Staff Welfare"),
               row(line(2, D, "NEFT-ACME TRADERS INV 41", "0", "2000.00", "11550.00"), rc::NEW_VOUCHER),
               row(line(3, D, "ATM WDL MG ROAD", "1300.00", "0", "10250.00"), rc::NEW_VOUCHER, "Cash"),
               row(line(4, D, "INTEREST CREDIT", "0", "150.00", "10400.00"), rc::NEW_VOUCHER)}));
  w->line_table().model()->load(w->document().session());
  w->line_table().clear_filters();
  w->frame().st_stack->setCurrentIndex(1);
  w->statement_view().h1()->setText(QStringLiteral("HDFC_Bank_Statement_April_2024.pdf"));
  w->statement_view().update_banner();
  w->statement_view().update_counts();
  w->resize(1360, 860);  // as the window first opens; the laptop cuts it down
  app::services::fit_into(w.get(), QSize(1366 * 100 / percent, (768 - 40) * 100 / percent) - QSize(16, 40));
  w->show();
  w->line_table().sel_ids() = {1, 2};
  w->line_actions()._selection_ui();
  QApplication::processEvents();
  QTableView* table = w->line_table().table();
  const QRect cell = table->visualRect(w->line_table().proxy()->index(3, app::rows::C_NARR));
  const std::unique_ptr<QMenu> menu = w->line_actions()._row_menu_at(cell.center());
  menu->popup(table->viewport()->mapToGlobal(cell.center()));
  QApplication::processEvents();
  QPixmap page = w->grab();
  QPainter painter(&page);
  painter.drawPixmap(w->mapFromGlobal(menu->pos()), menu->grab());
  painter.end();
  menu->hide();
  panel->setPixmap(page);
  return panel;
}

const gallery::Register r1({.name = "row-menu-clicked-line", .build = [] { return menu_on(0, {2, 4}); }});
const gallery::Register over100({.name = "row-menu-over-ticks-laptop100", .build = [] { return menu_over_page(100); }});
const gallery::Register over125({.name = "row-menu-over-ticks-laptop125", .build = [] { return menu_over_page(125); }});
const gallery::Register over150({.name = "row-menu-over-ticks-laptop150", .build = [] { return menu_over_page(150); }});
const gallery::Register r2({.name = "row-menu-ticked-lines", .build = [] { return menu_on(1, {2, 3, 4}); }});

}  // namespace
