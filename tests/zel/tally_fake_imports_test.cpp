// Imports into the fake TallyPrime: what the program writes is taken, checked
// as TallyPrime checks it, stored and read back through every Day Book style.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "tests/support/fake_tally.h"
#include "zel/tally/bankers_date.h"
#include "zel/tally/client.h"
#include "zel/tally/daybook.h"
#include "zel/tally/imports.h"

using namespace zel::tally;
using test_support::FakeScenario;
using test_support::FakeTally;
using test_support::StyleAnswer;
using zel::Decimal;
using zel::bills::Allocation;
using zel::bills::BillAlloc;
using zel::models::BookEntry;
using zel::models::StatementTxn;

namespace {

// Sends import XML to a FakeTally through a real TallyClient, then checks the counts and messages
// of the ImportResult against what the fake holds afterwards. Each test starts its own fake, whose
// first company already has four vouchers, so every expected total builds on that four. The usual
// path is a statement line turned into a voucher message, wrapped and posted by import, then found
// again by read_back through the marker at the end of its narration. Alterations need an entry
// read from a reply first, because they are built from what that reply said.
const QString ACME = QStringLiteral("Acme Traders");
const QString HDFC = QStringLiteral("HDFC Bank");

// Amounts are given as text, with the unused column as "0". The column that is filled decides the
// direction: a credit of 15000.00 makes the line "in" and is booked as a receipt.
StatementTxn line(const QDate& date, const char* debit, const char* credit, const QString& narration,
                  const QString& ref = QString()) {
  StatementTxn t;
  t.date = date;
  t.debit = Decimal::from_text(QString::fromLatin1(debit));
  t.credit = Decimal::from_text(QString::fromLatin1(credit));
  t.narration = narration;
  t.ref = ref;
  return t;
}

// The envelope names the client's own company, so an import lands in the same books that the
// client reads afterwards. Ledger masters need another report name than vouchers do.
ImportResult import(const TallyClient& client, const QStringList& messages,
                    const QString& report = QStringLiteral("Vouchers")) {
  return client.import_xml(wrap_messages(client.company(), messages, report));
}

// The entry of the voucher carrying the line's marker, read in one style.
std::shared_ptr<BookEntry> read_back(const TallyClient& client, const TallyClient::Method& method,
                                     const StatementTxn& t) {
  // Three days on each side of the line's date keep its voucher inside the period asked for.
  const QString reply = client.post(method.build(client, t.date.addDays(-3), t.date.addDays(3)));
  // The marker is matched at the end because it is appended after the bank's own narration.
  for (const auto& e : parse_bank_entries(reply, HDFC))
    if (e->narration.endsWith(narration_marker(t.key()))) return e;
  // Null stands both for a voucher that is not there and for a reply that shows no bank entry for
  // it, so callers test the pointer before using it. A style that fails outright throws instead.
  return nullptr;
}

}  // namespace

TEST(FakeTallyImports, VoucherComesBackThroughEveryStyleAndTakesItsBankersDate) {
  FakeTally tally;
  const TallyClient client(tally.url(), ACME, 5);
  // The deposit's narration holds characters that XML must escape, and the withdrawal carries a
  // six-digit reference, so both directions and the escaping are covered.
  const StatementTxn cases[] = {
      line(QDate(2024, 4, 11), "0", "15000.00", QStringLiteral("NEFT-CUSTOMER A & CO <INV-1>")),
      line(QDate(2024, 4, 12), "1234.50", "0", QStringLiteral("CHQ PAID RENT"), QStringLiteral("000452")),
  };
  for (const StatementTxn& t : cases) {
    const bool in = t.direction() == QStringLiteral("in");
    const QString party = in ? QStringLiteral("Customer A & Co") : QStringLiteral("Rent");
    const ImportResult created = import(
        client, {new_voucher_xml(t, HDFC, party, in ? QStringLiteral("Receipt") : QStringLiteral("Payment"))});
    EXPECT_EQ(created.created, 1) << created.raw.toStdString();
    EXPECT_EQ(created.errors, 0) << created.raw.toStdString();

    // Every style has to give the same fields, since the program may end up reading the books
    // through any one of them.
    for (const auto& method : TallyClient::METHODS) {
      const auto e = read_back(client, method, t);
      ASSERT_TRUE(e) << method.name.toStdString();
      EXPECT_EQ(e->date, t.date);
      EXPECT_EQ(e->amount, t.amount());
      EXPECT_EQ(e->direction, t.direction());
      EXPECT_EQ(e->party, party);
      EXPECT_EQ(e->narration, t.narration + narration_marker(t.key()));
      // A new voucher is written with the line's own date as banker's date, so it is already set
      // before the alteration below.
      EXPECT_EQ(e->bankers_date, t.date);
      EXPECT_FALSE(e->guid.isEmpty());
      EXPECT_FALSE(e->master_id.isEmpty());
    }

    // Read again because the entry from the loop is gone, and the alteration has to name the
    // voucher as Tally knows it.
    const auto e = read_back(client, TallyClient::METHODS[0], t);
    // Two days later than the date written at creation, 13 April for the line of the 11th, so a
    // change that was ignored cannot pass.
    const QDate cleared = t.date.addDays(2);
    const auto alteration = set_bankers_date_xml(*e, cleared);
    ASSERT_TRUE(alteration);
    const ImportResult altered = import(client, {*alteration});
    EXPECT_EQ(altered.altered, 1) << altered.raw.toStdString();
    EXPECT_EQ(altered.errors, 0) << altered.raw.toStdString();
    for (const auto& method : TallyClient::METHODS) {
      const auto again = read_back(client, method, t);
      ASSERT_TRUE(again) << method.name.toStdString();
      EXPECT_EQ(again->bankers_date, cleared) << method.name.toStdString();
      // The same guid shows that the voucher itself was changed and that no second one was added
      // with the same marker.
      EXPECT_EQ(again->guid, e->guid);
    }
  }
}

