/*
 * Checks that an ordered set of keyed JSON values can be filled, read, changed, erased and copied
 * without altering a value, its JSON type or the order of its keys. The tests build a Cells by set
 * calls or from a JSON object and look at the result mostly through json(), whose dump shows order
 * as well as content. Order is part of equality, so a change that sorted the keys would fail here.
 */
#include "zel/statement/cells.h"

#include <gtest/gtest.h>

#include <limits>

using Json = nlohmann::ordered_json;
using zel::models::Cells;

// Every kind of value a reader or a correction keeps comes back as it went in,
// of the same JSON type, under names the readers use and names they do not.
TEST(Cells, ValuesComeBackAsTheyWentIn) {
  const std::vector<Json> values{
      "1,234.50 Dr",
      "",
      std::string(300, 'x'),
      "\xE2\x82\xB9 UPI/\xC3\xA9",
      0,
      23,
      -1,
      std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::int64_t>::max(),
      std::uint64_t(18446744073709551615ULL),
      84.9,
      40.0,
      true,
      nullptr,
      Json::array({1, "a"}),
      Json{{"date", "01-04-2024"}, {"debit", "1O.00"}, {"balance", ""}}};
  for (const char *key : {"row", "_orig", "a name no reader gives"})
    for (const Json &value : values) {
      Cells cells;
      cells.set(key, value);
      const auto back = cells.get(key);
      // Stops the test before an empty result is dereferenced below.
      ASSERT_TRUE(back) << key << " " << value.dump();
      EXPECT_EQ(*back, value) << key;
      // nlohmann compares numbers by value across its number types, so 40.0 coming back as the
      // integer 40 would pass the comparison above; the type check catches it.
      EXPECT_EQ(back->type(), value.type()) << key << " " << value.dump();
      EXPECT_EQ(cells.json(), (Json{{key, value}})) << key;
    }
}

TEST(Cells, KeepTheirOrderThroughChanges) {
  const Json printed{{"row", 7},
                     {"debit", "5.00"},
                     {"balance", "1,234.50 Dr"},
                     {"sheet", "May 2024"}};
  Cells cells(printed);
  EXPECT_EQ(cells.json().dump(), printed.dump());
  EXPECT_EQ(cells.text("debit"), QStringLiteral("5.00"));
  EXPECT_FALSE(cells.text("row")) << "a number is no text";
  EXPECT_FALSE(cells.contains("credit"));

  cells.set_text("debit", "50.00"); // in its place
  cells.set("narr_conf", 92.0);     // after the others
  EXPECT_EQ(
      cells.json().dump(),
      R"({"row":7,"debit":"50.00","balance":"1,234.50 Dr","sheet":"May 2024","narr_conf":92.0})");
  cells.erase("row");
  cells.erase("no such cell");
  EXPECT_EQ(
      cells.json().dump(),
      R"({"debit":"50.00","balance":"1,234.50 Dr","sheet":"May 2024","narr_conf":92.0})");
  // With the last cell gone the store must still give an empty object, not null.
  for (const char *key : {"debit", "balance", "sheet", "narr_conf"})
    cells.erase(key);
  EXPECT_TRUE(cells.empty());
  EXPECT_EQ(cells.json(), Json::object());
}

TEST(Cells, CopiesAreTheirOwnAndCompareByValue) {
  Cells a(Json{{"row", 3}, {"credit", "100.00"}});
  Cells b = a;
  EXPECT_EQ(a, b);
  b.set_text("credit", "1OO.00");
  // The change to the copy must show in b alone; a keeps 100.00.
  EXPECT_NE(a, b);
  EXPECT_EQ(a.text("credit"), QStringLiteral("100.00"));
  EXPECT_NE(a, Cells(Json{{"credit", "100.00"}, {"row", 3}}))
      << "the same cells in another order";
  EXPECT_EQ(Cells(), Cells(Json::object()));
  EXPECT_TRUE(Cells(Json::array({1})).empty()) << "only an object has cells";
  b = a;
  EXPECT_EQ(a, b);
}
