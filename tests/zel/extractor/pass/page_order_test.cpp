// The order a scan's pages are read in: what each page prints that places it,
// and the order the places make plain, or the file's where they do not.
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"
#include "zel/extractor/pass/page_order.h"

namespace zel::extractor {
namespace {

// A printed line of words set 60 points apart.
Line line(const QStringList& texts, double top) {
  Line out;
  for (int i = 0; i < texts.size(); ++i) out.push_back(Word{texts[i], 40.0 + 60 * i, 90.0 + 60 * i, top, top + 9});
  return out;
}

std::vector<Line> lines(const std::vector<QStringList>& rows) {
  std::vector<Line> out;
  for (std::size_t i = 0; i < rows.size(); ++i) out.push_back(line(rows[i], 40.0 + 14 * double(i)));
  return out;
}

TEST(PagePlace, WhatAPagePrintsThatPlacesIt) {
  const PagePlace place = _page_place(lines({
      {"Statement", "of", "account", "01/03/2024", "to", "31/03/2024"},
      {"Date", "Particulars", "Withdrawal", "Deposit", "Balance"},
      {"Balance", "B/F", "12,000.00"},
      {"1", "03/03/2024", "UPI", "100.00", "11,900.00"},
      {"wrapped", "narration"},
      {"2", "09/03/2024", "NEFT", "2,500.00", "14,400.00", "Cr"},
      {"Page", "2", "of", "5"},
  }));
  EXPECT_EQ(place.number, 2);
  EXPECT_EQ(place.first, QDate(2024, 3, 3));
  EXPECT_EQ(place.last, QDate(2024, 3, 9));
  EXPECT_EQ(place.brought_forward, Decimal::from_text(u"12000.00"));
  EXPECT_EQ(place.last_balance, Decimal::from_text(u"14400.00"));

  // A number alone at the foot; a dated line without an amount places nothing.
  const PagePlace foot =
      _page_place(lines({{"05/04/2024", "to", "30/04/2024"}, {"06/04/2024", "ATM", "500.00"}, {"- 3 -"}}));
  EXPECT_EQ(foot.number, 3);
  EXPECT_EQ(foot.first, QDate(2024, 4, 6));
  EXPECT_FALSE(foot.brought_forward);
  EXPECT_EQ(_page_place(lines({{"Terms", "and", "conditions"}})), PagePlace{});
}

PagePlace dated(int first_day, int last_day, std::optional<int> number = std::nullopt) {
  PagePlace p;
  p.first = QDate(2024, 5, first_day);
  p.last = QDate(2024, 5, last_day);
  p.number = number;
  return p;
}

PagePlace carrying(int day, const char* brought, const char* left) {
  PagePlace p = dated(day, day);
  p.brought_forward = Decimal::from_text(QString::fromLatin1(brought));
  p.last_balance = Decimal::from_text(QString::fromLatin1(left));
  return p;
}

struct OrderCase {
  const char* name;
  std::vector<PagePlace> places;
  std::vector<int> order;
};

TEST(ReadingOrder, TheFilesOrderStandsUnlessThePagesShowAnother) {
  const PagePlace undated;
  const auto numbered = [](int number) {
    PagePlace p;
    p.number = number;
    return p;
  };
  const std::vector<OrderCase> cases = {
      {"in order", {dated(1, 5), dated(5, 9), dated(10, 20)}, {0, 1, 2}},
      {"newest first, in order", {dated(20, 10), dated(9, 5), dated(5, 1)}, {0, 1, 2}},
      {"one page", {dated(5, 1)}, {0}},
      {"first page last", {dated(5, 9), dated(10, 20), dated(1, 5)}, {2, 0, 1}},
      {"newest first, shuffled", {dated(9, 5), dated(20, 10), dated(5, 1)}, {1, 0, 2}},
      // A cover and the terms keep their places; the dated pages take theirs.
      {"undated pages stay", {undated, dated(10, 20), dated(1, 9), undated}, {0, 2, 1, 3}},
      // Pages whose dates overlap could run either way.
      {"dates overlap", {dated(5, 12), dated(1, 8), dated(13, 20)}, {0, 1, 2}},
      {"dates of no direction", {dated(5, 5), dated(1, 1)}, {0, 1}},
      {"page numbers", {numbered(3), numbered(1), numbered(2)}, {1, 2, 0}},
      {"page numbers and dates", {dated(10, 20, 2), dated(1, 9, 1), dated(21, 30, 3)}, {1, 0, 2}},
      // Numbers the dates deny are misread: the dates order the pages. Where
      // the numbers follow the file's order, the file's order stands.
      {"page numbers denied", {dated(10, 20, 3), dated(1, 9, 1), dated(21, 30, 2)}, {1, 0, 2}},
      {"page numbers in the file's order", {dated(10, 20, 1), dated(1, 9, 2), dated(21, 30, 3)}, {0, 1, 2}},
      {"page numbers with a gap", {dated(1, 5, 1), dated(6, 9, 3)}, {0, 1}},
      {"page numbers on some pages", {numbered(4), dated(6, 9), dated(1, 5)}, {0, 2, 1}},
      // Pages of one day: the balance one brings forward from the other.
      {"one day, carried",
       {dated(1, 3), carrying(4, "700.00", "650.00"), carrying(4, "900.00", "700.00"), dated(5, 9)},
       {0, 2, 1, 3}},
      {"one day, carried in order", {carrying(4, "900.00", "700.00"), carrying(4, "700.00", "650.00"), dated(5, 9)},
       {0, 1, 2}},
      {"one day, carried shuffled", {dated(5, 9), carrying(4, "700.00", "650.00"), carrying(4, "900.00", "700.00")},
       {2, 1, 0}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(_reading_order(c.places), c.order);
  }
}

}  // namespace
}  // namespace zel::extractor