// Tally's balances move with the vouchers it takes: a balance as on a day
// counts what was booked up to that day, whatever case a voucher names the
// bank ledger in.
TEST(FakeTallyImports, BalancesMoveWithTheVouchersTaken) {
  FakeTally tally;
  tally.update_scenario([](FakeScenario& s) {
    // A debit balance is negative in Tally's text: "-125000.00" here is read back as 125000.00
    // below.
    s.companies[0].balances_from[HDFC] = {{QDate(2024, 4, 1), QStringLiteral("-125000.00")}};
  });
  const TallyClient client(tally.url(), ACME, 5);
  const StatementTxn in = line(QDate(2024, 4, 11), "0", "15000.00", QStringLiteral("NEFT-CUSTOMER A"));
  const StatementTxn out = line(QDate(2024, 4, 12), "1234.50", "0", QStringLiteral("CHQ PAID RENT"));
  // The bank ledger is named in lower case on purpose; the deposit must still count towards the
  // balance of HDFC Bank.
  ASSERT_EQ(import(client, {new_voucher_xml(in, QStringLiteral("hdfc bank"), QStringLiteral("Customer A & Co"),
                                            QStringLiteral("Receipt"))})
                .created,
            1);
  ASSERT_EQ(import(client, {new_voucher_xml(out, HDFC, QStringLiteral("Rent"), QStringLiteral("Payment"))}).created, 1);
  // The day before the deposit shows the starting 125000.00, the day of the deposit adds 15000.00
  // to make 140000.00, and the payment of 1234.50 then leaves 138765.50. The vouchers the fake
  // starts with do not move these figures.
  const std::pair<QDate, const char16_t*> as_on[] = {
      {QDate(2024, 4, 10), u"125000.00"}, {QDate(2024, 4, 11), u"140000.00"}, {QDate(2024, 4, 30), u"138765.50"}};
  for (const auto& [day, balance] : as_on)
    EXPECT_EQ(client.ledger_closing_balance(HDFC, day), Decimal::from_text(balance)) << day.toString().toStdString();
}

// An alteration repeats text from the reply it was built from, so control characters left in an
// entry would reach the import and could keep it from matching the stored voucher.
TEST(FakeTallyImports, AlterationOfAReplyCleanedOfControlCharacters) {
  FakeTally tally;
  test_support::Misbehaviour noisy;
  noisy.inject_controls = true;
  tally.misbehave(noisy);
  const TallyClient client(tally.url(), ACME, 5);
  const auto entries =
      parse_bank_entries(client.post(client.req_collection(QDate(2024, 4, 1), QDate(2024, 4, 30))), HDFC);
  ASSERT_EQ(entries.size(), 4u);
  // Entries are picked by position here, so this both proves the narration clean and confirms that
  // the third entry is the rent.
  EXPECT_EQ(entries[2]->narration, QStringLiteral("April rent"));
  const ImportResult r = import(client, {*set_bankers_date_xml(*entries[2], QDate(2024, 4, 8))});
  EXPECT_EQ(r.altered, 1) << r.raw.toStdString();
  // The noise is switched off so that the last check depends on the stored date alone.
  tally.behave();
  EXPECT_EQ(parse_bank_entries(client.post(client.req_collection(QDate(2024, 4, 1), QDate(2024, 4, 30))), HDFC)[2]
                ->bankers_date,
            QDate(2024, 4, 8));
}

