#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include "app/main/main_window.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "tests/app/rows_fixtures.h"
#include "tests/app/statement_page_fixture.h"
#include "tests/gallery/gallery.h"

// The statement page as a laptop at 100, 125 and 150 % shows it with real
// names in the top bar, the long narrations banks print and the figures of a
// statement matched with Tally; once as it opens, once under the banner of a
// statement from another bank than its ledger.
namespace {

using app::main::MainWindow;
using namespace rows_fixtures;
namespace rc = zel::reconcile;

QDate june(int d) { return QDate(2025, 6, d); }

std::vector<zel::models::Match> june_rows() {
  std::vector<zel::models::Match> rows = {
      row(line(1, june(2), "NEFT CR-HDFC0000240-SHREE GANESH ENTERPRISES-INVOICE 2231 PAYMENT-N153251234567890", "0",
               "185000", "9258300.50"),
          rc::NEW_VOUCHER, "Shree Ganesh Enterprises"),
      row(line(2, june(3), "UPI/DR/514212345678/RELIANCE RETAIL LTD/UTIB/reliance.retail@axis/Payment from Phone",
               "2460", "0", "9255840.50"),
          rc::NEW_VOUCHER),
      row(line(3, june(4), "RTGS DR-SBIN0001234-MAHALAXMI STEEL TRADERS PVT LTD-UTR 2025060412345", "3450000", "0",
               "5805840.50"),
          rc::NEW_VOUCHER, "Mahalaxmi Steel Traders Pvt Ltd"),
      row(line(4, june(5), "ACH D- TP ACH BAJAJ FINANCE LTD-000123456789", "12450", "0", "5793390.50"), rc::MATCHED,
          "", entry(june(5), "Payment", "41", "Bajaj Finance Loan A/c")),
      row(line(5, june(9), "CHQ DEP - 004512 - KOTAK MAHINDRA BANK - CLEARING", "0", "72000", "5865390.50"),
          rc::REVIEW),
  };
  for (int i = 6; i <= 30; ++i)
    rows.push_back(
        row(line(i, june(9 + i % 20), QStringLiteral("UPI/DR/5142%1/SWIGGY LIMITED/YESB/swiggy@yesbank").arg(i), "349",
                 "0", "5865041.50"),
            rc::NEW_VOUCHER, i % 3 ? QStringLiteral("Staff Welfare") : QString()));
  return rows;
}

// The top bar as a connected Tally and a chosen client leave it.
void name_the_top_bar(MainWindow& w) {
  app::tally_session::TallySession& tally = w.tally_session();
  tally.client_box()->addItem(QStringLiteral("Shree Ganesh Cold Storage"));
  tally.company_box()->addItem(QStringLiteral("Shree Ganesh Cold Storage Pvt Ltd (2025-26)"));
  tally.ledger_box()->addItem(QStringLiteral("HDFC Bank A/c 50100012345678"));
  tally.ledger_box()->setCurrentIndex(0);
  tally.conn_pill()->setText(QStringLiteral("Tally connected"));
}

std::unique_ptr<QWidget> laptop_page(bool other_bank) {
  QCursor::setPos(4000, 4000);  // off the side bar, which would open under it
  auto w = std::make_unique<MainWindow>();
  // The size the window first takes on a roomy screen; the laptop cuts it down.
  w->resize(1360, 860);
  name_the_top_bar(*w);
  auto s = statement_page_fixture::load(*w, june_rows());
  s->cfg["tally"]["bank_ledger"] = "HDFC Bank A/c 50100012345678";
  s->statement.bank = other_bank ? QStringLiteral("Axis Bank") : QStringLiteral("HDFC Bank");
  s->statement.account_no = other_bank ? QStringLiteral("912010041231234") : QStringLiteral("50100012345678");
  s->statement.closing_balance = zel::Decimal::from_text(u"5865041.50");
  s->meta.book_balance_before = zel::Decimal::from_text(u"5812341.50");
  s->recon->book_balance_expected = zel::Decimal::from_text(u"5865041.50");
  w->frame().st_stack->setCurrentIndex(1);
  w->statement_view().h1()->setText(other_bank ? QStringLiteral("Axis_statement_June_2025.csv")
                                               : QStringLiteral("HDFC_Bank_Statement_June_2025.pdf"));
  w->statement_view().update_banner();
  w->statement_view().update_counts();
  return w;
}

// A scan of which no line was read: the reason stands where the lines would.
std::unique_ptr<QWidget> no_lines_page() {
  QCursor::setPos(4000, 4000);
  auto w = std::make_unique<MainWindow>();
  w->resize(1360, 860);
  name_the_top_bar(*w);
  auto s = statement_page_fixture::load(*w, {});
  s->statement.warnings = {QStringLiteral("Found the transactions table header, but no line under it starts with a "
                                          "date Korvane can read, so no transactions were taken. Check that the dates "
                                          "are printed in the Date column.")};
  w->frame().st_stack->setCurrentIndex(1);
  w->statement_view().h1()->setText(QStringLiteral("HDFC_scan_June_2025.pdf"));
  w->statement_view().update_banner();
  w->statement_view().update_counts();
  return w;
}

const gallery::Register named({.name = "statement-page-named",
                               .build = [] { return laptop_page(false); },
                               .widths = {1366},
                               .height = 688,
                               .laptop = true});
const gallery::Register bannered({.name = "statement-page-banner",
                                  .build = [] { return laptop_page(true); },
                                  .widths = {1366},
                                  .height = 688,
                                  .laptop = true});

const gallery::Register no_lines({.name = "statement-page-no-lines", .build = no_lines_page, .widths = {1366},
                                  .height = 688});

}  // namespace
