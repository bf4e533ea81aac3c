#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include "app/review/correct_dialog.h"
#include "app/review/corrections.h"
#include "tests/app/rows_fixtures.h"
#include "zel/checks/gaps.h"

using app::review::apply_correction;
using app::review::correction_record;
using app::review::reapply_corrections;
using rows_fixtures::dec;
using rows_fixtures::line;
using Json = nlohmann::ordered_json;

namespace {

// Three lines whose balances run from an opening of 10000.
zel::models::Statement statement() {
  zel::models::Statement st;
  st.opening_balance = dec("10000.00");
  st.txns.push_back(line(1, QDate(2024, 4, 1), "NEFT ACME", "0", "1500.00", "11500.00"));
  st.txns.push_back(line(2, QDate(2024, 4, 2), "ATM WDL", "500.00", "0", "11000.00"));
  st.txns.push_back(line(3, QDate(2024, 4, 3), "UPI SHOP", "250.00", "0", "10750.00"));
  return st;
}

}  // namespace

TEST(ReviewCorrections, FirstReadingIsKeptAcrossTwoCorrections) {
  auto st = statement();
  auto& t = *st.txns[1];
  t.note = QStringLiteral("OCR unsure of amount");
  apply_correction(st, t, QDate(2024, 4, 2), "ATM CASH", dec("600.00"), dec("0"), dec("10900.00"));
  apply_correction(st, t, QDate(2024, 4, 5), "ATM CASH WDL", dec("500.00"), dec("0"), std::nullopt);

  const Json first = {{"date", "02-04-2024"},
                      {"debit", "500.00"},
                      {"credit", "0"},
                      {"balance", "11000.00"},
                      {"narration", "ATM WDL"}};
  EXPECT_EQ(t.raw.get(app::review::ORIG), first);
  EXPECT_EQ(t.note, "corrected by you");
  EXPECT_FALSE(t.balance.has_value());

  const Json rec = correction_record(t);
  EXPECT_EQ(rec.dump(), Json({{"orig", first},
                              {"date", "05-04-2024"},
                              {"narration", "ATM CASH WDL"},
                              {"debit", "500.00"},
                              {"credit", "0"},
                              {"balance", ""}})
                            .dump());
}

TEST(ReviewCorrections, CorrectionValidatesTheStatementAgain) {
  auto st = statement();
  auto& t = *st.txns[2];
  apply_correction(st, t, t.date, t.narration, dec("300.00"), dec("0"), dec("10750.00"));
  // 11000 - 300 is not 10750: the checks see it at once.
  EXPECT_EQ(t.balance_ok, std::optional<bool>(false));
  EXPECT_FALSE(st.issues.empty());
}

TEST(ReviewCorrections, ReappliesOnlyWhereTheLineStillReadsTheSame) {
  auto first = statement();
  Json fixes = Json::object();
  for (int i : {0, 1, 2}) {
    auto& t = *first.txns[i];
    apply_correction(first, t, t.date, t.narration + " FIXED", t.debit, t.credit, t.balance);
    fixes[std::to_string(t.idx)] = correction_record(t);
  }

  auto again = statement();
  again.txns[0]->credit = dec("1500.0");               // another scale: another text
  again.txns[1]->narration = QStringLiteral("ATM W");  // narration is not compared
  again.txns[2]->date = QDate(2024, 4, 4);             // nor the date
  EXPECT_EQ(reapply_corrections(again, fixes), 2);
  EXPECT_EQ(again.txns[0]->narration, "NEFT ACME");
  EXPECT_EQ(again.txns[1]->narration, "ATM WDL FIXED");
  EXPECT_EQ(again.txns[1]->raw.get(app::review::ORIG)->at("narration"), "ATM W");
  EXPECT_EQ(again.txns[2]->date, QDate(2024, 4, 3));
  EXPECT_EQ(again.txns[2]->note, "corrected by you");
}

TEST(ReviewCorrections, RecordsThatCannotApplyAreSkipped) {
  const Json orig2 = {{"date", "02-04-2024"}, {"debit", "500.00"}, {"credit", "0"}, {"balance", "11000.00"},
                      {"narration", "ATM WDL"}};
  const Json orig3 = {{"date", "03-04-2024"}, {"debit", "250.00"}, {"credit", "0"}, {"balance", "10750.00"},
                      {"narration", "UPI SHOP"}};
  const auto rec = [&](Json orig, const char* date, const char* debit) {
    return Json{{"orig", orig}, {"date", date}, {"narration", "X"}, {"debit", debit}, {"credit", "0"},
                {"balance", ""}};
  };
  struct Case {
    const char* name;
    Json fixes;
    int applied;
  };
  const std::vector<Case> cases = {
      {"no such line", {{"9", rec(orig2, "02-04-2024", "500.00")}}, 0},
      {"no first reading", {{"2", rec(Json::object(), "02-04-2024", "500.00")}}, 0},
      {"orig missing", {{"2", Json{{"date", "02-04-2024"}, {"narration", "X"}, {"debit", "1"}, {"credit", "0"},
                                   {"balance", ""}}}},
       0},
      {"impossible date", {{"2", rec(orig2, "31-02-2024", "500.00")}}, 0},
      {"grouped amount", {{"2", rec(orig2, "02-04-2024", "1,500.00")}}, 0},
      {"key not a number", {{"two", rec(orig2, "02-04-2024", "500.00")}}, 0},
      {"a good one among bad ones",
       {{"3", rec(orig3, "31-02-2024", "250.00")}, {"x", 3}, {"2", rec(orig2, "02-04-2024", "400.00")}}, 1},
      {"none", Json(), 0},
      {"empty", Json::object(), 0},
  };
  for (const auto& c : cases) {
    auto st = statement();
    EXPECT_EQ(reapply_corrections(st, c.fixes), c.applied) << c.name;
  }
}

