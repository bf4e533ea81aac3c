#include <gtest/gtest.h>

#include "zel/bills.h"

using zel::Decimal;
using zel::bills::Allocation;
using zel::bills::BillAlloc;

namespace {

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
