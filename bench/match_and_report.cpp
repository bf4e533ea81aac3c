// Matches 10,000 statement lines against 10,000 book entries and writes their
// reconciliation workbook, printing both times.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "zel/books/reconcile.h"
#include "zel/pycompat/pyre.h"
#include "zel/report/report.h"

namespace {

using zel::Decimal;
using zel::models::BookEntry;
using zel::models::Statement;
using zel::models::StatementTxn;

// Sizes both lists, so entry i can be built from the same index as statement line i.
constexpr int LINES = 10000;

// Amounts repeat every 700 lines so that many lines share candidate entries.
Decimal amount_of(int i) { return Decimal(1000 + (i % 700) * 7) + Decimal::from_text(u"0.50"); }

// The balance is carried from line to line, a deposit added and a withdrawal taken off, so the
// opening balance, every line and the closing balance agree.
Statement make_statement() {
  Statement st;
  st.file = QStringLiteral("bench/statement.pdf");
  st.bank = QStringLiteral("HDFC");
  const QDate start(2024, 4, 1);
  Decimal balance = Decimal(5'000'000);
  st.opening_balance = balance;
  for (int i = 0; i < LINES; ++i) {
    auto t = std::make_shared<StatementTxn>();
    t->idx = i + 1;
    t->date = start.addDays(i / 40);
    // 700 is no multiple of 3, so a repeated amount occurs in both directions: i = 0 deposits
    // 1000.50 and i = 700 withdraws it.
    const bool deposit = i % 3 == 0;
    const Decimal amount = amount_of(i);
    (deposit ? t->credit : t->debit) = amount;
    balance = deposit ? balance + amount : balance - amount;
    t->balance = balance;
    // Clears the flag at i = 0, 97, 194 and so on, although those balances are computed like the
    // rest.
    t->balance_ok = i % 97 != 0;
    t->narration = QStringLiteral("NEFT/UTR%1/ACME TRADERS %2 PAYMENT").arg(100000000000LL + i).arg(i % 50);
    t->page = 1 + i / 40;
    st.txns.push_back(t);
  }
  st.closing_balance = balance;
  st.quality = {{"score", 97}};
  return st;
}

std::vector<std::shared_ptr<BookEntry>> make_entries() {
  std::vector<std::shared_ptr<BookEntry>> entries;
  const QDate start(2024, 4, 1);
  for (int i = 0; i < LINES; ++i) {
    auto e = std::make_shared<BookEntry>();
    // Every tenth entry has nothing to do with the statement; the others
    // carry a line's amount, a few days off, some with the reference.
    const bool unrelated = i % 10 == 9;
    const int line = i;
    // Shifts the entry by -2 to +2 days from its line's date: i = 44 falls on day 1 and moves to
    // day 3.
    e->date = start.addDays(line / 40 + (i % 5) - 2);
    // Line amounts all end in .50, so an extra 0.25 can equal none of them: i = 9 gives 1063.75
    // instead of 1063.50.
    e->amount = unrelated ? amount_of(line) + Decimal::from_text(u"0.25") : amount_of(line);
    // Must follow the same i % 3 test as the statement's deposits, or entries would face the wrong
    // way for their lines.
    e->direction = line % 3 == 0 ? QStringLiteral("in") : QStringLiteral("out");
    e->vch_type = e->direction == u"in" ? QStringLiteral("Receipt") : QStringLiteral("Payment");
    e->vch_no = QString::number(i + 1);
    e->party = QStringLiteral("Acme Traders");
    // The number repeats the one in line i's narration. Multiples of 4 are even and unrelated
    // entries have odd i, so an unrelated entry never carries a reference.
    e->narration = i % 4 == 0 ? QStringLiteral("UTR%1").arg(100000000000LL + line) : QStringLiteral("bank transfer");
    if (i % 11 == 0) e->bankers_date = e->date.addDays(1);
    entries.push_back(e);
  }
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const Statement st = make_statement();
  const auto entries = make_entries();
  zel::reconcile::ReconConfig cfg;
  // The pattern is compiled before the timer starts, so its cost stays out of the matching time.
  cfg.rules.push_back({{QStringLiteral("ACME"), zel::pyre::compile(QStringLiteral("ACME"), zel::pyre::IGNORECASE)},
                       QStringLiteral("Acme Traders"), {}, QStringLiteral("Sundry Debtors"), QStringLiteral("in"), false});

  QElapsedTimer timer;
  timer.start();
  const auto res = zel::reconcile::reconcile(st, entries, cfg);
  const double match_s = timer.nsecsElapsed() / 1e9;

  QTemporaryDir dir;
  // Without an argument the workbook goes into the temporary directory and is deleted with it on
  // exit; pass a path to keep it.
  const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("reconciliation_report.xlsx"));
  zel::report::ReportMeta meta;
  meta.company = QStringLiteral("Bench Co");
  meta.bank_ledger = QStringLiteral("HDFC Bank");
  meta.book_balance_before = *res.book_balance_expected;
  // Restarted so that the workbook time leaves out the matching and the setup above.
  timer.restart();
  zel::report::write_report(path, {st, &res, meta, {}});
  const double report_s = timer.nsecsElapsed() / 1e9;

  std::printf("lines %d, entries %zu: matched %zu, probable %zu, reconciled %zu, new %zu, review %zu, uncleared %zu\n",
              LINES, entries.size(), res.by_status(zel::reconcile::MATCHED).size(),
              res.by_status(zel::reconcile::PROBABLE).size(), res.by_status(zel::reconcile::ALREADY_RECONCILED).size(),
              res.by_status(zel::reconcile::NEW_VOUCHER).size(), res.by_status(zel::reconcile::REVIEW).size(),
              res.uncleared.size());
  std::printf("matching: %.3f s (target under 1 s)\n", match_s);
  std::printf("workbook: %.3f s (target under 3 s)\n", report_s);
  // The targets are only printed: a slow run still exits with 0.
  return 0;
}
