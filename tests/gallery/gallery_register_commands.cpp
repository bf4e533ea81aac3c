#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/bills_ui/bill_dialog.h"
#include "app/document/document.h"
#include "app/main/main_window.h"
#include "app/register_commands/register_commands.h"
#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "tests/app/rows_fixtures.h"
#include "tests/gallery/gallery.h"
#include "tests/support/fake_tally.h"
#include "zel/books/bills.h"
#include "zel/books/reconcile.h"

// The register's command bar and bulk bar as they stand with lines ticked,
// and the bill choice for a receipt reading the fake TallyPrime's bills.
namespace {

using namespace rows_fixtures;
namespace rc = zel::reconcile;

const QDate D(2024, 4, 2);

// The statement page with three lines ticked: the command bar's counts and
// the bulk bar as the tick handling leaves them.
std::unique_ptr<QWidget> bars() {
  QCursor::setPos(4000, 4000);
  auto window = std::make_unique<app::main::MainWindow>();
  app::main::MainWindow& w = *window;
  w.document().set_session(
      session({row(line(1, D, "UPI/ZOMATO/ORDER 123", "450.00", "0", "9550.00"), rc::NEW_VOUCHER),
               row(line(2, D, "NEFT-ACME TRADERS INV 41", "0", "2000.00", "11550.00"), rc::NEW_VOUCHER, "Acme Traders"),
               row(line(3, D, "ATM WDL MG ROAD", "1000.00", "0", "10550.00"), rc::MATCHED, "Cash",
                   entry(D, "Contra", "4", "Cash"))}));
  w.line_table().model()->load(w.document().session());
  w.line_table()._filter();  // the counts refresh that showing a statement runs: chips with counts, single statuses hidden
  w.frame().st_stack->setCurrentIndex(1);
  w.line_table().sel_ids() = {1, 2, 3};
  w.line_table()._reselect();
  w.register_commands()._tool_states();
  w.register_commands().bulk_title()->setText(QStringLiteral("3 selected · ₹3,450.00"));
  w.register_commands().bulk_note()->setText(QStringLiteral("1 already in Tally"));
  w.register_commands().b_selall()->setText(QStringLiteral("Select all 3 shown"));
  w.register_commands().b_post_sel()->setText(QStringLiteral("Post selected (2)"));
  const QList<QWidget*> fields = {w.register_commands().bulk_ledger(), w.register_commands().bulk_vt(),
                                  w.register_commands().remember(),    w.register_commands().keyword(),
                                  w.register_commands().bulk_under(),  w.register_commands().b_apply()};
  for (QWidget* field : fields) field->hide();
  w.register_commands().show_bulk(true);
  w.resize(w.width(), 860);
  return window;
}

// A panel that keeps the window whose bar it shows.
class Bars : public QWidget {
 public:
  std::unique_ptr<app::main::MainWindow> window = std::make_unique<app::main::MainWindow>();
};

// The bulk bar's mapping fields, which the tick handling keeps hidden.
std::unique_ptr<QWidget> bulk_fields() {
  auto panel = std::make_unique<Bars>();
  app::main::MainWindow& w = *panel->window;
  auto* column = new QVBoxLayout(panel.get());
  column->setContentsMargins(0, 0, 0, 0);
  QWidget* bulk = w.register_commands()._bulk_bar();
  column->addWidget(bulk);
  w.register_commands().bulk_title()->setText(QStringLiteral("2 selected · ₹2,450.00"));
  w.register_commands().bulk_ledger()->setEditText(QStringLiteral("Acme Traders"));
  w.register_commands().bulk_under()->setText(QStringLiteral("under Sundry Debtors"));
  w.register_commands().keyword()->setText(QStringLiteral("ACME"));
  bulk->show();
  return panel;
}

// The bill dialog as the B key opens it, reading the party's bills from the
// fake TallyPrime through a client with the short time-out.
std::unique_ptr<QWidget> bill_choice() {
  // Kept for the life of the program: the gallery takes pictures in two themes.
  static auto* tally = new test_support::FakeTally;
  static const std::vector<zel::models::Match> kept = {
      row(line(7, QDate(2024, 6, 5), "NEFT-CUSTOMER A AND CO INV 1 2", "0", "40000.00"), rc::NEW_VOUCHER,
          "Customer A & Co")};
  const zel::tally::TallyClient client(tally->url(), QStringLiteral("Acme Traders"), 15);
  auto dlg = std::make_unique<app::bills_ui::BillDialog>(
      kept.back(), QStringList{"Bank Charges", "Customer A & Co", "Rent"}, [client](const QString& party) {
        return zel::bills::bills_for_receipt(client.party_bills(party, QDate(2024, 6, 30)));
      });
  while (dlg->reading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  dlg->_toggle(0);
  dlg->_toggle(1);
  return dlg;
}

const gallery::Register r1({.name = "register-command-bars", .build = bars, .widths = gallery::WINDOW_WIDTHS,
                            .height = 860});
const gallery::Register r2({.name = "register-bulk-fields", .build = bulk_fields});
const gallery::Register r3({.name = "register-bill-choice", .build = bill_choice});

}  // namespace
