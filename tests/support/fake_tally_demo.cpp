/*
 * Builds one company whose masters, vouchers, dated balances and bills agree with one another. The
 * helpers fill in the members the demo needs and leave the others at their defaults. The vouchers
 * go straight into the company and do not pass the checks of an import, so their sums have to be
 * kept right by hand. A changed bank amount has to be carried through the later dated balances and
 * the bank ledger's closing balance.
 */
#include "tests/support/fake_tally_demo.h"

namespace test_support {

namespace {

// Without `bank` the line has no allocations. Where they are given, their amounts should add up to
// `amount`, as voucher_problem asks of imported vouchers.
FakeLedgerLine entry(const QString& ledger, const QString& amount, std::vector<FakeBankAllocation> bank = {}) {
  FakeLedgerLine l;
  l.ledger = ledger;
  l.amount = amount;
  l.bank = std::move(bank);
  return l;
}

// An invalid bankers_date marks an allocation that is not reconciled yet. The favouring name and
// the instrument date are left at their defaults.
FakeBankAllocation transfer(const QString& reference, QDate bankers_date, const QString& amount) {
  FakeBankAllocation a;
  a.instrument_no = reference;
  a.bankers_date = bankers_date;
  a.amount = amount;
  a.transaction_type = QStringLiteral("e-Fund Transfer");
  return a;
}

// The number is fixed at "1", which works while each demo voucher has a type of its own:
// next_number counts per type, so the next Payment imported without a number becomes 2.
FakeVoucher voucher(int id, QDate date, const QString& type, const QString& party, const QString& narration,
                    std::vector<FakeLedgerLine> lines) {
  FakeVoucher v;
  v.date = date;
  v.type = type;
  v.number = QStringLiteral("1");
  v.narration = narration;
  // Padded to four digits, so id 3 gives demo-0000-0003. alter_voucher finds a voucher by this
  // text, so two vouchers must not share an id.
  v.guid = QStringLiteral("demo-0000-%1").arg(id, 4, 10, QLatin1Char('0'));
  // next_master_id takes the highest of these plus one, so after ids 1 to 3 the first imported
  // voucher gets 4.
  v.master_id = QString::number(id);
  v.party = party;
  v.lines = std::move(lines);
  return v;
}

}  // namespace

// The bank starts from a debit of 50,000.00. The receipt's -100.00 makes it -50100.00, the
// payment's 179.19 makes it -49920.81, and the withdrawal's 258.38 makes it -49662.43, which is
// also the bank ledger's closing balance.
FakeScenario demo_scenario() {
  const QString bank = QString::fromLatin1(DEMO_BANK_LEDGER);
  // The closing balance of Kiran Stores is the sum of its open bills: 500.00 + 337.57 + 812.71 =
  // 1650.28. The ledgers with an empty closing balance keep it empty when vouchers are imported,
  // as move_balances shifts only a balance that holds a figure.
  FakeCompany c;
  c.name = QString::fromLatin1(DEMO_COMPANY);
  // Each parent named in the ledger list below is one of these groups, and create_ledger takes a
  // new ledger only under a group listed here.
  c.groups = {
      {QStringLiteral("Bank Accounts"), QString()},      {QStringLiteral("Bank OD A/c"), QString()},
      {QStringLiteral("Cash-in-Hand"), QString()},       {QStringLiteral("Sundry Debtors"), QString()},
      {QStringLiteral("Sundry Creditors"), QString()},   {QStringLiteral("Indirect Expenses"), QString()},
      {QStringLiteral("Indirect Incomes"), QString()},   {QStringLiteral("Sales Accounts"), QString()},
      {QStringLiteral("Suspense A/c"), QString()},
  };
  // Tally's sign: a debit balance is negative.
  c.ledgers = {
      {bank, QStringLiteral("Bank Accounts"), QStringLiteral("-49662.43"), false},
      {QStringLiteral("State Bank OD A/c 9911"), QStringLiteral("Bank OD A/c"), QStringLiteral("25000.00"), false},
      {QStringLiteral("Cash"), QStringLiteral("Cash-in-Hand"), QStringLiteral("-1258.38"), false},
      {QStringLiteral("Acme Traders"), QStringLiteral("Sundry Creditors"), QStringLiteral("4820.81"), false},
      {QStringLiteral("Kiran Stores"), QStringLiteral("Sundry Debtors"), QStringLiteral("-1650.28"), true},
      {QStringLiteral("Fuel Expenses"), QStringLiteral("Indirect Expenses"), QString(), false},
      {QStringLiteral("Salaries"), QStringLiteral("Indirect Expenses"), QString(), false},
      {QStringLiteral("Bank Charges"), QStringLiteral("Indirect Expenses"), QString(), false},
      {QStringLiteral("Rent Received"), QStringLiteral("Indirect Incomes"), QString(), false},
      {QStringLiteral("Sales"), QStringLiteral("Sales Accounts"), QString(), false},
      {QStringLiteral("Suspense A/c"), QStringLiteral("Suspense A/c"), QString(), false},
  };
  // voucher_problem refuses a voucher whose type is not in this list, so a type has to be added
  // here before vouchers of it can be imported.
  c.voucher_types = {
      {QStringLiteral("Payment"), QStringLiteral("Payment")},
      {QStringLiteral("Receipt"), QStringLiteral("Receipt")},
      {QStringLiteral("Contra"), QStringLiteral("Contra")},
      {QStringLiteral("Journal"), QStringLiteral("Journal")},
  };
  // The statement's first three lines; the cash withdrawal is not yet
  // reconciled, so its banker's date can be set from the statement.
  c.vouchers = {
      voucher(1, QDate(2024, 1, 1), QStringLiteral("Receipt"), QStringLiteral("Fuel Expenses"),
              QStringLiteral("Fuel cashback (UPI/PAYTM)"),
              {entry(bank, QStringLiteral("-100.00"), {transfer(QStringLiteral("UPI"), QDate(2024, 1, 1), QStringLiteral("-100.00"))}),
               entry(QStringLiteral("Fuel Expenses"), QStringLiteral("100.00"))}),
      voucher(2, QDate(2024, 1, 2), QStringLiteral("Payment"), QStringLiteral("Acme Traders"),
              QStringLiteral("NEFT to Acme Traders"),
              {entry(QStringLiteral("Acme Traders"), QStringLiteral("-179.19")),
               entry(bank, QStringLiteral("179.19"), {transfer(QStringLiteral("NEFT"), QDate(2024, 1, 2), QStringLiteral("179.19"))})}),
      voucher(3, QDate(2024, 1, 3), QStringLiteral("Contra"), QStringLiteral("Cash"),
              QStringLiteral("Cash withdrawn at ATM"),
              {entry(QStringLiteral("Cash"), QStringLiteral("-258.38")),
               entry(bank, QStringLiteral("258.38"), {transfer(QStringLiteral("ATM"), QDate(), QStringLiteral("258.38"))})}),
  };
  // The bank's balance as on each date: the sample statement opens at
  // 50,000.00, and so does every date before it, so that a statement of an
  // earlier period finds the books as still, not moving without vouchers.
  c.balances_from[bank] = {{QDate(2000, 4, 1), QStringLiteral("-50000.00")},
                           {QDate(2024, 1, 1), QStringLiteral("-50100.00")},
                           {QDate(2024, 1, 2), QStringLiteral("-49920.81")},
                           {QDate(2024, 1, 3), QStringLiteral("-49662.43")}};
  // Rent the tenant still owes, oldest first.
  c.bills = {
      {QStringLiteral("RENT/2023/11"), QStringLiteral("2023-11-30"), QStringLiteral("-500.00"), QStringLiteral("-500.00"),
       QStringLiteral("35"), QStringLiteral("Kiran Stores")},
      {QStringLiteral("RENT/2023/12"), QStringLiteral("2023-12-31"), QStringLiteral("-337.57"), QStringLiteral("-337.57"),
       QStringLiteral("4"), QStringLiteral("Kiran Stores")},
      {QStringLiteral("RENT/2024/01"), QStringLiteral("2024-01-05"), QStringLiteral("-812.71"), QStringLiteral("-812.71"),
       QStringLiteral("0"), QStringLiteral("Kiran Stores")},
  };
  FakeScenario s;
  s.companies = {c};
  return s;
}

}  // namespace test_support
