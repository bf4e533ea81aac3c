/*
 * Pictures a main window showing six lines with crore balances, in three variants: plain, with one
 * line ticked, and with a statement from a bank other than the ledger's. One builder serves them
 * all through two flags. It loads the rows, adjusts the session, then refreshes the banner and
 * counts, and ticks last.
 */
#include <QCursor>
#include <QLabel>
#include <QStackedWidget>

#include "app/main/main_window.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "tests/app/rows_fixtures.h"
#include "tests/app/statement_page_fixture.h"
#include "tests/gallery/gallery.h"

// The statement page as a newcomer meets it on a laptop: crore amounts shown
// whole, one line ticked with the bulk bar over the room kept for it, and the
// warning of a statement matched against another bank's ledger.
namespace {

using app::main::MainWindow;
using namespace rows_fixtures;
namespace rc = zel::reconcile;

QDate may(int d) { return QDate(2026, 5, d); }

// Each balance follows from the one above, for example 135000000.55 - 2000000 = 133000000.55. The
// second line has no ledger, and the rent line is matched to a book entry instead of being given
// one.
std::vector<zel::models::Match> crore_rows() {
  return {
      row(line(1, may(2), "RTGS CR BHARAT INFRA PROJECTS LTD INV 2231", "0", "12500000", "135000000.55"), rc::NEW_VOUCHER,
          "Bharat Infra Projects"),
      row(line(2, may(3), "NEFT DR STEEL SUPPLIERS PVT LTD", "2000000", "0", "133000000.55"), rc::NEW_VOUCHER),
      row(line(3, may(5), "IMPS P2A SHARMA", "0", "100000", "133100000.55"), rc::NEW_VOUCHER, "Sharma"),
      row(line(4, may(6), "GST PAYMENT CHALLAN 26050012", "1845000", "0", "131255000.55"), rc::NEW_VOUCHER, "GST Payable"),
      row(line(5, may(9), "RENT MAY", "250000", "0", "131005000.55"), rc::MATCHED, "",
          entry(may(9), "Payment", "41", "Rent")),
      row(line(6, may(12), "BANK CHARGES", "590", "0", "131004410.55"), rc::NEW_VOUCHER, "Bank Charges"),
  };
}

std::unique_ptr<MainWindow> laptop_window(bool tick, bool wrong_bank) {
  QCursor::setPos(4000, 4000);  // off the side bar, which would open under it
  auto w = std::make_unique<MainWindow>();
  auto s = statement_page_fixture::load(*w, crore_rows());
  // The session is changed after load but before update_banner and update_counts, so both
  // refreshes come when the names are in place.
  s->cfg["tally"]["bank_ledger"] = "HDFC Bank";
  if (wrong_bank) {
    s->statement.bank = QStringLiteral("Axis Bank");
    s->statement.account_no = QStringLiteral("912010041231234");
  }
  // Page 1 of the stack holds the statement; without the switch the window stays on its empty
  // screen.
  w->frame().st_stack->setCurrentIndex(1);
  w->statement_view().h1()->setText(wrong_bank ? QStringLiteral("Axis_statement_May_2026.csv")
                                               : QStringLiteral("HDFC_Bank_Statement_May_2026.pdf"));
  w->statement_view().update_banner();
  w->statement_view().update_counts();
  if (tick) {
    // The id is the number given to line(), here the IMPS receipt of 100000. The set is written
    // directly, so _reselect has to follow to bring the table in step.
    w->line_table().sel_ids() = {3};
    w->line_table()._reselect();
  }
  return w;
}

// Must stay above the registrations: objects in one file are initialised in order, and crores
// reads this list. 1249 and 1250 show both sides of a one-pixel step.
const QList<int> LAPTOP_AND_WIDE = {1249, 1250, 1366, 1760};

const gallery::Register crores({.name = "statement-page-crores",
                                .build = [] { return laptop_window(false, false); },
                                .widths = LAPTOP_AND_WIDE,
                                .height = 700});
const gallery::Register ticked({.name = "statement-page-ticked",
                                .build = [] { return laptop_window(true, false); },
                                .widths = {1366},
                                .height = 700});
// Passes a function rather than a window, because this object is initialised with the program's
// globals, and a widget needs a running QApplication.
const gallery::Register wrong({.name = "statement-page-wrong-bank",
                               .build = [] { return laptop_window(false, true); },
                               .widths = {1250, 1366},
                               .height = 700});

}  // namespace
