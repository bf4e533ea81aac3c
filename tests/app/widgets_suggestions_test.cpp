/*
 * Pins how a ledger is suggested for a bank line: words() splits a narration into usable
 * lower-case words, guess_keyword() picks one that all the given narrations share, and
 * suggest_group() derives an account group from the direction and the ledger name. The cases are
 * tables of input and expected result, and many of them fix a tie, a boundary or the order of the
 * checks, so a changed row means changed suggestions.
 */
#include <gtest/gtest.h>

#include "app/widgets/suggestions.h"
#include "app/widgets/vocabulary.h"

namespace w = app::widgets;

namespace {

TEST(GuessKeyword, PicksTheLongestWordEveryNarrationShares) {
  // The longest shared word wins, and on equal length the one that comes first in the first
  // narration: "ACME BOLT" with "BOLT ACME" gives "acme". A run of letters and digits counts from
  // its first letter, so "12AB34CD" gives "ab34cd", and a hyphen followed by a blank is taken as a
  // word broken across lines.
  const struct {
    QStringList narrations;
    const char* keyword;
  } cases[] = {
      {{}, ""},
      {{"UPI PAYMENT"}, ""},
      {{"UPI/ZOMATO.LTD/okaxis/Payment"}, "zomato"},
      {{"UPI/DR/123/ACME TRADERS/HDFC/OKHDFCBANK"}, "traders"},
      {{"NEFT-RENTAL INCOME MAY", "NEFT-RENTAL INCOME JUNE"}, "rental"},
      {{"NEFT ACME TRADERS INV 41", "UPI ACME TRADERS PAYMENT"}, "traders"},
      {{"ACME BOLT", "BOLT ACME"}, "acme"},
      {{"ACME TRADERS", "GLOBEX STEEL"}, ""},
      // Shared by two of three is not enough.
      {{"ACME TRADERS", "ACME TRADERS", "GLOBEX STEEL"}, ""},
      {{"IMPS/P2A/GLOBEX.PVT/123"}, "globex"},
      {{"CHQ123456 INV2023"}, ""},
      {{"PAYTM123 INV2024A"}, "inv2024a"},
      {{"12AB34CD"}, "ab34cd"},
      {{"12ABCD"}, "abcd"},
      {{"SWIG- GY ORDER"}, "swiggy"},
      {{"ELECTRI- CITY BILL"}, "electricity"},
      {{"NEFT-ACME TRADERS"}, "traders"},
      {{"acme acme bolt"}, "acme"},
      {{"Swiggy order 12", "SWIGGY refund"}, "swiggy"},
      {{"ACMEbolt.nuts", "ACMEBOLT"}, "acmebolt"},
      // A word contained in a longer one is not the same word.
      {{"ACME TOOLS", "ACMETOOLS"}, ""},
      // One narration without words empties the guess.
      {{"ACME TRADERS", ""}, ""},
      {{"ACME TRADERS", "UPI NEFT IMPS CAFÉ ÇAFÉ"}, ""},
      // Letters outside ASCII end a run.
      {{"MÜNCHEN GMBH"}, "nchen"},
      {{"ABC XYZ UPI"}, ""},
      // Words of every narration, or cut short of one, are passed over for the payee's.
      {{"ACH/PAYM/ACME"}, "acme"},
      {{"NEFT CR CASH DEPOSIT ACME"}, "deposit"},
      {{"TRANSF ACME"}, "acme"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(w::guess_keyword(c.narrations), QString::fromUtf8(c.keyword))
        << c.narrations.join(" | ").toStdString();
}

TEST(Words, KeepOrderAndRepeats) {
  EXPECT_EQ(w::words("acme acme bolt ACME.x 1234"), (QStringList{"acme", "acme", "bolt", "acme"}));
  // Letters followed by nothing but digits look like a reference and are dropped, as is the
  // payment word joined to "OUT".
  EXPECT_EQ(w::words("HDFC0001234 UPIOUT/rent"), (QStringList{"rent"}));
}

TEST(SuggestGroup, FirstMatchingTestDecides) {
  // The order is tax, capital, loan, then direction: "Capital Loan" is capital and "Tax on loan"
  // is a duty. Matching looks inside words, so "Taxi" counts as tax and "Premium" as a loan
  // through its "emi". The direction must be exactly "in" to give debtors; "IN" ends up under
  // expenses.
  const struct {
    const char* direction;
    QString name;
    const char* group;
  } cases[] = {
      {"in", "GST Payable", "Duties & Taxes"},
      {"out", "GST Payable on Loan", "Duties & Taxes"},
      {"out", "Taxi hire", "Duties & Taxes"},
      {"out", "Taxi Hire", "Duties & Taxes"},
      {"in", "TDS receivable", "Duties & Taxes"},
      {"out", "Premium Chemicals", "Loans (Liability)"},
      {"out", "Premium Motors", "Loans (Liability)"},
      {"in", "Remittance", "Loans (Liability)"},
      {"out", "Car EMI", "Loans (Liability)"},
      {"in", "Capital Loan", "Capital Account"},
      {"in", "Tax on loan", "Duties & Taxes"},
      {"out", "Partner Drawings", "Capital Account"},
      {"in", "Drawings", "Capital Account"},
      {"in", "Acme Traders", "Sundry Debtors"},
      {"in", "", "Sundry Debtors"},
      {"out", "Office rent", "Indirect Expenses"},
      {"out", "Office Rent", "Indirect Expenses"},
      {"IN", "Acme Traders", "Indirect Expenses"},
      {"", "", "Indirect Expenses"},
      {"in", w::NEW_LEDGER, "Sundry Debtors"},
      {"out", w::NEW_LEDGER, "Indirect Expenses"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(w::suggest_group(c.direction, c.name), c.group) << c.direction << " / " << c.name.toStdString();
  EXPECT_EQ(w::suggest_group("in"), "Sundry Debtors");
}

TEST(Vocabulary, FixedWords) {
  EXPECT_EQ(w::VTYPES, (QStringList{"Payment", "Receipt", "Contra", "Journal"}));
  EXPECT_EQ(w::STOP.size(), 48);
  // words() returns lower case, so an entry with a capital could not equal any of its words.
  for (const QString& word : w::STOP) EXPECT_EQ(word, word.toLower());
}

}  // namespace
