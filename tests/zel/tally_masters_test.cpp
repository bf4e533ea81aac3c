/*
 * Reads groups, voucher types, ledgers and closing balances from a fake Tally through a real
 * TallyClient and checks what the client makes of them. Each test starts from the sample books,
 * then changes them with update_scenario or puts a canned body in their place with answer_with
 * before it calls the client again. The tests also fix which failures are absorbed: lost groups or
 * an unreadable balance give a poorer answer, while a failed ledger list raises.
 */
#include <gtest/gtest.h>

#include "tests/support/fake_tally.h"
#include "zel/tally/client.h"

using namespace zel::tally;
using test_support::FakeLedger;
using test_support::FakeReply;
using test_support::FakeScenario;
using test_support::FakeTally;
using test_support::Misbehaviour;
using test_support::ReplyEncoding;
using zel::Decimal;

namespace {

// Refusals such as "Unknown Request" are sent through this helper with status 200 too, so the
// client has to recognise them by the body and not by the HTTP status.
FakeReply xml(const QByteArray& body) { return FakeReply{200, "OK", "text/xml", {}, body}; }

class Masters : public ::testing::Test {
 protected:
  // Declared before the client because members are initialised in this order and the client's
  // initialiser calls tally.url().
  FakeTally tally;
  TallyClient client{tally.url(), QStringLiteral("Acme Traders"), 5};
};

}  // namespace

TEST_F(Masters, GroupsMapToTheirParents) {
  Misbehaviour how;
  // UTF-16 with stray control characters must yield the same seven groups, so decoding and
  // clean-up have to come before the names are read.
  how.encoding = ReplyEncoding::Utf16LeBom;
  how.inject_controls = true;
  tally.misbehave(how);
  const NameMap groups = client.list_groups();
  EXPECT_EQ(groups.size(), 7);
  EXPECT_EQ(groups.value(QStringLiteral("Current Accounts")), QStringLiteral("Bank Accounts"));
  EXPECT_EQ(groups.value(QStringLiteral("Bank Accounts")), QString());
  EXPECT_TRUE(tally.requests().back().text().contains(QStringLiteral("<ID>ZELGroups</ID>")));

  // X comes twice and the later entry wins, so three elements give two keys and X maps to New. The
  // group without a PARENT stays as a key with an empty parent; contains() is needed to show that,
  // since value() gives an empty string for a missing key as well.
  tally.answer_with(xml("<GROUP NAME=\"A &amp; B\"></GROUP><GROUP NAME=\"X\"><PARENT> Old </PARENT></GROUP>"
                        "<GROUP NAME=\"X\" RESERVEDNAME=\"\">\r\n<PARENT>New</PARENT>\r\n</GROUP>"));
  const NameMap odd = client.list_groups();
  EXPECT_EQ(odd.size(), 2);
  EXPECT_EQ(odd.value(QStringLiteral("A & B")), QString());
  EXPECT_TRUE(odd.contains(QStringLiteral("A & B")));
  EXPECT_EQ(odd.value(QStringLiteral("X")), QStringLiteral("New"));

  tally.answer_with(xml("<RESPONSE>Unknown Request, cannot be processed</RESPONSE>"));
  EXPECT_TRUE(client.list_groups().empty());
}

// A type whose parent is missing, empty or only blanks is its own base, so Petty maps to Petty,
// while Cheque Pay maps to its parent Payment. Callers therefore get a usable name for built-in
// and custom types alike.
TEST_F(Masters, VoucherTypesMapToTheirBaseType) {
  EXPECT_EQ(client.list_voucher_types().value(QStringLiteral("Bank Receipt")), QStringLiteral("Receipt"));
  tally.answer_with(xml("<VOUCHERTYPE NAME=\"Payment\"></VOUCHERTYPE><VOUCHERTYPE NAME=\"Petty\"><PARENT></PARENT>"
                        "</VOUCHERTYPE><VOUCHERTYPE NAME=\"Blank\"><PARENT>  </PARENT></VOUCHERTYPE>"
                        "<VOUCHERTYPE NAME=\"Cheque Pay\"><PARENT>Payment</PARENT></VOUCHERTYPE>"));
  const NameMap types = client.list_voucher_types();
  EXPECT_EQ(types.value(QStringLiteral("Payment")), QStringLiteral("Payment"));
  EXPECT_EQ(types.value(QStringLiteral("Petty")), QStringLiteral("Petty"));
  EXPECT_EQ(types.value(QStringLiteral("Blank")), QStringLiteral("Blank"));
  EXPECT_EQ(types.value(QStringLiteral("Cheque Pay")), QStringLiteral("Payment"));
}

TEST_F(Masters, BankLedgersFollowTheGroupTree) {
  // ICICI Current is found only by climbing from its group to a bank group; the second half shows
  // this, as it drops out once the groups cannot be read.
  EXPECT_EQ(client.bank_ledgers(),
            (QStringList{QStringLiteral("HDFC Bank"), QStringLiteral("ICICI Current"), QStringLiteral("SBI OD")}));

  // Without the groups only ledgers directly under a bank group are found.
  tally.update_scenario([](FakeScenario& s) { s.failing_requests.insert(QStringLiteral("ZELGroups")); });
  EXPECT_EQ(client.bank_ledgers(), (QStringList{QStringLiteral("HDFC Bank"), QStringLiteral("SBI OD")}));
}

