#pragma once
// Real-shaped sessions for the statement view's tests and the gallery, and a
// way to show one without the opening flow.
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>
#include <memory>

#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/main/main_window.h"
#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "tests/app/rows_fixtures.h"
#include "zel/books/reconcile.h"

namespace view_fixture {

using rows_fixtures::dec;
namespace rc = zel::reconcile;

// A session whose bank ledger is `bank_ledger` (empty: none) over `rows`.
inline std::shared_ptr<zel::pipeline::Session> session(std::vector<zel::models::Match> rows,
                                                        const QString& bank_ledger = QStringLiteral("HDFC Bank")) {
  auto cfg = zel::config::DEFAULTS;
  if (!bank_ledger.isEmpty()) cfg["tally"]["bank_ledger"] = bank_ledger.toStdString();
  auto s = rows_fixtures::session(std::move(rows), cfg);
  s->statement.bank = QStringLiteral("HDFC BANK");
  s->statement.account_no = QStringLiteral("5010-0023-4567");
  return s;
}

// Six lines of one month, balances chained from an opening of 10,000.00.
inline std::vector<zel::models::Match> month_rows() {
  using rows_fixtures::line;
  using rows_fixtures::row;
  auto e = rows_fixtures::entry(QDate(2024, 4, 2), QStringLiteral("Receipt"), QStringLiteral("12"),
                                QStringLiteral("Sharma Traders"));
  return {
      row(line(1, QDate(2024, 4, 2), QStringLiteral("NEFT SHARMA TRADERS"), "0", "25000.00", "35000.00"), rc::MATCHED,
          QStringLiteral("Sharma Traders"), e),
      row(line(2, QDate(2024, 4, 5), QStringLiteral("ATM WDL MG ROAD"), "5000.00", "0", "30000.00"), rc::NEW_VOUCHER,
          QStringLiteral("Cash")),
      row(line(3, QDate(2024, 4, 9), QStringLiteral("UPI/Swiggy/food"), "850.00", "0", "29150.00"), rc::NEW_VOUCHER),
      row(line(4, QDate(2024, 4, 12), QStringLiteral("RENT APRIL"), "18000.00", "0", "11150.00"), rc::NEW_VOUCHER,
          QStringLiteral("Rent")),
      row(line(5, QDate(2024, 4, 20), QStringLiteral("INTEREST CREDIT"), "0", "150.00", "11300.00"), rc::REVIEW),
      row(line(6, QDate(2024, 4, 28), QStringLiteral("CHQ 000123 PATEL"), "1300.00", "0", "10000.00"), rc::PROBABLE,
          QStringLiteral("Patel & Co")),
  };
}

// The month's lines with two the reading lost, a payment of 1,500.00 on the
// 10th and a receipt of 400.00 on the 21st, as placeholders: the balances
// after them moved by their amounts.
inline std::vector<zel::models::Match> month_rows_missing_two() {
  auto rows = month_rows();
  rows[3].txn->balance = dec("9650.00");
  rows[4].txn->balance = dec("9800.00");
  rows[5].txn->balance = dec("8900.00");
  rows.insert(rows.begin() + 3, rows_fixtures::row(rows_fixtures::gap(200004, QDate(2024, 4, 10), "1500.00", "0"),
                                                   rc::NEW_VOUCHER));
  rows.insert(rows.begin() + 6, rows_fixtures::row(rows_fixtures::gap(200006, QDate(2024, 4, 21), "0", "400.00"),
                                                   rc::NEW_VOUCHER));
  return rows;
}

// Shows `s` the way the window does, without the opening flow: the draft and
// the register laid over its rows, the model loaded, every line refreshed.
inline void show(app::main::MainWindow& w, const std::shared_ptr<zel::pipeline::Session>& s) {
  w.document().set_session(s);
  w.document().set_statement(std::make_shared<zel::models::Statement>(s->statement));
  w.drafts().set_paused(false);
  w.drafts()._apply_draft();
  w.statement_view()._apply_register();
  w.line_table().model()->load(s);
  w.frame().st_stack->setCurrentIndex(1);
  w.statement_view().h1()->setText(QFileInfo(s->pdf).fileName());
  w.statement_view()._header_meta(*s);
  w.statement_view()._quality_line(s->statement);
  w.statement_view().update_banner();
  w.statement_view().update_counts();
}

}  // namespace view_fixture