TEST(ReviewCorrections, NothingToApplyLeavesTheStatementUnchecked) {
  auto st = statement();
  EXPECT_EQ(reapply_corrections(st, Json::object()), 0);
  EXPECT_TRUE(st.quality.empty());
}

namespace {

// Four lines whose balances run from an opening of 10000; the second is the
// one corrected.
zel::models::Statement four_lines() {
  auto st = statement();
  st.txns.push_back(line(4, QDate(2024, 4, 4), "NEFT BETA", "0", "250.00", "11000.00"));
  return st;
}

std::vector<const zel::models::StatementTxn*> gap_lines(const zel::models::Statement& st) {
  std::vector<const zel::models::StatementTxn*> out;
  for (const auto& t : st.txns)
    if (zel::gaps::is_gap(*t)) out.push_back(t.get());
  return out;
}

}  // namespace

TEST(ReviewCorrectionsGaps, AWrongCorrectionIsFlaggedAndNeverInventsAMissingLine) {
  QTemporaryDir settings;  // the dialog's remembered size is kept apart from the user's
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  auto st = four_lines();
  zel::gaps::insert_gaps(st);
  ASSERT_TRUE(gap_lines(st).empty());
  auto t = st.txns[1];

  // 500 typed as 600: the line stands 100 off while its balance still chains
  // with the next line, the pattern of a missing line. It is the edit's fault.
  apply_correction(st, *t, t->date, t->narration, dec("600.00"), dec("0"), dec("11000.00"));
  zel::gaps::insert_gaps(st);
  EXPECT_TRUE(gap_lines(st).empty());
  EXPECT_EQ(t->balance_ok, std::optional<bool>(false));
  EXPECT_EQ(zel::gaps::summary(st).first, 0);

  // The correction is judged against the line printed before it, so typing
  // the printed value back agrees.
  EXPECT_EQ(app::review::balance_before(st, t.get()), dec("11500.00"));
  t->page = 0;  // no page to show: the dialog runs without the view
  app::review::CorrectDialog d(t, app::review::balance_before(st, t.get()), QString(), std::nullopt, nullptr);
  d.debit()->setText("500.00");
  EXPECT_TRUE(d.msg()->text().contains(QString::fromUtf8("\u2713 Balance agrees"))) << d.msg()->text().toStdString();
  apply_correction(st, *t, t->date, t->narration, dec("500.00"), dec("0"), dec("11000.00"));
  zel::gaps::insert_gaps(st);
  EXPECT_TRUE(gap_lines(st).empty());
  EXPECT_EQ(t->balance_ok, std::optional<bool>(true));
}

TEST(ReviewCorrectionsGaps, GapsTheStatementItselfShowsStayOrGoWithTheCorrection) {
  struct Case {
    const char* name;
    const char* read_debit;  // the second line as first read
    const char* read_balance;
    const char* typed_debit;  // and as the user corrects it
    const char* typed_narration;
    int gaps;
  };
  const Case cases[] = {
      // A misread amount looks like a missing line until the user corrects it.
      {"misread amount corrected", "50.00", "11000.00", "500.00", "ATM WDL", 0},
      // A line the bank did print is missing above: a new narration keeps the gap.
      {"real gap, narration edited", "400.00", "11000.00", "400.00", "ATM CASH", 1},
      // ... and a changed amount makes the line its own doubt, not a new gap.
      {"real gap, amount mistyped", "400.00", "11000.00", "300.00", "ATM WDL", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto st = four_lines();
    auto t = st.txns[1];
    t->debit = dec(c.read_debit);
    t->balance = dec(c.read_balance);
    zel::gaps::insert_gaps(st);
    ASSERT_EQ(gap_lines(st).size(), 1u);
    apply_correction(st, *t, t->date, QString::fromLatin1(c.typed_narration), dec(c.typed_debit), dec("0"),
                     t->balance);
    zel::gaps::insert_gaps(st);
    EXPECT_EQ(static_cast<int>(gap_lines(st).size()), c.gaps);
  }
}
