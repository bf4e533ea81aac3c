// A statement of one bank, or one account, is not posted into the ledger of
// another without the user being told and asked.
#include <gtest/gtest.h>

#include "app/tally_session/bank_match.h"

namespace {

struct Case {
  const char* bank;     // as the statement reader names it
  const char* account;  // as printed
  const char* ledger;
  const char* warning;  // empty: none
};

}  // namespace

TEST(BankMatchWarning, TheLedgersNameContradictingTheStatementIsTold) {
  const Case cases[] = {
      // another bank's name
      {"Axis Bank", "912010041231234", "HDFC Bank", "This statement is from Axis Bank ••1234; the bank ledger is HDFC Bank"},
      {"HDFC Bank", "50100012345678", "ICICI Current", "This statement is from HDFC Bank ••5678; the bank ledger is ICICI Current"},
      {"SBI", "", "Axis Bank OD", "This statement is from SBI; the bank ledger is Axis Bank OD"},
      // another account of the same bank
      {"HDFC Bank", "50100012345678", "HDFC Bank 9999", "This statement is from HDFC Bank ••5678; the bank ledger is HDFC Bank 9999"},
      {"UNKNOWN", "XXXX1234", "Current A/c 5678", "This statement is for account ••1234; the bank ledger is Current A/c 5678"},
      // agreeing, or nothing to tell by
      {"HDFC Bank", "50100012345678", "HDFC Bank", ""},
      {"HDFC BANK", "50100012344567", "HDFC Bank", ""},
      {"HDFC Bank", "50100012345678", "HDFC 5678", ""},
      {"HDFC Bank", "50100012345678", "HDFC A/c 0012345678", ""},
      {"ICICI Bank", "000405012345", "ICICI Current", ""},
      {"SBI", "", "State Bank of India - CC", ""},
      {"South Indian Bank", "", "South Indian Bank", ""},
      {"UNKNOWN", "1234", "HDFC Bank", ""},
      {"Axis Bank", "", "Current A/c", ""},
      {"Axis Bank", "1234", "", ""},
      // a year in the name is no account number
      {"Axis Bank", "912010041231234", "Axis Bank 2024-25", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bank) + " / " + c.account + " / " + c.ledger);
    const auto warning = app::tally_session::wrong_bank_warning(QString::fromUtf8(c.bank), QString::fromUtf8(c.account),
                                                       QString::fromUtf8(c.ledger));
    EXPECT_EQ(warning.value_or(QString()), QString::fromUtf8(c.warning));
  }
}

TEST(BankMatchWarning, LedgerNamesNameTheirBankByFullOrShortName) {
  const std::pair<const char*, const char*> cases[] = {
      {"ICICI Current", "ICICI Bank"},   {"HDFC BANK LTD", "HDFC Bank"},          {"sbi cc a/c", "SBI"},
      {"Kotak 811", "Kotak Mahindra Bank"}, {"Bank of India", "Bank of India"}, {"Central Bank of India", "Central Bank of India"},
      {"Cash", ""},                       {"Taxis hired", ""},
  };
  for (const auto& [ledger, bank] : cases)
    EXPECT_EQ(app::tally_session::bank_in_ledger_name(QString::fromUtf8(ledger)), QString::fromUtf8(bank)) << ledger;
}
