/*
 * Checks how _fill_metadata draws the bank, account number, opening balance and period out of a
 * statement's plain text. It works on a Statement that may already hold values, so the tests cover
 * both an empty one and what an earlier value does to a later find. When the heading is passed as
 * well, the bank is sought there alone, since transaction lines name other parties' banks and
 * accounts.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"
#include "zel/extractor/lines/metadata.h"

namespace zel::extractor {
namespace {

using models::Statement;

Decimal dec(const char* text) { return Decimal::from_text(QString::fromLatin1(text)); }

// Starts from an empty Statement, so the result comes from this text alone.
Statement filled(const QString& text) {
  Statement st;
  _fill_metadata(st, text);
  return st;
}

TEST(FillMetadata, BankFromTheLongestNameThenFromIfsc) {
  // ICICI Bank wins over the HDFC Bank printed before it, so position does not decide. A bank code
  // counts only beside its IFSC label, in either case of letters. With an unknown code after the
  // label, the later HDFC one is not tried. A name after 1,600 other characters lies beyond the
  // head and is not found.
  const std::pair<QString, const char*> cases[] = {
      {QStringLiteral("Welcome to State Bank of India"), "SBI"},
      {QStringLiteral("SOUTH INDIAN BANK LTD"), "South Indian Bank"},
      {QStringLiteral("HDFC Bank ... paid to ICICI Bank"), "ICICI Bank"},
      {QStringLiteral("Axis Bank and HDFC Bank"), "HDFC Bank"},
      {QStringLiteral("Punjab and Sind branch"), "Punjab & Sind Bank"},
      {QStringLiteral("IFSC Code: SBIN0001234"), "SBI"},
      {QStringLiteral("ifsc: sbin0001234"), "SBI"},
      {QStringLiteral("code sbin0001234"), "UNKNOWN"},
      {QStringLiteral("IFSC: ABCD0001234 and HDFC0001234"), "UNKNOWN"},
      {QStringLiteral("x").repeated(1600) + QStringLiteral(" kotak mahindra"), "Kotak Mahindra Bank"},
  };
  for (const auto& [text, bank] : cases) EXPECT_EQ(filled(text).bank, QString::fromLatin1(bank)) << text.left(60);
}

TEST(FillMetadata, EarlierBankGivesWayOnlyToANameInTheHead) {
  // One Statement runs through all three calls, so each check depends on the value the call before
  // it left.
  Statement st;
  st.bank = QStringLiteral("HDFC Bank");
  _fill_metadata(st, QStringLiteral("IFSC SBIN0001234"));
  EXPECT_EQ(st.bank, QStringLiteral("HDFC Bank"));
  _fill_metadata(st, QStringLiteral("x").repeated(1600) + QStringLiteral(" canara bank"));
  EXPECT_EQ(st.bank, QStringLiteral("HDFC Bank"));
  _fill_metadata(st, QStringLiteral("Canara Bank"));
  EXPECT_EQ(st.bank, QStringLiteral("Canara Bank"));
}

TEST(FillMetadata, WithTheStatementsHeadingTheBankAndAccountComeFromIt) {
  // These lines hold a bank code, a bank name and an account number that belong to the
  // transactions, as bait for a search over the whole text.
  const QString lines = QStringLiteral("01/04/2024 NEFT-SBIN0001234-RAVI A/c 99887766 500.00\n"
                                       "02/04/2024 STATE BANK OF INDIA 100.00");
  Statement named;
  _fill_metadata(named, QStringLiteral("Marrow Co-op Bank\nAccount No 1234567890\n") + lines,
                 QStringLiteral("Marrow Co-op Bank\nAccount No 1234567890"));
  // The heading's bank is not a known one, and UNKNOWN is kept rather than taking SBI from the
  // lines.
  EXPECT_EQ(named.bank, QStringLiteral("UNKNOWN"));
  EXPECT_EQ(named.account_no, QStringLiteral("1234567890"));

  Statement coded;
  _fill_metadata(coded, QStringLiteral("IFSC: CNRB0004567\n") + lines, QStringLiteral("IFSC: CNRB0004567"));
  EXPECT_EQ(coded.bank, QStringLiteral("Canara Bank"));
  EXPECT_EQ(coded.account_no, QStringLiteral("99887766")) << "a heading without one: the text's first";
}

// Six digits are enough and five are not; a number masked with X is kept as printed, mask
// included.
TEST(FillMetadata, AccountNumber) {
  EXPECT_EQ(filled(QStringLiteral("A/c No. : 123456")).account_no, QStringLiteral("123456"));
  EXPECT_EQ(filled(QStringLiteral("Account Number XXXXXX1234")).account_no, QStringLiteral("XXXXXX1234"));
  EXPECT_EQ(filled(QStringLiteral("A/C 12345")).account_no, QString());
}

// Dr after the figure makes it negative, but in "Dr Count 12" it begins the next label, so
// 1,000.00 stays positive.
TEST(FillMetadata, OpeningBalance) {
  const std::pair<const char*, const char*> cases[] = {
      {"Opening Balance : 12,345.67 Dr", "-12345.67"},
      {"Opening Balance -500.00", "-500.00"},
      {"Opening Balance 1,000.00 Cr", "1000.00"},
      {"Opening Balance 1,000.00 Dr Count 12", "1000.00"},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(filled(QString::fromLatin1(text)).opening_balance, dec(value)) << text;
  // A figure without decimals is not taken as a balance.
  EXPECT_FALSE(filled(QStringLiteral("Opening Balance 1000")).opening_balance.has_value());

  // A balance found earlier stands against the text's.
  Statement st;
  st.opening_balance = dec("5.00");
  _fill_metadata(st, QStringLiteral("Opening Balance 1,000.00"));
  EXPECT_EQ(st.opening_balance, dec("5.00"));
}

// Dates are read day first, with month names or numbers, and the two-digit year 24 becomes 2024.
TEST(FillMetadata, Period) {
  const Statement a = filled(QStringLiteral("Period: 01 Apr 2024 to 30 Jun 2024"));
  EXPECT_EQ(a.period_from, QDate(2024, 4, 1));
  EXPECT_EQ(a.period_to, QDate(2024, 6, 30));
  const Statement b = filled(QStringLiteral("From 01-Apr-24 To 30-Jun-24"));
  EXPECT_EQ(b.period_from, QDate(2024, 4, 1));
  EXPECT_EQ(b.period_to, QDate(2024, 6, 30));

  const Statement numeric = filled(QStringLiteral("Statement From : 01/04/2024 To : 30-06-2024"));
  EXPECT_EQ(numeric.period_from, QDate(2024, 4, 1));
  EXPECT_EQ(numeric.period_to, QDate(2024, 6, 30));

  // A rejected period leaves both ends as they were: the earlier start stays and no end is set.
  Statement c;
  c.period_from = QDate(2020, 1, 1);
  _fill_metadata(c, QStringLiteral("Period: 30/06/2024 - 01/04/2024"));  // backwards: no period
  EXPECT_EQ(c.period_from, QDate(2020, 1, 1));
  EXPECT_FALSE(c.period_to.has_value());
}

}  // namespace
}  // namespace zel::extractor
