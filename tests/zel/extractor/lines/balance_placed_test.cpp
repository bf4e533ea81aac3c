// A line's amounts placed by the running balance where its cells do not give it.
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"
#include "zel/extractor/lines/balance_placed.h"
#include "zel/extractor/lines/lines.h"

namespace zel::extractor {
namespace {

Decimal dec(const char* text) { return Decimal::from_text(QString::fromLatin1(text)); }

// Each case pairs the text lines of one entry with the balance before it. A placement needs an
// amount that accounts for the whole change to the last one: 1075469.66 plus 4358600.00 is
// 5434069.66, so that amount is a credit, while 2702892.85 less 2482870.00 is 220022.85, so that
// one is a debit.
TEST(PlaceByBalance, TheLastAmountIsTheBalanceAndTheOneMovingToItTheLinesAmount) {
  struct Case {
    const char* name;
    QStringList texts;
    const char* running;
    // Where this is null, credit and balance are null too, so the loop has to leave the case
    // before any of them reaches dec.
    const char* debit;  // nullptr: nothing placed
    const char* credit;
    const char* balance;
    // The printed tokens the placement used, in order. A "Dr" standing apart is a word of its own,
    // and with it 5,000.00 is expected as -5000.00.
    QStringList words;
  };
  const std::vector<Case> cases = {
      {"both on the dated line", {"05/04/22 05/04/22 BY TRF. . - 43,58,600.00 54,34,069.66Cr"}, "1075469.66", "0",
       "4358600.00", "5434069.66", {"43,58,600.00", "54,34,069.66Cr"}},
      {"the balance wrapped alone onto the next line", {"06/01/23 06/01/23 RTGS . - 24,82,870.00", "2,20,022.85Cr"},
       "2702892.85", "2482870.00", "0", "220022.85", {"24,82,870.00", "2,20,022.85Cr"}},
      {"both on the line below, the balance overdrawn", {"01-04-2024 TO CLG CHQ", "1,000.00 5,000.00 Dr"},
       "-4000.00", "1000.00", "0", "-5000.00", {"1,000.00", "5,000.00", "Dr"}},
      {"the amount that fits, not the one before the balance",
       {"01/04/24 INT 2,000.00 CHARGES", "150.00 . 2,850.00"}, "3000.00", "150.00", "0", "2850.00",
       {"150.00", "2,850.00"}},
      {"a wrapped line of narration lends no amount", {"01/04/24 NEFT", "TRF FROM 1,000.00 2,000.00"}, "1000.00",
       nullptr, nullptr, nullptr, {}},
      {"no amount moves the balance to the last", {"01/04/24 NEFT 300.00 2,000.00"}, "1000.00", nullptr, nullptr,
       nullptr, {}},
      {"one amount alone", {"01/04/24 NEFT 2,000.00"}, "1000.00", nullptr, nullptr, nullptr, {}},
  };
  for (const Case& c : cases) {
    const std::optional<BalancePlacement> placed = _place_by_balance(c.texts, dec(c.running));
    // Asserted rather than expected: an unwanted placement would otherwise go on to convert the
    // null expectations below.
    ASSERT_EQ(placed.has_value(), c.debit != nullptr) << c.name;
    if (!placed) continue;
    EXPECT_EQ(placed->debit, dec(c.debit)) << c.name;
    EXPECT_EQ(placed->credit, dec(c.credit)) << c.name;
    EXPECT_EQ(placed->balance, dec(c.balance)) << c.name;
    EXPECT_EQ(placed->words, c.words) << c.name;
  }
}

// Builds the row's text from the same cell values, joined by spaces in the order given, so text
// and cells cannot disagree.
std::shared_ptr<RowRecord> row(const char* kind, std::vector<std::pair<const char*, const char*>> cells,
                               const QString& source = QStringLiteral("text")) {
  auto r = std::make_shared<RowRecord>();
  r->kind = QString::fromLatin1(kind);
  if (r->kind == QLatin1String("new")) r->date = QDate(2022, 4, 5);
  for (const auto& [key, value] : cells) {
    r->cells[key] = value;
    r->text += QString::fromUtf8(value) + QLatin1Char(' ');
  }
  r->text = r->text.trimmed();
  r->source = source;
  return r;
}

// Only a text line whose cells fail the balance from the line before has its
// amounts placed; a scan's may hold misread digits, which no placing proves.
TEST(PlaceByBalance, LinesOfTextPagesWhoseCellsFailTheBalanceArePlaced) {
  const auto before = row("new", {{"narration", "A"}, {"debit", "1.00"}, {"balance", "10,75,469.66"}});
  // Both amounts sit in the balance cell and there is no credit cell, so the cells alone do not
  // explain the change from 10,75,469.66.
  const std::vector<std::pair<const char*, const char*>> shifted = {
      {"narration", "BY TRF."}, {"balance", "43,58,600.00 54,34,069.66Cr"}};
  for (const QString source : {"text", "ocr"}) {
    models::Statement st;
    _build_txns(st, {before, row("new", shifted, source)});
    // The text row becomes a second transaction; the scanned one adds none, so there is no txns[1]
    // to look at for it.
    ASSERT_EQ(st.txns.size(), source == QLatin1String("text") ? 2u : 1u) << source;
    if (source == QLatin1String("ocr")) continue;
    const models::StatementTxn& t = *st.txns[1];
    EXPECT_EQ(t.credit, dec("4358600.00"));
    EXPECT_TRUE(t.debit.is_zero());
    EXPECT_EQ(t.balance, dec("5434069.66"));
    EXPECT_EQ(t.narration, QStringLiteral("BY TRF."));
  }
}

}  // namespace
}  // namespace zel::extractor
