/*
 * Builds the fixed sample books for the fake TallyPrime: one company with several kinds of ledger,
 * vouchers and bills, and a second with almost nothing in it. Small helpers nest bank allocations
 * into ledger lines and lines into vouchers, and sample_scenario() puts the results into the
 * companies. Entries refer to each other by name, so renaming a ledger or group means changing
 * each string that mentions it. Debits are negative and credits positive, and the lines of each
 * voucher sum to zero.
 */
#include "tests/support/fake_tally.h"

namespace test_support {

namespace {

// The GUID joins the lower-case type and the number, so Receipt 1 becomes "guid-receipt-1". The
// master id is the number alone, so two vouchers with the same number would share it even when
// their types differ.
FakeVoucher voucher(QDate date, const QString& type, const QString& number, const QString& party,
                    std::vector<FakeLedgerLine> lines, const QString& narration = QString()) {
  FakeVoucher v;
  v.date = date;
  v.type = type;
  v.number = number;
  v.party = party;
  v.narration = narration;
  v.guid = QStringLiteral("guid-%1-%2").arg(type.toLower(), number);
  v.master_id = number;
  v.lines = std::move(lines);
  return v;
}

// A null `bankers_date` stands for an entry the bank has not cleared yet; write_voucher() then
// leaves BANKERSDATE out. The other allocation fields keep their defaults.
FakeBankAllocation bank(const QString& instrument_no, QDate bankers_date, const QString& amount) {
  FakeBankAllocation a;
  a.instrument_no = instrument_no;
  a.bankers_date = bankers_date;
  a.amount = amount;
  return a;
}

FakeLedgerLine line(const QString& ledger, const QString& amount, std::vector<FakeBankAllocation> allocations = {}) {
  FakeLedgerLine l;
  l.ledger = ledger;
  l.amount = amount;
  l.bank = std::move(allocations);
  return l;
}

}  // namespace

FakeScenario sample_scenario() {
  FakeCompany acme;
  acme.name = QStringLiteral("Acme Traders");
  // Each pair is a group and its parent, with a null parent at the top. "Current Accounts" sits
  // below "Bank Accounts", so ICICI Current is found to be a bank ledger only by following
  // parents.
  acme.groups = {
      {QStringLiteral("Bank Accounts"), QString()},
      {QStringLiteral("Current Accounts"), QStringLiteral("Bank Accounts")},
      {QStringLiteral("Bank OD A/c"), QString()},
      {QStringLiteral("Cash-in-Hand"), QString()},
      {QStringLiteral("Sundry Debtors"), QString()},
      {QStringLiteral("Indirect Expenses"), QString()},
      {QStringLiteral("Sales Accounts"), QString()},
  };
  // Balances are text as a reply would carry it: HDFC Bank has Indian digit grouping, ICICI
  // Current has none, and some ledgers have no balance at all. The "&" in the customer's name
  // makes escaping matter.
  acme.ledgers = {
      {QStringLiteral("HDFC Bank"), QStringLiteral("Bank Accounts"), QStringLiteral("-1,25,000.00"), false},
      {QStringLiteral("ICICI Current"), QStringLiteral("Current Accounts"), QStringLiteral("5000.00"), false},
      {QStringLiteral("SBI OD"), QStringLiteral("Bank OD A/c"), QString(), false},
      {QStringLiteral("Cash"), QStringLiteral("Cash-in-Hand"), QStringLiteral("-2500.00"), false},
      {QStringLiteral("Customer A & Co"), QStringLiteral("Sundry Debtors"), QStringLiteral("-40000.00"), true},
      {QStringLiteral("Bank Charges"), QStringLiteral("Indirect Expenses"), QString(), false},
      {QStringLiteral("Rent"), QStringLiteral("Indirect Expenses"), QString(), false},
      {QStringLiteral("Sales"), QStringLiteral("Sales Accounts"), QString(), false},
  };
  // "Bank Receipt" is the one type that differs from its base type, so code comparing type names
  // directly would miss that it is a receipt.
  acme.voucher_types = {
      {QStringLiteral("Payment"), QStringLiteral("Payment")},
      {QStringLiteral("Receipt"), QStringLiteral("Receipt")},
      {QStringLiteral("Contra"), QStringLiteral("Contra")},
      {QStringLiteral("Journal"), QStringLiteral("Journal")},
      {QStringLiteral("Bank Receipt"), QStringLiteral("Receipt")},
  };
  const QString hdfc = QStringLiteral("HDFC Bank");
  // Receipt 1 splits its bank line over two cheques, -10000.00 and -5000.00, which add up to the
  // line's -15000.00; only the first has a bank date. Payment 8 has a bank line without
  // allocations, and Receipt 2 goes through the other bank in the following month.
  acme.vouchers = {
      voucher(QDate(2024, 4, 2), QStringLiteral("Receipt"), QStringLiteral("1"), QStringLiteral("Customer A & Co"),
              {line(QStringLiteral("Customer A & Co"), QStringLiteral("15000.00")),
               line(hdfc, QStringLiteral("-15000.00"),
                    {bank(QStringLiteral("100201"), QDate(2024, 4, 3), QStringLiteral("-10000.00")),
                     bank(QStringLiteral("100202"), QDate(), QStringLiteral("-5000.00"))})},
              QStringLiteral("Cheques received")),
      voucher(QDate(2024, 4, 5), QStringLiteral("Payment"), QStringLiteral("7"), QStringLiteral("Rent"),
              {line(QStringLiteral("Rent"), QStringLiteral("-25000.00")),
               line(hdfc, QStringLiteral("25000.00"), {bank(QStringLiteral("000451"), QDate(), QStringLiteral("25000.00"))})},
              QStringLiteral("April rent")),
      voucher(QDate(2024, 4, 9), QStringLiteral("Payment"), QStringLiteral("8"), QStringLiteral("Bank Charges"),
              {line(QStringLiteral("Bank Charges"), QStringLiteral("-118.00")), line(hdfc, QStringLiteral("118.00"))}),
      voucher(QDate(2024, 5, 2), QStringLiteral("Receipt"), QStringLiteral("2"), QStringLiteral("Sales"),
              {line(QStringLiteral("Sales"), QStringLiteral("2000.00")),
               line(QStringLiteral("ICICI Current"), QStringLiteral("-2000.00"))}),
  };
  // The first amounts, -25000.00 and -15000.00, add up to the customer's ledger balance of
  // -40000.00, so a change to one of them needs a matching change there. INV-2 has two different
  // amounts, INV-1 two equal ones.
  acme.bills = {
      {QStringLiteral("INV-1"), QStringLiteral("2024-03-01"), QStringLiteral("-25000.00"), QStringLiteral("-25000.00"),
       QStringLiteral("35"), QStringLiteral("Customer A & Co")},
      {QStringLiteral("INV-2"), QStringLiteral("2024-03-20"), QStringLiteral("-15000.00"), QStringLiteral("-20000.00"),
       QStringLiteral("0"), QStringLiteral("Customer A & Co")},
  };

  FakeCompany beta;
  beta.name = QStringLiteral("Beta & Sons");
  beta.groups = {{QStringLiteral("Bank Accounts"), QString()}};
  beta.ledgers = {{QStringLiteral("Axis Bank"), QStringLiteral("Bank Accounts"), QStringLiteral("-10.00"), false}};
  beta.voucher_types = {{QStringLiteral("Payment"), QStringLiteral("Payment")}};

  FakeScenario s;
  s.companies = {acme, beta};
  return s;
}

}  // namespace test_support