TEST_F(Masters, BankLedgersFallBackToTheWordBank) {
  tally.update_scenario([](FakeScenario& s) {
    // No ledger here sits directly under a bank group, so the word "bank" decides, in any letter
    // case, in the ledger's name or its group's. Bank Charges matches by name, Term Loan and axis
    // by group; Current A/c and Rent have the word in neither.
    s.companies[0].ledgers = {
        FakeLedger{QStringLiteral("Current A/c"), QStringLiteral("Current Accounts"), {}, false},
        FakeLedger{QStringLiteral("Bank Charges"), QStringLiteral("Indirect Expenses"), {}, false},
        FakeLedger{QStringLiteral("Term Loan"), QStringLiteral("Secured BANK Loans"), {}, false},
        FakeLedger{QStringLiteral("axis"), QStringLiteral("Axis bank"), {}, false},
        FakeLedger{QStringLiteral("Rent"), QStringLiteral("Indirect Expenses"), {}, false},
    };
    s.failing_requests.insert(QStringLiteral("ZELGroups"));
  });
  EXPECT_EQ(client.bank_ledgers(),
            (QStringList{QStringLiteral("Bank Charges"), QStringLiteral("Term Loan"), QStringLiteral("axis")}));

  // Assigning the set, where the earlier step inserted into it, lets ZELGroups answer again, so
  // the ledger request is the one that fails. Without ledgers there is nothing to fall back on,
  // and the error must reach the caller.
  tally.update_scenario([](FakeScenario& s) { s.failing_requests = {QStringLiteral("ZELLedgers")}; });
  try {
    client.bank_ledgers();
    FAIL() << "a failed ledger read was absorbed";
  } catch (const TallyError& e) {
    EXPECT_EQ(e.reason(), QStringLiteral("http_500"));
  }
}

TEST_F(Masters, ClosingBalanceIsTurnedToTheBanksSign) {
  const QDate day(2024, 3, 31);
  EXPECT_EQ(client.ledger_closing_balance(QStringLiteral("HDFC Bank"), day), Decimal::from_text(u"125000.00"));
  EXPECT_EQ(client.ledger_closing_balance(QStringLiteral("HDFC Bank"), day)->to_string(), QStringLiteral("125000.00"));
  EXPECT_EQ(client.ledger_closing_balance(QStringLiteral("ICICI Current"), day), Decimal::from_text(u"-5000"));
  // A ledger without a balance to report and an unknown ledger both give nullopt, not zero, so a
  // caller cannot tell the two apart.
  EXPECT_EQ(client.ledger_closing_balance(QStringLiteral("SBI OD"), day), std::nullopt);
  EXPECT_EQ(client.ledger_closing_balance(QStringLiteral("No Such Ledger"), day), std::nullopt);
  const QString request = tally.requests().back().text();
  EXPECT_TRUE(request.contains(QStringLiteral("<SVTODATE TYPE=\"Date\">31-Mar-2024</SVTODATE>")));
  // The balance is asked as at one day, so only the end date is sent.
  EXPECT_FALSE(request.contains(QStringLiteral("SVFROMDATE")));
}

TEST_F(Masters, ClosingBalanceOfANameWithQuotesIsFound) {
  tally.update_scenario([](FakeScenario& s) {
    // The stored -10.50 comes back as 10.50, which shows the change of sign. The name holds
    // quotes, an ampersand and an apostrophe, so it has to survive both the formula and the XML
    // around it.
    s.companies[0].ledgers.push_back(
        FakeLedger{QStringLiteral("Say \"Hi\" & Co's Bank"), QStringLiteral("Bank Accounts"), QStringLiteral("-10.50"), false});
  });
  EXPECT_EQ(client.ledger_closing_balance(QStringLiteral("Say \"Hi\" & Co's Bank"), QDate(2024, 4, 1)),
            Decimal::from_text(u"10.50"));
}

TEST_F(Masters, UnreadableBalancesAndFailuresGiveNone) {
  const QDate day(2024, 3, 31);
  // An amount with grouping commas and a Dr suffix is refused, not guessed at. In the last case
  // the tag's attribute and the blanks are ignored and the first of two balances counts: 5000
  // becomes -5000.
  const std::pair<QByteArray, std::optional<Decimal>> cases[] = {
      {"<CLOSINGBALANCE>1,25,000.00 Dr</CLOSINGBALANCE>", std::nullopt},
      {"<CLOSINGBALANCE>   </CLOSINGBALANCE>", std::nullopt},
      {"<CLOSINGBALANCE>abc</CLOSINGBALANCE>", std::nullopt},
      {"<RESPONSE>Unknown Request</RESPONSE>", std::nullopt},
      {"<CLOSINGBALANCE TYPE=\"Amount\"> 5000 </CLOSINGBALANCE><CLOSINGBALANCE>-7</CLOSINGBALANCE>", Decimal::from_text(u"-5000")},
  };
  for (const auto& [body, expected] : cases) {
    tally.answer_with(xml(body));
    EXPECT_EQ(client.ledger_closing_balance(QStringLiteral("X"), day), expected) << body.toStdString();
  }
  tally.answer_with(std::nullopt);
  tally.stop_listening();
  // HDFC Bank has a balance in the sample books, so nullopt here comes from the server being gone:
  // a lost connection is absorbed like an unreadable figure.
  EXPECT_EQ(client.ledger_closing_balance(QStringLiteral("HDFC Bank"), day), std::nullopt);
}
