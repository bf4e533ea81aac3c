/*
 * Tests how a sheet's raw cells are understood before any transaction is built from them. header()
 * looks down the rows for the heading and maps field names to columns counted from 0, and date()
 * and amount() then interpret single cells of any type. Unusable text gives no value, while a
 * number that cannot be represented throws. The header aliases are shared by the whole process, so
 * the test that sets them also clears them.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"
#include "zel/errors.h"
#include "zel/extractor/layout/heading_vocab.h"
#include "zel/sheet_import/sheet_heading.h"

using namespace zel::sheet_import;
using zel::Decimal;

namespace {

// Every cell becomes text, even those that look like dates or amounts.
Row texts(std::initializer_list<const char*> cells) {
  Row row;
  for (const char* c : cells) row.emplace_back(QString::fromUtf8(c));
  return row;
}

// Joins value and side as "500.00/DR", so that a side without a value, "none/DR", can be told from
// nothing at all.
QString amount_text(const Cell& v) {
  const auto [value, side] = amount(v);
  return (value ? value->to_string() : QStringLiteral("none")) + u'/' + side;
}

}  // namespace

TEST(SheetHeading, FindsTheFirstQualifyingRow) {
  struct Case { std::vector<Row> rows; std::optional<int> row; ColumnMap cols; };
  const Row filler = texts({"Statement of account", "", "Balance as on 31.03.2025 1,00,000.00"});
  // 120 rows in front put the heading at index 120, where it is no longer found. With 119 it sits
  // at index 119, the last row that is looked at.
  std::vector<Row> late(120, filler);
  late.push_back(texts({"Date", "Debit", "Credit"}));
  std::vector<Row> last_allowed(119, filler);
  last_allowed.push_back(texts({"Date", "Debit", "Credit"}));
  // A date alone is not enough. Both debit and credit will do, or one of debit and amount together
  // with a balance: "Date, Narration, Amount" fails, and adding "Balance" makes it pass. When two
  // columns suit the narration, the first is taken.
  const Case cases[] = {
      {{filler, texts({"Date", "Narration", "Debit", "Credit", "Balance"})},
       1, {{"date", 0}, {"narration", 1}, {"debit", 2}, {"credit", 3}, {"balance", 4}}},
      {{texts({"Date", "Narration", "Amount", "Balance"})}, 0, {{"date", 0}, {"narration", 1}, {"amount", 2}, {"balance", 3}}},
      {{texts({"Date", "Narration", "Amount"})}, std::nullopt, {}},
      {{texts({"Date", "Debit", "Balance"})}, 0, {{"date", 0}, {"debit", 1}, {"balance", 2}}},
      {{texts({"Narration", "Debit", "Credit"})}, std::nullopt, {}},
      // The upper heading wins even though the lower one maps more columns.
      {{texts({"Date", "Debit", "Credit"}), texts({"Date", "Narration", "Debit", "Credit", "Balance"})},
       0, {{"date", 0}, {"debit", 1}, {"credit", 2}}},
      // Two date columns: the second is the value date; a third is ignored.
      {{texts({"Txn Date", "Posting Date", "Date", "Narration", "Description", "Debit", "Credit"})},
       0, {{"date", 0}, {"value_date", 1}, {"narration", 3}, {"debit", 5}, {"credit", 6}}},
      {{texts({"Value Date", "Date", "Transaction Date", "Debit", "Credit"})},
       0, {{"value_date", 0}, {"date", 1}, {"debit", 3}, {"credit", 4}}},
      // A heading cell with a money-like number names no field.
      {{texts({"Date", "Debit", "Credit 1,00,000.00"})}, std::nullopt, {}},
      {late, std::nullopt, {}},
      {last_allowed, 119, {{"date", 0}, {"debit", 1}, {"credit", 2}}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto found = header(cases[i].rows);
    // The ASSERT ends the test on a mismatch, so the expected row below is read only when there is
    // one.
    ASSERT_EQ(found.has_value(), cases[i].row.has_value()) << i;
    if (!found) continue;
    EXPECT_EQ(found->row, *cases[i].row) << i;
    EXPECT_EQ(found->cols, cases[i].cols) << i;
  }
}

TEST(SheetHeading, ColumnsNamedAsTheStatementReaderNamesThem) {
  // Headings outside the exact vocabulary: the ordered rules and misspelt words, then the user's aliases.
  const std::vector<Row> rules = {texts({"Transaction Posted Dt.", "Remarks / Details", "Withdrawl Amount (INR)",
                                         "Deposit Amt (INR)", "Running Balance (INR)", "Branch Name"})};
  const auto found = header(rules);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->cols, (ColumnMap{{"date", 0}, {"narration", 1}, {"debit", 2}, {"credit", 3}, {"balance", 4}, {"branch", 5}}));

  // None of these words is known, so the same row fails first and is found once the aliases are
  // set.
  const std::vector<Row> own_words = {texts({"When", "Money Out", "Money In"})};
  EXPECT_FALSE(header(own_words).has_value());
  // A field takes one alias as a string or several as an array.
  zel::extractor::set_header_aliases(nlohmann::ordered_json{{"date", "When"}, {"debit", "Money Out"}, {"credit", {"Money In"}}});
  const auto aliased = header(own_words);
  // Cleared before the ASSERT, which returns from the test when it fails and would otherwise leave
  // the aliases set for later tests.
  zel::extractor::set_header_aliases(nullptr);
  ASSERT_TRUE(aliased.has_value());
  EXPECT_EQ(aliased->cols, (ColumnMap{{"date", 0}, {"debit", 1}, {"credit", 2}}));
}

TEST(SheetHeading, DateOfACell) {
  struct Case { Cell v; std::optional<QDate> date; };
  // Dates are read day first, and a time of day is dropped. 31 April does not exist and gives
  // nothing instead of rolling over to May. A bare number such as 45748 is no date, even though
  // spreadsheets store dates as numbers.
  const Case cases[] = {
      {QStringLiteral("31/04/2025"), std::nullopt},
      {QStringLiteral("01/04/2025"), QDate(2025, 4, 1)},
      {QStringLiteral("01/04/25"), QDate(2025, 4, 1)},
      {QStringLiteral("01-Apr-2025"), QDate(2025, 4, 1)},
      {QStringLiteral("01/04/2025 10:32:15"), QDate(2025, 4, 1)},
      {QStringLiteral("2025-04-01 00:00:00"), QDate(2025, 4, 1)},
      {QDateTime(QDate(2025, 4, 1), QTime(18, 30), Qt::UTC), QDate(2025, 4, 1)},
      {QDate(2025, 4, 1), QDate(2025, 4, 1)},
      {45748.0, std::nullopt},
      {qint64(45748), std::nullopt},
      {QString(), std::nullopt},
      {QStringLiteral("Opening Balance"), std::nullopt},
      {QTime(10, 0), std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(date(cases[i].v), cases[i].date) << i << " " << txt(cases[i].v).toStdString();
}

TEST(SheetHeading, AmountOfACell) {
  struct Case { Cell v; const char* expected; };
  // The value never carries a sign: a minus or brackets turn into the side DR. Zero counts as no
  // amount, also after rounding, so 0.004 gives none, yet "0.00 Dr" keeps its side. Commas are
  // dropped wherever they stand, even straight after the minus.
  const Case cases[] = {
      {1234.5, "1234.50/"},
      {-500.0, "500.00/DR"},
      {qint64(-500), "500.00/DR"},
      {0.0, "none/"},
      {0.004, "none/"},
      {0.005, "none/"},  // half to even: 0.00
      {0.015, "0.02/"},
      {QStringLiteral("1,23,456.78 Cr"), "123456.78/CR"},
      {QStringLiteral("(500.00)"), "500.00/DR"},
      {QStringLiteral("-500.00"), "500.00/DR"},
      {QStringLiteral("\t3,932.20"), "3932.20/"},
      {QStringLiteral("-,93,43,827.31"), "9343827.31/DR"},
      {QStringLiteral("-"), "none/"},
      {QStringLiteral("--"), "none/"},
      {QStringLiteral("0.00 Dr"), "none/DR"},
      {QStringLiteral("n/a"), "none/"},
      {QString(), "none/"},
      {true, "none/"},
      {QDateTime(QDate(2025, 4, 1), QTime(0, 0), Qt::UTC), "none/"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(amount_text(cases[i].v), QString::fromUtf8(cases[i].expected)) << i;
}

TEST(SheetHeading, UnrepresentableNumberFails) {
  EXPECT_THROW(amount(std::numeric_limits<double>::infinity()), zel::ValueError);
  // Finite, but refused like infinity. The caller gets an exception here, not the "none" that
  // unreadable text gives.
  EXPECT_THROW(amount(1e40), zel::ValueError);
}
