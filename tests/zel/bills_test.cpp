/*
 * Tests the path of a receipt's bill allocation: Tally's rows become a list of owed bills, a
 * receipt is spread over them, and the resulting allocation is checked for problems, stored as
 * JSON and written as XML. Amounts are built from text so that their decimals are exact and keep
 * their written digits. The longer case tables print the case's text or name on failure.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "zel/books/bills.h"
#include "zel/tally/bill_rows.h"

using zel::Decimal;
using zel::bills::Allocation;
using zel::bills::BillAlloc;

namespace {

// Leaves the kind at its default, which the tests below expect to be "Agst Ref".
BillAlloc item(const char* name, const char* amount) {
  return BillAlloc{.name = QString::fromLatin1(name), .amount = Decimal::from_text(QString::fromLatin1(amount))};
}

}  // namespace

TEST(Allocation, TotalAndLabel) {
  struct Case {
    std::vector<BillAlloc> items;
    const char* total;
    const char* label;
  };
  // The label is the first item's name and the number of items after it: three items give "INV/7
  // +2", with a total of 1000.00 + 250.50 + 0.50 = 1251.00. With no items the label is empty and
  // the total prints as a bare "0".
  const Case cases[] = {
      {{}, "0", ""},
      {{item("INV/7", "1000.00")}, "1000.00", "INV/7"},
      {{item("INV/7", "1000.00"), item("INV/8", "250.50")}, "1250.50", "INV/7 +1"},
      {{item("INV/7", "1000.00"), item("INV/8", "250.50"), item("INV/9", "0.50")}, "1251.00", "INV/7 +2"},
  };
  for (const Case& c : cases) {
    const Allocation a{.party = QStringLiteral("Acme"), .items = c.items};
    EXPECT_EQ(a.total().to_string(), QString::fromLatin1(c.total));
    EXPECT_EQ(a.label(), QString::fromLatin1(c.label));
  }
}

TEST(Allocation, EqualityKeepsItemOrder) {
  const Allocation a{.party = QStringLiteral("Acme"), .items = {item("INV/1", "1000.00"), item("INV/2", "250.50")}};
  const Allocation same{.party = QStringLiteral("Acme"), .items = {item("INV/1", "1000.00"), item("INV/2", "250.50")}};
  const Allocation swapped{.party = QStringLiteral("Acme"), .items = {item("INV/2", "250.50"), item("INV/1", "1000.00")}};
  EXPECT_EQ(a, same);
  EXPECT_NE(a, swapped);
  EXPECT_EQ(a.items.front().kind, QStringLiteral("Agst Ref"));
}

namespace {

using zel::bills::Bill;
using nlohmann::ordered_json;

Decimal dec(const char* text) { return Decimal::from_text(QString::fromLatin1(text)); }

Bill bill(const char* name, const char* pending, std::optional<QDate> date = std::nullopt) {
  Bill b;
  b.name = QString::fromLatin1(name);
  b.bill_date = date;
  b.pending = dec(pending);
  return b;
}

// Names are read as UTF-8, unlike in the other helpers, because the sorting test uses some outside
// Latin-1. The party and the 3 overdue days are fixed so that a test can see them carried over
// into the bill.
zel::tally::BillRow row(const char* name, std::optional<Decimal> pending, std::optional<QDate> date = std::nullopt,
                        std::optional<Decimal> original = std::nullopt) {
  return zel::tally::BillRow{.name = QString::fromUtf8(name), .date = date, .pending = pending, .original = original,
                             .overdue = 3, .party = QStringLiteral("Acme")};
}

}  // namespace

TEST(Allocation, StoredFormRoundTrip) {
  const Allocation a{.party = QStringLiteral("Acme"), .items = {item("INV/1", "1000.00"), item("INV/2", "250.50")}};
  const ordered_json stored = a.to_json();
  // The exact text is compared, so the order of the keys counts; ordered_json keeps them as
  // inserted, where plain json would sort them.
  EXPECT_EQ(stored.dump(), R"({"party":"Acme","items":[["INV/1","1000.00","Agst Ref"],["INV/2","250.50","Agst Ref"]]})");
  const auto back = Allocation::from_json(stored);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, a);
  // Decimals compare by value, so the equality above would miss trailing zeros lost in storage;
  // the text shows them.
  EXPECT_EQ(back->items[0].amount.to_string(), QStringLiteral("1000.00"));

  const Allocation empty{.party = QStringLiteral("Acme"), .items = {}};
  EXPECT_EQ(empty.to_json().dump(), R"({"party":"Acme","items":[]})");
  // The two directions differ here: an allocation without items can be written but reads back as
  // none.
  EXPECT_FALSE(Allocation::from_json(empty.to_json()));
}

TEST(Allocation, StoredFormsReadBack) {
  struct Case {
    const char* stored;
    std::optional<std::vector<std::pair<const char*, const char*>>> items;  // name, amount; none: no allocation
    const char* kind = "Agst Ref";
  };
  using Items = std::vector<std::pair<const char*, const char*>>;
  // An empty, null or zero kind falls back to the default, and a plain number is accepted as a
  // name or an amount. One bad item refuses the whole allocation: INV/1 with its good 10 is lost
  // along with INV/2 and "abc", so a partly read choice can't pass for the full one.
  const Case cases[] = {
      {R"({"party":"Acme","items":[["INV/1","10"]]})", Items{{"INV/1", "10"}}},
      {R"({"party":"Acme","items":[["INV/1","10",""]]})", Items{{"INV/1", "10"}}},
      {R"({"party":"Acme","items":[["INV/1","10",null]]})", Items{{"INV/1", "10"}}},
      {R"({"party":"Acme","items":[["INV/1","10",0]]})", Items{{"INV/1", "10"}}},
      {R"({"party":"Acme","items":[["INV/1","10","New Ref"]]})", Items{{"INV/1", "10"}}, "New Ref"},
      {R"({"party":"Acme","items":[[7,1500.5]]})", Items{{"7", "1500.5"}}},
      {R"({"party":"Acme","items":[["INV/1","1E+3"]]})", Items{{"INV/1", "1000"}}},
      {R"({"items":[["INV/1","10"]]})", std::nullopt},
      {R"({"party":"","items":[["INV/1","10"]]})", std::nullopt},
      {R"({"party":null,"items":[["INV/1","10"]]})", std::nullopt},
      {R"({"party":"Acme","items":[["INV/1","10"],["INV/2","abc"]]})", std::nullopt},
      {R"({"party":"Acme","items":[["INV/1","NaN"]]})", std::nullopt},
      {R"({"party":"Acme","items":[["INV/1","Infinity"]]})", std::nullopt},
      {R"({"party":"Acme","items":[["INV/1","-inf"]]})", std::nullopt},
      {R"({"party":"Acme","items":[["INV/1"]]})", std::nullopt},
      {R"({"party":"Acme","items":["INV/1"]})", std::nullopt},
      {R"({"party":"Acme","items":[["INV/1",[1]]]})", std::nullopt},
      {R"({"party":"Acme","items":"abc"})", std::nullopt},
      {R"({"party":"Acme","items":null})", std::nullopt},
      {R"({"party":"Acme"})", std::nullopt},
      {R"(["Acme"])", std::nullopt},
      {R"(null)", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = Allocation::from_json(ordered_json::parse(c.stored));
    ASSERT_EQ(got.has_value(), c.items.has_value()) << c.stored;
    if (!got) continue;
    EXPECT_EQ(got->party, QStringLiteral("Acme"));
    ASSERT_EQ(got->items.size(), c.items->size()) << c.stored;
    for (size_t i = 0; i < got->items.size(); ++i) {
      EXPECT_EQ(got->items[i].name, QString::fromLatin1((*c.items)[i].first)) << c.stored;
      EXPECT_EQ(got->items[i].amount, dec((*c.items)[i].second)) << c.stored;
      EXPECT_EQ(got->items[i].kind, QString::fromLatin1(c.kind)) << c.stored;
    }
  }
  // A float amount keeps the digits of its shortest text.
  ordered_json stored = ordered_json::parse(R"({"party":"Acme","items":[["INV/1",0.1]]})");
  EXPECT_EQ(Allocation::from_json(stored)->items[0].amount.to_string(), QStringLiteral("0.1"));
  // JSON text has no NaN, so it is put into the parsed value directly.
  stored["items"][0][1] = std::nan("");
  EXPECT_FALSE(Allocation::from_json(stored));
}

TEST(BillXml, BlocksPerItemWithSignAndEscapedNames) {
  const Allocation a{.party = QStringLiteral("Acme"), .items = {item("INV/1", "1000"), item("INV/2", "250.5")}};
  EXPECT_EQ(zel::bills::bill_xml(a, QString()),
            QStringLiteral("<BILLALLOCATIONS.LIST><NAME>INV/1</NAME><BILLTYPE>Agst Ref</BILLTYPE><AMOUNT>1000.00</AMOUNT>"
                           "</BILLALLOCATIONS.LIST><BILLALLOCATIONS.LIST><NAME>INV/2</NAME><BILLTYPE>Agst Ref</BILLTYPE>"
                           "<AMOUNT>250.50</AMOUNT></BILLALLOCATIONS.LIST>"));
  // The sign is text put before the amount, which is padded to two decimals: "-" and 250.5 give
  // -250.50.
  EXPECT_TRUE(zel::bills::bill_xml(a, QStringLiteral("-")).contains(QStringLiteral("<AMOUNT>-250.50</AMOUNT>")));
  // Halves round to the even digit: 10.005 goes down to 10.00 and 10.015 up to 10.02, where
  // rounding halves up would give 10.01 for the first. The ampersand has to be escaped or the XML
  // would not parse.
  const Allocation odd{.party = QStringLiteral("Acme"), .items = {item("A&B/7", "10.005"), item("X", "10.015")}};
  const QString x = zel::bills::bill_xml(odd, QString());
  EXPECT_TRUE(x.contains(QStringLiteral("<NAME>A&amp;B/7</NAME>")));
  EXPECT_TRUE(x.contains(QStringLiteral("<AMOUNT>10.00</AMOUNT>")));
  EXPECT_TRUE(x.contains(QStringLiteral("<AMOUNT>10.02</AMOUNT>")));
  EXPECT_EQ(zel::bills::bill_xml(std::nullopt, QStringLiteral("-")), QString());
  EXPECT_EQ(zel::bills::bill_xml(Allocation{.party = QStringLiteral("Acme"), .items = {}}, QString()), QString());
}

TEST(BillsForReceipt, OwedBillsOldestFirst) {
  // A negative pending amount is what the party owes, so CREDIT, NONE and ZERO drop out and seven
  // of the ten rows remain. The bills come back by date, then by name, with the undated one last.
  const auto bills = zel::bills::bills_for_receipt({
      row("CREDIT", dec("1500.00")),
      row("NONE", std::nullopt),
      row("ZERO", dec("0.00")),
      row("UNDATED", dec("-10.00")),
      row("b/1", dec("-1.00"), QDate(2024, 4, 1)),
      row("B/2", dec("-1500.00"), QDate(2024, 4, 1), dec("-2000.00")),
      row("A/9", dec("-1.00"), QDate(2024, 4, 5), dec("2000.00")),
      row("A/1", dec("-1.00"), QDate(2024, 4, 1)),
      row("\U0001F600", dec("-1.00"), QDate(2024, 4, 1)),
      row("\uFF21", dec("-1.00"), QDate(2024, 4, 1)),
  });
  // In UTF-16 the emoji starts with the unit D83D, which is below FF21, so a comparison by units
  // would swap the last two names of 1 April.
  QStringList names;
  for (const Bill& b : bills) names << b.name;
  // Names compare by code points: U+FF21 comes before U+1F600.
  EXPECT_EQ(names, QStringList({"A/1", "B/2", "b/1", QString::fromUtf8("\uFF21"), QString::fromUtf8("\U0001F600"), "A/9",
                                "UNDATED"}));
  // B/2 comes in as -1500.00 with an original of -2000.00, A/9 with an original of +2000.00; the
  // bills hold these amounts without a sign.
  EXPECT_EQ(bills[1].pending.to_string(), QStringLiteral("1500.00"));
  EXPECT_EQ(bills[1].original, dec("2000.00"));
  EXPECT_EQ(bills[5].original, dec("2000.00"));
  EXPECT_EQ(bills[0].original, std::nullopt);
  EXPECT_EQ(bills[0].overdue_days, 3);
  EXPECT_EQ(bills[0].party, QStringLiteral("Acme"));
}

TEST(Fill, PaysBillsInOrderUntilTheReceiptRunsOut) {
  const auto names_amounts = [](const std::vector<BillAlloc>& items) {
    QStringList out;
    for (const auto& i : items) out << i.name + u'=' + i.amount.to_string() + u'/' + i.kind;
    return out;
  };
  // 600.00 of the 1000.00 goes to A and the remaining 400.00 to B; C, with nothing left for it,
  // gets no item.
  EXPECT_EQ(names_amounts(zel::bills::fill(dec("1000.00"), {bill("A", "600.00"), bill("B", "600.00"), bill("C", "300.00")})),
            QStringList({"A=600.00/Agst Ref", "B=400.00/Agst Ref"}));
  EXPECT_TRUE(zel::bills::fill(dec("0"), {bill("A", "600.00")}).empty());
  // Bills with zero or negative pending are skipped, and the 40 left after A stays unallocated.
  EXPECT_EQ(names_amounts(zel::bills::fill(dec("100"), {bill("Z", "0.00"), bill("N", "-5"), bill("A", "60")})),
            QStringList({"A=60.00/Agst Ref"}));
  // A's 33.335 rounds to the even 33.34, which leaves 66.66 for B. The two items add up to exactly
  // the receipt's 100.00, and C gets nothing.
  EXPECT_EQ(names_amounts(zel::bills::fill(dec("100.00"), {bill("A", "33.335"), bill("B", "66.665"), bill("C", "9")})),
            QStringList({"A=33.34/Agst Ref", "B=66.66/Agst Ref"}));
}

TEST(Problems, SentencesForWhatCannotBePosted) {
  const std::vector<Bill> bills = {bill("X", "1000.00"), bill("Y", "50.00")};
  const auto alloc = [](std::vector<BillAlloc> items) {
    return std::optional(Allocation{.party = QStringLiteral("Acme"), .items = std::move(items)});
  };
  const auto newref = [] {
    BillAlloc i = item("N", "10.00");
    i.kind = QStringLiteral("New Ref");
    return i;
  };
  const std::optional<QString> acme = QStringLiteral("Acme");
  struct Case {
    const char* what;
    Decimal amount;
    std::optional<Allocation> alloc;
    std::optional<QString> ledger;
    // What other lines have already taken from a bill, by bill name.
    std::map<QString, Decimal> used;
    // When false, a receipt that is not fully allocated is no problem.
    bool need_full;
    QStringList expected;
  };
  // A ledger that no longer matches is reported alone: Q at zero adds no further sentence. Ledger
  // names match by case, so "acme" is not "Acme". Items are measured one by one, so 40 + 40 on Y
  // is reported as a repeat and not as more than 50. Use elsewhere lowers what is pending: 1000 -
  // 800 leaves 200, and 1000 - 1200 is told as 0.00 instead of a negative amount.
  const Case cases[] = {
      {"no allocation", dec("5"), std::nullopt, acme, {}, true, {}},
      {"no items", dec("5"), alloc({}), acme, {}, true, {}},
      {"fully allocated", dec("1050"), alloc({item("X", "1000"), item("Y", "50")}), acme, {}, true, {}},
      {"ledger now empty", dec("5"), alloc({item("Q", "0")}), QString(), {}, true,
       {"the bills were chosen for Acme, but the line now goes to no ledger"}},
      {"ledger none", dec("5"), alloc({item("X", "5")}), std::nullopt, {}, true,
       {"the bills were chosen for Acme, but the line now goes to no ledger"}},
      {"ledger changed", dec("5"), alloc({item("X", "5")}), QStringLiteral("acme"), {}, true,
       {"the bills were chosen for Acme, but the line now goes to acme"}},
      {"chosen twice", dec("1000"), alloc({item("Y", "40"), item("Y", "40")}), acme, {}, false,
       {"bill Y is chosen twice"}},
      {"twice, each over", dec("120"), alloc({item("Y", "60"), item("Y", "60")}), acme, {}, false,
       {"bill Y: allocated ₹60.00 but only ₹50.00 is pending", "bill Y is chosen twice",
        "bill Y: allocated ₹60.00 but only ₹50.00 is pending"}},
      {"new ref", dec("10"), alloc({newref()}), acme, {}, true, {"bill N: 'New Ref' is not supported yet"}},
      {"used elsewhere", dec("300"), alloc({item("X", "300.00")}), acme, {{QStringLiteral("X"), dec("800.00")}}, true,
       {"bill X: allocated ₹300.00 but only ₹200.00 is pending"}},
      {"used up elsewhere", dec("300"), alloc({item("X", "300.00")}), acme, {{QStringLiteral("X"), dec("1200.00")}},
       true, {"bill X: allocated ₹300.00 but only ₹0.00 is pending"}},
      {"more than the receipt", dec("500.00"), alloc({item("X", "600.00")}), acme, {}, false,
       {"₹600.00 allocated is more than the receipt ₹500.00"}},
      {"short, need full", dec("500.00"), alloc({item("X", "450.00")}), acme, {}, true,
       {"₹50.00 of the receipt is not allocated to a bill"}},
      {"short, need not be full", dec("500.00"), alloc({item("X", "450.00")}), acme, {}, false, {}},
      {"grouping", dec("1234577.50"), alloc({item("X", "10.00")}), acme, {}, true,
       {"₹1,234,567.50 of the receipt is not allocated to a bill"}},
      {"zero and gone", dec("0"), alloc({item("GONE", "0")}), acme, {}, true,
       {"bill GONE: the amount must be more than zero", "bill GONE is no longer pending in Tally (paid or changed)"}},
  };
  // The whole list is compared, so the order of the sentences counts: with Y at 60 twice, the
  // first item gives its excess, the second its repeat and then its excess.
  for (const Case& c : cases)
    EXPECT_EQ(zel::bills::problems(c.amount, c.alloc, c.ledger, bills, c.used, c.need_full), c.expected) << c.what;
}