TEST(FakeTallyImports, OnlyUsableStylesCarryTheVoucher) {
  FakeTally tally;
  tally.update_scenario([](FakeScenario& s) {
    // Styles not named here keep their normal answers. The three named ones are expected to be the
    // first three of METHODS, which the indexes below rely on.
    s.styles = {{QStringLiteral("daybook_prime"), StyleAnswer::Empty},
                {QStringLiteral("daybook_legacy"), StyleAnswer::HeadsOnly},
                {QStringLiteral("collection_fetch"), StyleAnswer::Failing}};
  });
  const TallyClient client(tally.url(), ACME, 5);
  const StatementTxn t = line(QDate(2024, 4, 11), "100", "0", QStringLiteral("CHARGES"));
  ASSERT_EQ(import(client, {new_voucher_xml(t, HDFC, QStringLiteral("Bank Charges"), QStringLiteral("Payment"))}).created, 1);
  // An empty answer and one with voucher heads only both end in null, as neither shows a bank
  // line; only the failing style raises an error.
  EXPECT_FALSE(read_back(client, TallyClient::METHODS[0], t));
  EXPECT_FALSE(read_back(client, TallyClient::METHODS[1], t));
  EXPECT_THROW(read_back(client, TallyClient::METHODS[2], t), TallyError);
  for (size_t i = 3; i < TallyClient::METHODS.size(); ++i) EXPECT_TRUE(read_back(client, TallyClient::METHODS[i], t));
}

