#pragma once
// A window showing a statement of April 2026 with lines of every kind, for the
// statement page's tests and its gallery pictures.
#include <QDate>
#include <memory>
#include <vector>

#include "app/document/document.h"
#include "app/main/main_window.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "tests/app/rows_fixtures.h"
#include "zel/books/reconcile.h"

namespace statement_page_fixture {

inline QDate april(int d) { return QDate(2026, 4, d); }

// id  amount     direction  status      progress
//  1  1,500.00   in         ready       mapped
//  2    500.00   in         needs       unmapped
//  3     99.99   out        needs       unmapped
//  4 25,000.00   out        matched     intally
//  5    500.00   in         missing     missing
//  6  1,000.00   out        review      unmapped
//  7    500.00   out        skipped     mapped
//  8 12,000.00   in         reconciled  posted
//  9 50,000.00   out        ready       mapped
// 10    100.00   in         needs       unmapped
// 11    999.99   out        ready       mapped
inline std::vector<zel::models::Match> april_rows() {
  using namespace rows_fixtures;
  namespace rc = zel::reconcile;
  auto skipped = row(line(7, april(7), "ATM WDL CONNAUGHT PLACE", "500", "0", "101500"), rc::NEW_VOUCHER, "Cash");
  skipped.post = false;
  return {
      row(line(1, april(1), "NEFT CR ACME TRADERS PVT LTD", "0", "1500", "101500"), rc::NEW_VOUCHER, "Acme Traders"),
      row(line(2, april(2), "SALARY APRIL <b>BONUS</b>", "0", "500", "102000"), rc::NEW_VOUCHER, "Suspense A/c"),
      row(line(3, april(3), "UPI/FUEL STATION/PAYTM", "99.99", "0", "101900.01"), rc::NEW_VOUCHER),
      row(line(4, april(4), "RENT APRIL", "25000", "0", "76900.01"), rc::MATCHED, "",
          entry(april(4), "Payment", "12", "Rent")),
      row(gap(5, april(5), "0", "500"), rc::REVIEW),
      row(line(6, april(6), "CHQ 004512", "1000", "0", "76400.01"), rc::REVIEW),
      skipped,
      row(line(8, april(8), "IMPS P2A SHARMA", "0", "12000", "87900.01"), rc::ALREADY_RECONCILED, "",
          entry(april(8), "Receipt", "9", "Sharma", "[ZEL:AAAAAAAAAA]")),
      row(line(9, april(10), "GST PAYMENT CHALLAN", "50000", "0", "37900.01"), rc::NEW_VOUCHER, "GST Payable"),
      row(line(10, april(15), "INTEREST CREDIT", "0", "100", "38000.01"), rc::NEW_VOUCHER),
      row(line(11, april(20), "BANK CHARGES", "999.99", "0", "37000.02"), rc::NEW_VOUCHER, "Bank Charges"),
  };
}

// Shows the rows in the window's register as a shown session would.
inline std::shared_ptr<zel::pipeline::Session> load(app::main::MainWindow& w,
                                                    std::vector<zel::models::Match> rows = april_rows()) {
  auto s = rows_fixtures::session(std::move(rows));
  w.document().set_session(s);
  w.line_table().model()->load(s);
  w.line_table()._filter();
  return s;
}

}  // namespace statement_page_fixture
