/*
 * Runs _drop_reprinted_lines over hand-written statement pages and compares what is left. Rows
 * become shared transaction objects in a vector, the call under test edits that vector in place,
 * and the survivors are flattened into one string so that a case is judged as a whole. The cases
 * cover both reading orders, oldest first and newest first, because the balance a row must move
 * from lies above it in one and below it in the other.
 */
#include <gtest/gtest.h>

#include "zel/extractor/lines/reprinted_lines.h"

namespace zel::extractor {
namespace {

using Lines = std::vector<std::shared_ptr<models::StatementTxn>>;

// Cases fill this by position, so a field added anywhere but at the end shifts the values of the
// rows below.
struct Printed {
  const char* narration;
  const char* ref;
  const char* debit;
  const char* credit;
  const char* balance;
  // Left out by rows on the first page; only the page break case gives a 2.
  int page = 1;
};

Lines printed(std::initializer_list<Printed> rows) {
  Lines lines;
  for (const Printed& p : rows) {
    auto t = std::make_shared<models::StatementTxn>();
    // All rows share one date, so the date can never be what tells a reprint from a new posting.
    t->date = QDate(2024, 3, 8);
    t->narration = QString::fromLatin1(p.narration);
    t->ref = QString::fromLatin1(p.ref);
    t->debit = Decimal::from_text(QString::fromLatin1(p.debit));
    t->credit = Decimal::from_text(QString::fromLatin1(p.credit));
    t->balance = Decimal::from_text(QString::fromLatin1(p.balance));
    t->page = p.page;
    lines.push_back(t);
  }
  return lines;
}

std::string read(const Lines& lines) {
  QStringList out;
  // The balance is dereferenced unchecked, so each case row needs a readable one. The narration
  // shows which of two prints was kept; reference and page are not compared.
  for (const auto& t : lines) out << t->narration + u' ' + t->balance->to_string();
  return out.join(QStringLiteral(" | ")).toStdString();
}

// A posting printed again whose balance does not move is one line; postings
// alike whose balances move are each a line.
TEST(ReprintedLines, APostingPrintedAgainWithoutMovingTheBalanceIsOneLine) {
  // In the first case the second UPI/RAVI credits 35.00 after 1595.00, which would give 1630.00,
  // yet 1535.00 is printed again, so it is a reprint, and the fuller narration of the second print
  // is kept. The two like payments stay because 1500.00 - 60.00 = 1440.00 and 1440.00 - 60.00 =
  // 1380.00. With the reversal's minus lost, the debit column does not explain 1400.00 to 1500.00,
  // but the balance still moves by 100.00, so all four rows stay.
  const std::tuple<const char*, Lines, QStringList> cases[] = {
      {"a run of two printed again under itself, its first print cut short",
       printed({{"OPEN", "", "0", "500.00", "1500.00"},
                {"UPI/RAVI", "R1", "0", "35.00", "1535.00"},
                {"BY TRANSFER", "R1", "0", "60.00", "1595.00"},
                {"UPI/RAVI", "R1", "0", "35.00", "1535.00"},
                {"BY TRANSFER/UPI/MEENA", "R1", "0", "60.00", "1595.00"},
                {"ATM", "", "100.00", "0", "1495.00"}}),
       {"OPEN 1500.00", "UPI/RAVI 1535.00", "BY TRANSFER/UPI/MEENA 1595.00", "ATM 1495.00"}},
      {"one line printed twice on its page",
       printed({{"OPEN", "", "0", "500.00", "1500.00"},
                {"NEFT", "", "200.00", "0", "1300.00"},
                {"NEFT", "", "200.00", "0", "1300.00"},
                {"ATM", "", "100.00", "0", "1200.00"}}),
       {"OPEN 1500.00", "NEFT 1300.00", "ATM 1200.00"}},
      {"the row cut by a page break printed again on the next page",
       printed({{"OPEN", "", "0", "500.00", "1500.00"},
                {"NEFT", "", "200.00", "0", "1300.00"},
                {"NEFT", "", "200.00", "0", "1300.00", 2},
                {"ATM", "", "100.00", "0", "1200.00", 2}}),
       {"OPEN 1500.00", "NEFT 1300.00", "ATM 1200.00"}},
      {"newest first, one line printed twice",
       printed({{"ATM", "", "100.00", "0", "1200.00"},
                {"NEFT", "", "200.00", "0", "1300.00"},
                {"NEFT", "", "200.00", "0", "1300.00"},
                {"OPEN", "", "0", "500.00", "1500.00"},
                {"CASH", "", "0", "1000.00", "1000.00"}}),
       {"ATM 1200.00", "NEFT 1300.00", "OPEN 1500.00", "CASH 1000.00"}},
      {"newest first, a run of two printed again",
       printed({{"SALARY", "", "0", "300.00", "1700.00"},
                {"ATM", "", "100.00", "0", "1400.00"},
                {"SALARY", "", "0", "300.00", "1700.00"},
                {"ATM", "", "100.00", "0", "1400.00"},
                {"CASH", "", "0", "1000.00", "1500.00"},
                {"OPEN", "", "0", "500.00", "500.00"}}),
       {"SALARY 1700.00", "ATM 1400.00", "CASH 1500.00", "OPEN 500.00"}},
      {"two like payments in a row",
       printed({{"OPEN", "", "0", "500.00", "1500.00"},
                {"UPI/RAVI", "", "60.00", "0", "1440.00"},
                {"UPI/RAVI", "", "60.00", "0", "1380.00"}}),
       {"OPEN 1500.00", "UPI/RAVI 1440.00", "UPI/RAVI 1380.00"}},
      {"a payment and its reversal twice, the reversal's minus lost",
       printed({{"OPEN", "", "0", "500.00", "1500.00"},
                {"ATW", "", "100.00", "0", "1400.00"},
                {"ATW", "", "100.00", "0", "1500.00"},
                {"ATW", "", "100.00", "0", "1400.00"},
                {"ATW", "", "100.00", "0", "1500.00"}}),
       {"OPEN 1500.00", "ATW 1400.00", "ATW 1500.00", "ATW 1400.00", "ATW 1500.00"}},
      {"the same figures under another reference",
       printed({{"OPEN", "", "0", "500.00", "1500.00"},
                {"NEFT", "8352", "200.00", "0", "1300.00"},
                {"NEFT", "8353", "200.00", "0", "1300.00"}}),
       {"OPEN 1500.00", "NEFT 1300.00", "NEFT 1300.00"}},
      {"newest first, a payment and its reversal twice",
       printed({{"ATW", "", "0", "100.00", "1500.00"},
                {"ATW", "", "100.00", "0", "1400.00"},
                {"ATW", "", "0", "100.00", "1500.00"},
                {"ATW", "", "100.00", "0", "1400.00"},
                {"CASH", "", "0", "1000.00", "1500.00"},
                {"OPEN", "", "0", "500.00", "500.00"}}),
       {"ATW 1500.00", "ATW 1400.00", "ATW 1500.00", "ATW 1400.00", "CASH 1500.00", "OPEN 500.00"}},
  };
  // Bound by value because the table is const and the call shortens the vector; the transactions
  // themselves are still shared with the table.
  for (auto [name, lines, kept] : cases) {
    _drop_reprinted_lines(lines);
    EXPECT_EQ(read(lines), kept.join(QStringLiteral(" | ")).toStdString()) << name;
  }
}

}  // namespace
}  // namespace zel::extractor