TEST(FakeTallyImports, VouchersTallyWouldRefuseAreNotStored) {
  FakeTally tally;
  const TallyClient client(tally.url(), ACME, 5);
  const StatementTxn receipt = line(QDate(2024, 4, 11), "0", "500.00", QStringLiteral("R"));
  // A valid deposit, with the bank debited by -500.00 first and Sales credited with 500.00 second.
  // Most of the cases below spoil one part of this text.
  const QString good = new_voucher_xml(receipt, HDFC, QStringLiteral("Sales"), QStringLiteral("Receipt"));
  // Builds an allocation of one bill, so that a case can choose a wrong name or too large an
  // amount.
  const auto bills = [](const char* name, const char* amount) {
    return Allocation{.party = QStringLiteral("Customer A & Co"),
                      .items = {BillAlloc{.name = QString::fromLatin1(name),
                                          .amount = Decimal::from_text(QString::fromLatin1(amount))}}};
  };
  // INV-2 has 15000.00 pending, so a receipt of 20000.00 against it is 5000.00 too much.
  const StatementTxn big = line(QDate(2024, 4, 11), "0", "20000.00", QStringLiteral("R"));
  struct Case {
    const char* what;
    QString message;
    const char* error_part;
  };
  // Each replacement works on a copy, so the cases stay independent. They depend on the exact text
  // that new_voucher_xml writes: if that changes, a replacement finds nothing, the voucher is
  // accepted and the case fails. The credit-first case swaps the sign of both ledger lines and of
  // the bank allocation, so the voucher still balances and only the order of its lines can be
  // refused.
  const Case cases[] = {
      {"unknown voucher type", QString(good).replace(QStringLiteral("Receipt"), QStringLiteral("Reciept")), "Voucher Type"},
      {"unknown ledger", QString(good).replace(QStringLiteral("<LEDGERNAME>Sales"), QStringLiteral("<LEDGERNAME>Salse")),
       "Ledger 'Salse' does not exist"},
      {"totals differ",
       QString(good).replace(QStringLiteral("<ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE><AMOUNT>500.00"),
                             QStringLiteral("<ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE><AMOUNT>400.00")),
       "Voucher totals do not match"},
      {"credit first",
       new_voucher_xml(line(QDate(2024, 4, 11), "500", "0", QStringLiteral("P")), HDFC, QStringLiteral("Rent"),
                       QStringLiteral("Payment"))
           .replace(QStringLiteral("<LEDGERNAME>Rent</LEDGERNAME><ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE><AMOUNT>-500.00"),
                    QStringLiteral("<LEDGERNAME>Rent</LEDGERNAME><ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE><AMOUNT>500.00"))
           .replace(QStringLiteral("<ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE><AMOUNT>500.00</AMOUNT><BANK"),
                    QStringLiteral("<ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE><AMOUNT>-500.00</AMOUNT><BANK"))
           .replace(QStringLiteral("<AMOUNT>500.00</AMOUNT></BANKALLOCATIONS.LIST>"),
                    QStringLiteral("<AMOUNT>-500.00</AMOUNT></BANKALLOCATIONS.LIST>")),
       "is not a debit"},
      {"bank allocation differs",
       QString(good).replace(QStringLiteral("<AMOUNT>-500.00</AMOUNT></BANKALLOCATIONS.LIST>"),
                             QStringLiteral("<AMOUNT>-50.00</AMOUNT></BANKALLOCATIONS.LIST>")),
       "Bank allocations of 'HDFC Bank'"},
      {"bill over-allocated",
       new_voucher_xml(big, HDFC, QStringLiteral("Customer A & Co"), QStringLiteral("Receipt"), true,
                       bills("INV-2", "20000.00")),
       "over-allocated"},
      {"unknown bill",
       new_voucher_xml(receipt, HDFC, QStringLiteral("Customer A & Co"), QStringLiteral("Receipt"), true,
                       bills("INV-9", "500.00")),
       "Bill 'INV-9'"},
  };
  // Every message travels alone, so a refusal counts as exactly one error and its text belongs to
  // that case.
  for (const Case& c : cases) {
    const ImportResult r = import(client, {c.message});
    EXPECT_EQ(r.created, 0) << c.what;
    EXPECT_EQ(r.errors, 1) << c.what;
    ASSERT_EQ(r.messages.size(), 1) << c.what;
    EXPECT_TRUE(r.messages[0].contains(QString::fromLatin1(c.error_part))) << c.what << ": " << r.messages[0].toStdString();
  }
  // None of the refused vouchers was kept: the company still has the four it started with.
  EXPECT_EQ(tally.scenario().companies[0].vouchers.size(), 4u);

  // A receipt against a bill settles it; what is left stays pending.
  const ImportResult settled =
      import(client, {new_voucher_xml(receipt, HDFC, QStringLiteral("Customer A & Co"), QStringLiteral("Receipt"), true,
                                      bills("INV-2", "500.00"))});
  EXPECT_EQ(settled.created, 1) << settled.raw.toStdString();
  const auto& company = tally.scenario().companies[0];
  // The receipt of 500.00 takes the pending amount from -15000.00 to -14500.00. The over-allocated
  // and unknown-bill attempts before it left the bill alone.
  EXPECT_EQ(company.bills[1].pending, QStringLiteral("-14500.00"));
  // A deposit writes the bank line first, so the last line is the party's, and that is where the
  // bills belong.
  EXPECT_EQ(company.vouchers.back().lines.back().bills.size(), 1u);
  EXPECT_EQ(company.vouchers.back().number, QStringLiteral("3"));  // receipts 1 and 2 exist
}

TEST(FakeTallyImports, LedgersAreCreatedOnce) {
  FakeTally tally;
  const TallyClient client(tally.url(), ACME, 5);
  // One import with three outcomes: the first name is new, "rent" already exists as Rent because
  // case is ignored, and the third asks for a group that does not exist. A refused master does not
  // stop the one after it.
  const ImportResult r = import(client,
                                {new_ledger_xml(QStringLiteral("Office \"Tea\" & Snacks"), QStringLiteral("Indirect Expenses")),
                                 new_ledger_xml(QStringLiteral("rent"), QStringLiteral("Indirect Expenses")),
                                 new_ledger_xml(QStringLiteral("Misc"), QStringLiteral("No Such Group"))},
                                QStringLiteral("All Masters"));
  EXPECT_EQ(r.created, 1);
  EXPECT_EQ(r.errors, 2);
  // The quotes and the ampersand must survive escaping on the way in and reading on the way out.
  EXPECT_EQ(client.list_ledgers().value(QStringLiteral("Office \"Tea\" & Snacks")), QStringLiteral("Indirect Expenses"));
  EXPECT_FALSE(client.list_ledgers().contains(QStringLiteral("Misc")));
}

