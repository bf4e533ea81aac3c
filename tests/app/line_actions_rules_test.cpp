/*
 * Checks the line rules as plain functions, with no window and no running Tally: every input is a
 * literal or a small map built here. A typed ledger name is resolved against Tally's ledgers, the
 * ledgers created here and the configured rules, and the kind of answer tells how the name was
 * recognised. The other tests cover voucher types, joined reasons, keyword matching and ids of
 * added lines. Each configuration starts as a copy of the defaults, so a change in one test does
 * not reach another.
 */
#include <gtest/gtest.h>

#include "app/line_actions/line_rules.h"
#include "app/widgets/vocabulary.h"
#include "tests/support/qt_print.h"
#include "zel/config/config.h"

namespace lr = app::line_actions::line_rules;
using Kind = lr::Resolution::Kind;

namespace {

zel::tally::NameMap tally_ledgers() {
  zel::tally::NameMap m;
  m.set("Rent A/c", "Indirect Expenses");
  m.set("HDFC Bank", "Bank Accounts");
  return m;
}

// Two rules name Staff Welfare with different groups, so the expected Indirect Expenses proves
// that the first one wins. The lic rule has no group, which must resolve to an empty one.
zel::config::Map with_rules() {
  zel::config::Map cfg = zel::config::DEFAULTS;
  cfg["new_vouchers"]["rules"] = zel::config::Map::array(
      {{{"match", "swiggy"}, {"ledger", "Staff Welfare"}, {"group", "Indirect Expenses"}},
       {{"match", "zomato"}, {"ledger", "Staff Welfare"}, {"group", "Other Group"}},
       {{"match", "lic"}, {"ledger", "LIC Premium"}}});
  return cfg;
}

}  // namespace

TEST(LedgerResolution, TypedNamesResolveWithoutAskingWhereSomethingKnowsThem) {
  const std::map<QString, QString> created = {{"Office Rent", "Indirect Expenses"}};
  const zel::tally::NameMap none;
  struct Case {
    const char* what;
    QString name;
    bool connected;
    lr::Resolution want;
  };
  // Names are trimmed first, and a match in another case returns the stored spelling. Without a
  // ledger list any name counts as known, except a blank one and the new-ledger item, which stay
  // fresh.
  const Case cases[] = {
      {"Tally's ledger", " Rent A/c ", true, {Kind::known, "Rent A/c", ""}},
      {"created here keeps its group", "Office Rent", true, {Kind::known, "Office Rent", "Indirect Expenses"}},
      {"anything goes without a ledger list", "whatever", false, {Kind::known, "whatever", ""}},
      {"first rule's group", "Staff Welfare", true, {Kind::rule, "Staff Welfare", "Indirect Expenses"}},
      {"rule without a group", "LIC Premium", true, {Kind::rule, "LIC Premium", ""}},
      {"Tally's ledger in another case", "rent a/c", true, {Kind::other_case, "Rent A/c", ""}},
      {"created ledger in another case", "OFFICE RENT", true, {Kind::other_case, "Office Rent", "Indirect Expenses"}},
      {"unknown name", "Courier Charges", true, {Kind::fresh, "Courier Charges", ""}},
      {"new-ledger item", app::widgets::NEW_LEDGER, true, {Kind::fresh, app::widgets::NEW_LEDGER, ""}},
      {"new-ledger item without a list", app::widgets::NEW_LEDGER, false, {Kind::fresh, app::widgets::NEW_LEDGER, ""}},
      {"empty", "  ", true, {Kind::fresh, "", ""}},
  };
  // Not being connected is represented by an empty ledger map.
  for (const Case& c : cases)
    EXPECT_EQ(lr::resolve(c.name, c.connected ? tally_ledgers() : none, created, with_rules(), app::widgets::NEW_LEDGER),
              c.want)
        << c.what;
}

TEST(LedgerResolution, VoucherTypesFollowTheKindAndTheConfiguration) {
  zel::config::Map cfg = zel::config::DEFAULTS;
  cfg["voucher_types"]["contra"] = "Contra Entry";
  EXPECT_EQ(lr::kind_voucher("cash", cfg), "Contra Entry");
  EXPECT_EQ(lr::kind_voucher("bank", cfg), "Contra Entry");
  EXPECT_EQ(lr::kind_voucher("journal", cfg), "Journal");
  cfg["voucher_types"]["journal"] = "JV";
  EXPECT_EQ(lr::kind_voucher("journal", cfg), "JV");
  EXPECT_EQ(lr::kind_voucher("regular", cfg), "Auto");
  EXPECT_EQ(lr::kind_voucher("", cfg), "Auto");

  // A ledger in this set gives the contra type even for money coming in; for others the direction
  // decides.
  const QSet<QString> cash_like = {"Cash", "HDFC Bank"};
  EXPECT_EQ(lr::auto_voucher("HDFC Bank", "in", cash_like, cfg), "Contra Entry");
  EXPECT_EQ(lr::auto_voucher("Rent A/c", "in", cash_like, cfg), "Receipt");
  EXPECT_EQ(lr::auto_voucher("Rent A/c", "out", cash_like, cfg), "Payment");
}

TEST(LineRules, ReasonsAreJoinedAndTrimmed) {
  EXPECT_EQ(lr::add_reason("balance not verified", "amount approved by you"),
            "balance not verified; amount approved by you");
  EXPECT_EQ(lr::add_reason("", "amount approved by you"), "amount approved by you");
  // A reason holding only a separator counts as empty, so no stray "; " leads the result.
  EXPECT_EQ(lr::add_reason(" ; ", "confirmed by you"), "confirmed by you");
}

TEST(LineRules, KeywordsFindNarrationsAsARuleWould) {
  struct Case {
    QString keyword;
    QString narration;
    bool hits;
  };
  // A word broken by a hyphen and a space still matches, and case is ignored. An empty keyword
  // hits nothing rather than every line.
  const Case cases[] = {
      {"green traders", "NEFT/GREEN TRA- DERS/123", true},
      {"green traders", "NEFT/GREEN TRADERS/123", true},
      {"Swiggy", "UPI/swiggy/food", true},
      {"swiggy", "UPI/ZOMATO/food", false},
      {"", "anything", false},
  };
  for (const Case& c : cases) EXPECT_EQ(lr::keyword_hits(c.keyword, c.narration), c.hits) << c.narration;
}

TEST(LineRules, AddedLineIdsNeverRepeat) {
  using J = nlohmann::ordered_json;
  EXPECT_EQ(lr::next_added_id(J::array(), 0), 300001);
  // An id stored as text counts too: the highest is 300004, so the next is 300005.
  EXPECT_EQ(lr::next_added_id(J::array({{{"id", 300001}}, {{"id", "300004"}}}), 0), 300005);
  // The line with the highest id was removed: the counter remembers it.
  EXPECT_EQ(lr::next_added_id(J::array({{{"id", 300001}}}), 300002), 300003);
}
