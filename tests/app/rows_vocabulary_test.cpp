// The register's shared vocabulary: columns, transaction modes and money text.
#include <gtest/gtest.h>

#include <limits>

#include "app/rows/columns.h"
#include "app/rows/modes.h"
#include "app/rows/money.h"
#include "tests/support/qt_print.h"
#include "zel/errors.h"

namespace rows = app::rows;
using zel::Decimal;

namespace {

// Going through text keeps a value such as 2.675 exact, which a double cannot hold.
Decimal dec(const char* text) { return Decimal::from_text(QString::fromLatin1(text)); }

// Each C_ constant must equal the place of its heading in COLS, so moving a column means changing
// both. AMOUNT_COLS 4, 5 and 6 are then Withdrawal, Deposit and Balance.
TEST(RegisterColumns, NumbersFollowTheHeadings) {
  EXPECT_EQ(rows::COLS.size(), 10u);
  const std::vector<std::pair<int, QString>> named = {
      {rows::C_SEL, ""},         {rows::C_DATE, "Date"},          {rows::C_NARR, "Narration"}, {rows::C_MODE, "Mode"},
      {rows::C_OUT, "Withdrawal"}, {rows::C_IN, "Deposit"},        {rows::C_BAL, "Balance"},
      {rows::C_LEDGER, "Tally ledger"}, {rows::C_VTYPE, "Voucher"}, {rows::C_STATUS, "Status"}};
  for (std::size_t i = 0; i < named.size(); ++i) {
    EXPECT_EQ(named[i].first, static_cast<int>(i));
    EXPECT_EQ(rows::COLS[i], named[i].second);
  }
  EXPECT_EQ(rows::AMOUNT_COLS, (std::array<int, 3>{4, 5, 6}));
  // The question is put with the name of the matching result, not with a display status such as
  // "needs".
  EXPECT_TRUE(rows::is_editable_status("NEW_VOUCHER"));
  EXPECT_TRUE(rows::is_editable_status("REVIEW"));
  EXPECT_FALSE(rows::is_editable_status("MATCHED"));
}

// The order of the patterns decides when several fit: "neft cr interest" is Interest, not NEFT. A
// narration that no pattern fits gives an empty mode, as does a null or empty one.
TEST(TransactionMode, FirstFittingPatternNamesTheMode) {
  const std::vector<std::pair<QString, QString>> cases = {
      {QString(), ""},
      {"", ""},
      {"upi/412345/charges", "Charges"},  // upper-cased first; Charges before UPI
      {"neft cr interest", "Interest"},
      {"TRF FROM SB INTERNET", "Interest"},  // SB ?INT inside SB INTERNET
      {"TXN/123", "Charges"},
      {"XTXN/123", ""},  // ^TXN/ only at the very start
      {"PRINTED", ""},
      {"INT.PD 01-04 TO 30-06", "Interest"},
      {"BY CASH, CASH DEPOSIT", "ATM / cash"},
      {"POS 4321 GROCERY STORE", "Card"},
      {"TDS CHALLAN", "Tax"},
      {"FUND TRANSFER", "Transfer"},
      {"SALARY JUNE", ""},
      {"UPI/DR/412399/RAMESH KUMAR/okaxis", "UPI"},
      {"IMPS/P2A/412345/SHARMA", "IMPS"},
      {"NEFT-HDFCN52024061234-ACME", "NEFT"},
      {"N-12/ABC", "NEFT"},
      {"RTGS/UTIBR52024/ACME", "RTGS"},
      {"CLG CHQ 004512", "Cheque"},
      {"ATW/SBI/CONNAUGHT", "ATM / cash"},
      {"GST PAYMENT CPIN 2406", "Tax"},
      {"\nTXN/1", ""},                  // ^ holds only at the start, not after a line break
      {"INT\nPD", ""},                  // . never crosses a line break
      {"stra\u00dfe charges", "Charges"},  // full upper case
  };
  for (const auto& [narration, mode] : cases) EXPECT_EQ(rows::txn_mode(narration), mode) << narration;
  // The cases above yield eleven different names besides the empty one, so a mode added to the
  // table fails here and asks for a case of its own.
  EXPECT_EQ(rows::MODES().size(), 11u);
}

// A tie goes to the even paisa: 0.125 gives 0.12 and 0.135 gives 0.14. Blank is decided on the
// value before rounding, so 0 prints nothing while 0.004 prints 0.00, and a negative amount keeps
// its sign even as -0.00. Grouping takes the last three digits, then pairs.
TEST(Money, ExactDecimalsRoundHalfEvenAndGroupTheIndianWay) {
  const std::vector<std::pair<const char*, QString>> cases = {
      {"0", ""},
      {"0.00", ""},
      {"-0", ""},
      {"5", "5.00"},
      {"0.07", "0.07"},
      {"999.5", "999.50"},
      {"1000", "1,000.00"},
      {"123456", "1,23,456.00"},
      {"100000000", "10,00,00,000.00"},
      {"1234567.891", "12,34,567.89"},
      {"-1234567.5", "-12,34,567.50"},
      {"-999.999", "-1,000.00"},
      {"999.995", "1,000.00"},
      {"0.125", "0.12"},
      {"0.135", "0.14"},
      {"2.675", "2.68"},
      {"0.005", "0.00"},
      {"0.004", "0.00"},
      {"-0.004", "-0.00"},
      {"12345", "12,345.00"},
      {"99999.995", "1,00,000.00"},
      {"1E+3", "1,000.00"},
      {"123456789012345678.5", "1,23,45,67,89,01,23,45,678.50"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(rows::money(dec(value)), text) << value;
}

// A plain integer is whole rupees, not paise, so 5 prints 5.00. A missing value prints blank like
// zero. A double is rounded by the value it really holds, which is why 2.675 differs from the
// exact decimal's 2.68.
TEST(Money, OtherKindsOfValue) {
  EXPECT_EQ(rows::money(std::optional<Decimal>()), "");
  EXPECT_EQ(rows::money(std::optional<Decimal>(dec("1500.00"))), "1,500.00");
  EXPECT_EQ(rows::money(0), "");
  EXPECT_EQ(rows::money(5), "5.00");
  EXPECT_EQ(rows::money(123456LL), "1,23,456.00");
  EXPECT_EQ(rows::money(-1000), "-1,000.00");
  EXPECT_EQ(rows::money(0.0), "");
  EXPECT_EQ(rows::money(-0.0), "");
  EXPECT_EQ(rows::money(2.675), "2.67");  // held just below 2.675
  EXPECT_EQ(rows::money(0.125), "0.12");  // an exact tie rounds to even
  EXPECT_EQ(rows::money(1234567.891), "12,34,567.89");
  EXPECT_EQ(rows::money(-0.004), "-0.00");
  EXPECT_EQ(rows::money(1.005), "1.00");      // held just below 1.005
  // NaN and the infinities have no digits to print, so they must throw rather than come back as
  // text.
  EXPECT_THROW(rows::money(std::numeric_limits<double>::quiet_NaN()), zel::ValueError);
  EXPECT_THROW(rows::money(std::numeric_limits<double>::infinity()), zel::ValueError);
  EXPECT_THROW(rows::money(-std::numeric_limits<double>::infinity()), zel::ValueError);
}

}  // namespace
