/*
 * Checks the tables that tie column headings to fields, and the two lookup maps searched with
 * normalised headings. The tables are held to fixed counts, norm to sample labels, and then exact
 * and phrases to their sizes, some keys they must have and some they must not. Labels pass through
 * norm before a lookup in the exact map, so a change to norm can shift the map results too.
 */
#include <gtest/gtest.h>

#include "zel/statement/header_aliases.h"

namespace ha = zel::header_aliases;

namespace {

qsizetype heading_count(const ha::Table& table) {
  qsizetype count = 0;
  for (const auto& [field, headings] : table) count += headings.size();
  return count;
}

}  // namespace

// A heading added to or dropped from a table needs its count changed here, and possibly the map
// sizes below.
TEST(HeaderAliases, TablesAreComplete) {
  EXPECT_EQ(ha::BANK.size(), 9u);
  EXPECT_EQ(heading_count(ha::BANK), 172);
  EXPECT_EQ(ha::LOAN.size(), 5u);
  EXPECT_EQ(heading_count(ha::LOAN), 16);
  EXPECT_EQ(ha::SETTLEMENT.size(), 6u);
  EXPECT_EQ(heading_count(ha::SETTLEMENT), 13);
  EXPECT_EQ(ha::ALSO.size(), 7u);
}

TEST(HeaderAliases, Norm) {
  // Case is lowered, and brackets, dots, hyphens and control characters act as spaces, which are
  // then collapsed and trimmed: "Sl#No:" becomes "sl no". Slash, underscore and the rupee sign
  // stay.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"Debit (₹)", "debit ₹"},
      {"Debit (Rs.)", "debit rs"},
      {"DR-CR", "dr cr"},
      {"Chq. No.", "chq no"},
      {"Dr/Cr", "dr/cr"},
      {"लेन-देन की तारीख", "लेन देन की तारीख"},
      {"Txn Date", "txn date"},
      {"  TXN   date ", "txn date"},
      {"\tTxn\nDate", "txn date"},
      {"Balance_After", "balance_after"},
      {"...", ""},
      {"Sl#No:", "sl no"},
      {"A1/b2 (3)", "a1/b2 3"},
      {"Amt\x7f\x01(INR)", "amt inr"},
      {"Txn Date\u00a0₹", "txn date ₹"},
  };
  for (const auto& [label, expected] : cases)
    EXPECT_EQ(ha::norm(QString::fromUtf8(label)), QString::fromUtf8(expected)) << label;
  // Qt compares a null string equal to an empty one, so either result passes.
  EXPECT_EQ(ha::norm(QString()), QString());
}

TEST(HeaderAliases, ExactMap) {
  const ha::HeadingMap exact = ha::exact();
  EXPECT_EQ(exact.size(), 185);
  EXPECT_EQ(exact.field.size(), 185);
  // These bare words must stay out even where a longer heading is mapped, as "Interest Paid" is to
  // interest.
  for (const char* label : {"Charges", "Fees", "Interest", "Refund", "Refunds", "Net Amount", "Gross Amount"})
    EXPECT_FALSE(exact.contains(ha::norm(QString::fromLatin1(label)))) << label;
  const std::pair<const char*, const char*> mapped[] = {
      {"Interest Paid", "interest"}, {"Chargeback", "refund"},   {"Net Settlement", "net"},
      {"Dr", "debit"},               {"Dr.", "debit"},           {"लेन-देन की तारीख", "date"},
      {"Date", "date"},              {"Principal", "principal"}, {"Settlement Date", "date"},
      {"Cheque/Reference No", "ref"}, {"Type", "drcr"},          {"Debit (₹)", "debit"},
  };
  for (const auto& [label, field] : mapped)
    EXPECT_EQ(exact.field.value(ha::norm(QString::fromUtf8(label))), QString::fromLatin1(field)) << label;
  EXPECT_EQ(exact.order.front(), QStringLiteral("date"));
  EXPECT_EQ(exact.order.back(), QStringLiteral("payout amount"));
}

TEST(HeaderAliases, PhraseMap) {
  const ha::HeadingMap phrases = ha::phrases();
  EXPECT_EQ(phrases.size(), 135);
  EXPECT_TRUE(phrases.contains(QStringLiteral("txn date")));
  EXPECT_TRUE(phrases.contains(QStringLiteral("dr/cr")));
  EXPECT_FALSE(phrases.contains(QStringLiteral("date")));
  EXPECT_FALSE(phrases.contains(QStringLiteral("balance")));
  // A key needs a space or slash, so "dr/cr" qualifies and "date" does not.
  for (const QString& key : phrases.order) EXPECT_TRUE(key.contains(u' ') || key.contains(u'/')) << key.toStdString();
}
