/*
 * Feeds hand-made rows to _build_schedule and checks the schedule, the per-row verdicts and the
 * warnings it leaves in a Statement. A "new" row opens a schedule entry, "cont" rows add to the
 * open one, and each entry then gets a check text that is either OK or the reason it failed. Loans
 * are checked by principal, interest and running outstanding, settlements by a configurable
 * formula. Formula and tolerances come from shared settings, so tests that change them do so
 * before building.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"
#include "zel/extractor/lines/schedules.h"

namespace zel::extractor {
namespace {

using models::Statement;
using nlohmann::ordered_json;
using Rows = std::vector<std::shared_ptr<RowRecord>>;
using Cells = std::vector<std::pair<const char*, const char*>>;

// Only a "new" row is dated. The separate text is left empty except for the two continuation lines
// that must add nothing.
std::shared_ptr<RowRecord> row(const char* kind, const Cells& cells, const QString& text = QString()) {
  auto r = std::make_shared<RowRecord>();
  r->kind = QString::fromLatin1(kind);
  if (r->kind == QLatin1String("new")) r->date = QDate(2024, 4, 5);
  for (const auto& [key, value] : cells) r->cells[key] = value;
  r->text = text;
  return r;
}

// Reads through a const row, which cannot add the key, so the entry must already have its check.
std::string check_of(const ordered_json& row) { return row["check"].get<std::string>(); }

// The settings are process-wide: every test starts from the defaults.
class Schedules : public ::testing::Test {
 protected:
  void SetUp() override { restore_defaults(); }
  void TearDown() override { restore_defaults(); }
  static void restore_defaults() {
    // A call keeps the values it does not name, so both sections are spelled out in full to undo
    // what a test changed.
    set_schedule_config(ordered_json::parse(
        R"({"settlement": {"formula": "gross - fee - gst - refund", "tolerance": "1.00"}, "loan": {"tolerance": "1.00"}})"));
  }
};

TEST_F(Schedules, LoanEmiAndOutstandingChainAreChecked) {
  Statement st;
  // With a tolerance of 1.00, the second EMI passes, being exactly 1.00 above 1250.00, and the
  // third fails at 1.01. The second row fails on its outstanding instead: 50000.00 - 1000.00 =
  // 49000.00, not 49500.00. The third prints no outstanding, so the fourth is measured from
  // 49500.00, and 49500.00 - 1000.00 = 48500.00 holds.
  _build_schedule(
      st,
      {row("new", {{"narration", "EMI 1"},
                   {"principal", "1,000.00"},
                   {"interest", "250.00"},
                   {"emi", "1,250.00"},
                   {"outstanding", "50,000.00"}}),
       row("new", {{"principal", "1000.00"}, {"interest", "250.00"}, {"emi", "1251.00"}, {"outstanding", "49,500.00"}}),
       row("new", {{"principal", "1000.00"}, {"interest", "250.00"}, {"emi", "1251.01"}}),
       row("new", {{"principal", "1000.00"}, {"outstanding", "48500.00"}})},
      QStringLiteral("loan"));
  EXPECT_EQ(st.kind, QStringLiteral("loan"));
  ASSERT_EQ(st.schedule.size(), 4u);
  EXPECT_EQ(check_of(st.schedule[0]), "OK");
  EXPECT_EQ(check_of(st.schedule[1]),
            "outstanding should be 49000.00 (previous 50000.00 - principal 1000.00), printed 49500.00");
  EXPECT_EQ(check_of(st.schedule[2]), "principal + interest = 1250.00 but EMI = 1251.01");
  EXPECT_EQ(check_of(st.schedule[3]), "OK");  // 49500.00 still the previous outstanding
  // The comparison is of the whole dump, so it fixes the order of the keys as well as the values,
  // with amounts stored as text without grouping commas.
  EXPECT_EQ(st.schedule[0].dump(),
            R"({"date":"2024-04-05","details":"EMI 1","ref":"","page":1,"row":1,"principal":"1000.00",)"
            R"("interest":"250.00","emi":"1250.00","outstanding":"50000.00","check":"OK"})");
  EXPECT_EQ(schedule_date(st.schedule[0]), QDate(2024, 4, 5));
  EXPECT_EQ(schedule_amount(st.schedule[2], QStringLiteral("emi")), Decimal::from_text(u"1251.01"));
  // An amount that was not printed comes back as no value, not as zero.
  EXPECT_FALSE(schedule_amount(st.schedule[2], QStringLiteral("outstanding")).has_value());
  EXPECT_EQ(st.warnings, QStringList{QStringLiteral(
                             "This is a loan repayment schedule: 4 row(s) read, 2 failed the arithmetic check. It is "
                             "exported to Excel and is not posted to Tally as bank receipts or payments.")});
}

TEST_F(Schedules, ContinuationLinesAddDetailsAndOnlyEmptyAmounts) {
  Statement st;
  // The first line has no entry open yet, so its fee of 9.00 is lost. The later 20.00 fills the
  // empty fee, and the 99.00 after it is ignored although its narration is still added. The
  // closing balance and web address lines give neither text nor amount.
  _build_schedule(
      st,
      {row("cont", {{"narration", "before"}, {"fee", "9.00"}}),
       row("new", {{"narration", "Batch  7"}, {"ref", "R1"}, {"gross", "1000.00"}, {"gst", "3.60"}, {"net", "976.40"}}),
       row("cont", {{"other", "settled"}, {"ref", "R2"}, {"fee", "20.00"}}),
       row("cont", {{"narration", "late"}, {"fee", "99.00"}}),
       row("cont", {{"narration", "Closing Balance"}, {"refund", "5.00"}}, QStringLiteral("Closing Balance 5.00")),
       row("cont", {{"narration", "www.gateway.example"}}, QStringLiteral("www.gateway.example"))},
      QStringLiteral("settlement"));
  ASSERT_EQ(st.schedule.size(), 1u);
  const ordered_json& r = st.schedule[0];
  EXPECT_EQ(r["details"], "Batch 7 settled late");
  EXPECT_EQ(r["ref"], "R1 R2");
  EXPECT_EQ(r["fee"], "20.00");
  EXPECT_TRUE(r["refund"].is_null());
  // The check runs after the continuation lines are merged: 1000.00 - 20.00 - 3.60 = 976.40.
  // Without the late fee it would be 996.40 and fail. The missing refund counts as zero.
  EXPECT_EQ(check_of(r), "OK");
}

TEST_F(Schedules, SettlementFormulaMessages) {
  struct Case {
    const char* formula;
    Cells cells;
    std::string check;
  };
  const Cells base = {{"gross", "1000.00"}, {"fee", "20.00"}, {"gst", "3.60"}};
  // Adds cells to a copy of the base, so the cases do not affect one another.
  const auto with = [&base](std::initializer_list<std::pair<const char*, const char*>> more) {
    Cells cells = base;
    cells.insert(cells.end(), more);
    return cells;
  };
  // A refund of -6.40 is taken off whatever its sign: 976.40 - 6.40 = 970.00. "fee gst" without an
  // operator still subtracts both, and the factor in "2 * GST" has no effect, since 972.80 would
  // be 3.60 off and fail. A name that is unknown, or is a field but not an amount, such as
  // details, makes the formula fail by name.
  const Case cases[] = {
      {"gross - fee - gst - refund", with({{"net", "976.40"}}), "OK"},
      {"gross - fee - gst - refund", with({{"net", "970.00"}}),
       "gross - fee - gst - refund = 976.40 but net settlement = 970.00"},
      {"gross - fee - gst - refund", with({{"refund", "-6.40"}, {"net", "970.00"}}), "OK"},
      {"gross - fee gst", with({{"net", "976.40"}}), "OK"},
      {"Gross - Fee - 2 * GST", with({{"net", "976.40"}}), "OK"},
      {"gross - charges", with({{"net", "976.40"}}), "settlement formula 'gross - charges' could not be evaluated"},
      {"gross - details", with({{"net", "976.40"}}), "settlement formula 'gross - details' could not be evaluated"},
      {"gross - fee - gst - refund", {{"gross", "1000.00"}}, "gross or net amount missing"},
  };
  for (const auto& c : cases) {
    // Names the formula alone, so the tolerance stays at the 1.00 set before the test.
    set_schedule_config({{"settlement", {{"formula", c.formula}}}});
    Statement st;
    _build_schedule(st, {row("new", c.cells)}, QStringLiteral("settlement"));
    EXPECT_EQ(check_of(st.schedule.at(0)), c.check) << c.formula;
  }
}

TEST_F(Schedules, UnreadableAmountIsNamedAndFails) {
  Statement st;
  // Were "-" and "abc" read as zero, 1000.00 would equal the net and the row would pass. It fails
  // only because unreadable cells are reported before the sum is tried.
  _build_schedule(st, {row("new", {{"gross", "1000.00"}, {"fee", "-"}, {"gst", "abc"}, {"net", "1000.00"}})},
                  QStringLiteral("settlement"));
  EXPECT_EQ(check_of(st.schedule[0]), "fee, gst not readable");
  EXPECT_TRUE(st.schedule[0]["fee"].is_null());
  EXPECT_TRUE(st.warnings.last().contains(QStringLiteral("1 row(s) read, 1 failed")));
}

TEST_F(Schedules, ConfigurationMergesTextValuesAndKeepsEarlierOnes) {
  set_schedule_config(
      ordered_json::parse(R"({"settlement": {"tolerance": 2, "extra": 1.5}, "loan": {"tolerance": "0.50"}})"));
  // Numbers from the configuration are kept as text, so 2 becomes "2".
  EXPECT_EQ(SETTLEMENT::settings().at(QStringLiteral("tolerance")), QStringLiteral("2"));
  EXPECT_EQ(SETTLEMENT::settings().at(QStringLiteral("extra")), QStringLiteral("1.5"));
  // An empty text or a null does not clear a setting; the earlier value stands.
  set_schedule_config(ordered_json::parse(R"({"settlement": {"tolerance": "", "formula": null}})"));
  EXPECT_EQ(SETTLEMENT::settings().at(QStringLiteral("tolerance")), QStringLiteral("2"));
  EXPECT_EQ(SETTLEMENT::settings().at(QStringLiteral("formula")), QStringLiteral("gross - fee - gst - refund"));
  EXPECT_EQ(LOAN::settings().at(QStringLiteral("tolerance")), QStringLiteral("0.50"));
  // A null configuration changes nothing.
  set_schedule_config(nullptr);
  EXPECT_EQ(LOAN::settings().at(QStringLiteral("tolerance")), QStringLiteral("0.50"));

  Statement st;
  // The EMI is 0.60 off, which the default of 1.00 would accept, so this fails only if the 0.50
  // set above is really used.
  _build_schedule(st, {row("new", {{"principal", "1000.00"}, {"interest", "250.00"}, {"emi", "1250.60"}})},
                  QStringLiteral("loan"));
  EXPECT_EQ(check_of(st.schedule[0]), "principal + interest = 1250.00 but EMI = 1250.60");
}

TEST_F(Schedules, BadToleranceOrSectionFallsBackToOneRupee) {
  set_schedule_config(ordered_json::parse(R"({"loan": {"tolerance": "abc"}})"));
  Statement st;
  // The EMI is exactly 1.00 off, the most that the fallback tolerance accepts.
  _build_schedule(st, {row("new", {{"principal", "1000.00"}, {"interest", "250.00"}, {"emi", "1251.00"}})},
                  QStringLiteral("loan"));
  EXPECT_EQ(check_of(st.schedule[0]), "OK");
  // The warning about the tolerance comes first and the summary last.
  ASSERT_EQ(st.warnings.size(), 2);
  EXPECT_EQ(st.warnings[0], QStringLiteral("The loan check tolerance 'abc' is not a number; 1.00 was used instead."));

  set_schedule_config(ordered_json::parse(R"({"loan": {"tolerance": "5"}})"));
  // A section that is not an object puts the defaults back, so the 5 set just before does not
  // survive.
  set_schedule_config(ordered_json::parse(R"({"loan": "strict"})"));
  EXPECT_EQ(LOAN::settings().at(QStringLiteral("tolerance")), QStringLiteral("1.00"));
}

TEST_F(Schedules, EmptyRowsStillGiveTheSummary) {
  Statement st;
  // Without rows the kind and the summary are still set, with both counts at zero.
  _build_schedule(st, {}, QStringLiteral("loan"));
  EXPECT_EQ(st.kind, QStringLiteral("loan"));
  EXPECT_TRUE(st.schedule.empty());
  EXPECT_EQ(st.warnings, QStringList{QStringLiteral(
                             "This is a loan repayment schedule: 0 row(s) read, 0 failed the arithmetic check. It is "
                             "exported to Excel and is not posted to Tally as bank receipts or payments.")});
}

}  // namespace
}  // namespace zel::extractor