TEST(FakeTallyImports, AlterationsThatWouldDropSomethingAreRefused) {
  FakeTally tally;
  const TallyClient client(tally.url(), ACME, 5);
  // An alteration carries the whole voucher, including the parts that stay as they are. The fake
  // refuses one that leaves something out, because taking it would lose that part of the books.
  const QString reply = client.post(client.req_daybook_prime(QDate(2024, 4, 1), QDate(2024, 4, 30)));
  const auto entries = parse_bank_entries(reply, HDFC);
  ASSERT_EQ(entries.size(), 4u);  // two allocations of receipt 1, rent, charges
  // The second allocation of receipt 1 gets its date; the first keeps its own.
  const auto alteration = set_bankers_date_xml(*entries[1], QDate(2024, 4, 6));
  ASSERT_TRUE(alteration);
  // An altered count of 1 means no error and 0 means exactly one, which is how the loop derives
  // the expected errors.
  struct Case {
    const char* what;
    QString message;
    int altered;
  };
  // The intact alteration comes last: it is the only one that changes the voucher, and its success
  // shows that the refusals before it left the voucher as it was.
  const Case cases[] = {
      {"first allocation's date dropped",
       QString(*alteration).replace(QStringLiteral("<BANKERSDATE>20240403</BANKERSDATE>"), QString()), 0},
      {"ledger line dropped", QString(*alteration).remove(QRegularExpression(
                                  QStringLiteral("<ALLLEDGERENTRIES.LIST>\\s*<LEDGERNAME>Customer.*?</ALLLEDGERENTRIES.LIST>"),
                                  QRegularExpression::DotMatchesEverythingOption)),
       0},
      {"narration dropped", QString(*alteration).remove(QRegularExpression(QStringLiteral("<NARRATION>.*?</NARRATION>"))), 0},
      {"unknown voucher", QString(*alteration).replace(entries[1]->guid, QStringLiteral("nope")), 0},
      {"the alteration itself", *alteration, 1},
  };
  for (const Case& c : cases) {
    const ImportResult r = import(client, {c.message});
    EXPECT_EQ(r.altered, c.altered) << c.what << ": " << r.raw.toStdString();
    EXPECT_EQ(r.errors, 1 - c.altered) << c.what;
  }
  const auto after = parse_bank_entries(client.post(client.req_daybook_prime(QDate(2024, 4, 1), QDate(2024, 4, 30))), HDFC);
  // The first allocation keeps 3 April although the alteration was made for the second one of the
  // same voucher.
  EXPECT_EQ(after[0]->bankers_date, QDate(2024, 4, 3));
  EXPECT_EQ(after[1]->bankers_date, QDate(2024, 4, 6));
  // The rent voucher was not part of the alteration and still has no banker's date.
  EXPECT_EQ(after[2]->bankers_date, std::nullopt);
}

TEST(FakeTallyImports, FaultsOfChosenImports) {
  FakeTally tally;
  tally.update_scenario([](FakeScenario& s) {
    // Faults are chosen by the number of the import, counted from 1: the first fails, the second
    // takes only its first message, and the third loses its connection.
    s.import_faults.failing = {1};
    s.import_faults.accept_first = {{2, 1}};
    s.import_faults.drop_connection_on = 3;
  });
  const TallyClient client(tally.url(), ACME, 5);
  // The same two payments are sent in all five imports. The fake stores them again each time, so a
  // resend after a lost reply books them twice.
  QStringList two;
  for (int day : {20, 21})
    two << new_voucher_xml(line(QDate(2024, 4, day), "10", "0", QStringLiteral("X")), HDFC, QStringLiteral("Rent"),
                           QStringLiteral("Payment"));
  // Asks the fake afresh at each call, as the count changes between imports.
  const auto stored = [&] { return tally.scenario().companies[0].vouchers.size(); };
  try {
    import(client, two);
    ADD_FAILURE() << "the first import should fail";
  } catch (const TallyError& e) {
    EXPECT_EQ(e.reason(), QStringLiteral("http_500"));
  }
  EXPECT_EQ(stored(), 4u);
  const ImportResult part = import(client, two);
  EXPECT_EQ(part.created, 1);
  EXPECT_EQ(part.errors, 1);
  EXPECT_EQ(stored(), 5u);
  EXPECT_THROW(import(client, two), TallyError);
  EXPECT_EQ(stored(), 7u);  // taken, but the reply was lost

  tally.update_scenario([](FakeScenario& s) {
    // Changing the scenario does not restart the count of imports, so the next one is number 4.
    s.import_faults.drop_connection_on = 4;
    s.import_faults.drop_after_storing = false;
  });
  EXPECT_THROW(import(client, two), TallyError);
  // This time the connection went before anything was stored, so the count stays at 7. The client
  // sees a TallyError in both cases and cannot tell them apart by the exception type.
  EXPECT_EQ(stored(), 7u);
  // No fault is set for the fifth import, so both payments are taken.
  EXPECT_EQ(import(client, two).created, 2);
}
