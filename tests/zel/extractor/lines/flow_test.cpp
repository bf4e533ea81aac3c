// The assembly steps as the reading pass runs them after its last page:
// line ownership, statement lines, then the running-balance check.
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"
#include "zel/extractor/lines/balances.h"
#include "zel/extractor/lines/cell_ownership.h"
#include "zel/extractor/lines/lines.h"

namespace zel::extractor {
namespace {

using models::Statement;

// The text goes through Latin-1, so literals here must stay plain ASCII figures such as "1100.00".
Decimal dec(const char* text) { return Decimal::from_text(QString::fromLatin1(text)); }

// The day counts for "new" rows only: they are dated in May 2025, while "cont" rows stay undated
// and callers pass 0. The row's text is its cell values joined in the order given, so it agrees
// with the cells.
std::shared_ptr<RowRecord> scanned(const char* kind, int day, std::vector<std::pair<const char*, const char*>> cells,
                                   std::optional<int> band = std::nullopt) {
  auto r = std::make_shared<RowRecord>();
  r->kind = QString::fromLatin1(kind);
  if (r->kind == QLatin1String("new")) r->date = QDate(2025, 5, day);
  for (const auto& [key, value] : cells) {
    r->cells[key] = value;
    r->text += QString::fromUtf8(value) + QLatin1Char(' ');
  }
  r->text = r->text.trimmed();
  r->source = QStringLiteral("ocr");
  r->band = band;
  return r;
}

TEST(AssemblyFlow, NewestFirstScanWithOneAmountColumnComesOutCheckedAndRepaired) {
  // Printed newest first; the 02/05 line's Dr/Cr mark was misread, and OCR
  // read the 03/05 balance 1,100.00 as 1,160.00.
  const std::vector<std::shared_ptr<RowRecord>> rows = {
      scanned("new", 4, {{"narration", "NEFT IN"}, {"amount", "100.00"}, {"drcr", "Cr"}, {"balance", "1,200.00"}}),
      scanned("new", 3, {{"narration", "UPI IN"}, {"amount", "300.00"}, {"drcr", "Cr"}, {"balance", "1,160.00"}}),
      scanned("new", 2, {{"narration", "|ATM WDL"}, {"amount", "200.00"}, {"drcr", "Cr."}, {"balance", "800.00"}}),
      scanned("cont", 0, {{"narration", "CASH"}}),
      scanned("new", 1, {{"narration", "SALARY"}, {"amount", "500.00"}, {"drcr", "Cr"}, {"balance", "1,000.00"}}),
      scanned("new", 1, {{"narration", "Opening Balance"}, {"balance", "500.00"}}),
  };
  Statement st;
  // Cell ownership is settled first, because the builder groups whatever rows it is handed into
  // statement lines.
  _build_txns(st, _lines_by_cell(rows));
  // Checked before validation: the builder alone finds the opening, although its row is printed
  // last here.
  EXPECT_EQ(st.opening_balance, dec("500.00"));
  _validate_balances(st);

  ASSERT_EQ(st.txns.size(), 4u);
  EXPECT_EQ(st.warnings.front(), QStringLiteral("Statement was in newest-first order; re-ordered oldest-first."));
  EXPECT_EQ(st.txns[0]->narration, QStringLiteral("SALARY"));
  EXPECT_EQ(st.txns[1]->narration, QStringLiteral("ATM WDL CASH"));
  // The line before it closes at 1,000.00, and 1,000.00 - 200.00 gives the printed 800.00; as the
  // credit its mark claims, it would give 1,200.00.
  EXPECT_EQ(st.txns[1]->debit, dec("200.00"));
  EXPECT_EQ(st.txns[1]->credit, dec("0"));
  EXPECT_EQ(st.txns[1]->note, QStringLiteral("Dr/Cr corrected by balance"));
  // From below, 800.00 + 300.00 = 1,100.00; from above, 1,200.00 - 100.00 = 1,100.00. Both
  // neighbours contradict the printed 1,160.00.
  EXPECT_EQ(st.txns[2]->balance, dec("1100.00"));
  EXPECT_EQ(st.txns[2]->note,
            QStringLiteral("balance misread as 1,160.00 - the lines before and after agree on this value"));
  for (const auto& t : st.txns) EXPECT_EQ(t->balance_ok, true) << t->idx;
  // Numbers follow the repaired order: the 04/05 line, printed first, ends as 4, and the opening
  // row takes no number.
  EXPECT_EQ(st.txns[3]->idx, 4);
  EXPECT_EQ(st.closing_balance, dec("1200.00"));
  // The two repairs are told in the lines' notes, so the re-ordering is the sole warning.
  EXPECT_EQ(st.warnings.size(), 1);
}

TEST(AssemblyFlow, RowsOfAPageWithUnusableBandsKeepTheirLines) {
  // One transaction line only: the page's bands cannot be used, so they are
  // dropped and the outside flag goes with them.
  auto a = scanned("new", 1, {{"narration", "A"}, {"debit", "5.00"}, {"balance", "95.00"}}, 1);
  auto c = scanned("cont", 0, {{"narration", "more"}}, 0);
  c->outside = true;
  const auto kept = _lines_by_cell(std::vector<std::shared_ptr<RowRecord>>{a, c});
  ASSERT_EQ(kept.size(), 2u);
  // The rows are shared pointers and are changed in place, so the result shows on c itself.
  EXPECT_FALSE(c->band.has_value());
  EXPECT_FALSE(c->outside);
  Statement st;
  _build_txns(st, kept);
  EXPECT_EQ(st.txns.at(0)->narration, QStringLiteral("A more"));
}

}  // namespace
}  // namespace zel::extractor
