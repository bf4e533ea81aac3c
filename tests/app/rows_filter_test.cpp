// The register's filter and sort proxy: which lines show, in which order, and
// the counts behind the status chips.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/theme/theme.h"
#include "tests/app/rows_fixtures.h"
#include "tests/support/qt_print.h"

using namespace rows_fixtures;
using namespace app::rows;
using zel::models::Match;
namespace rc = zel::reconcile;

namespace {

// Checks which lines the filter proxy lets through, in what order, and what counts it gives for
// the status chips. The fixture chains a session of nine lines, the register model and the proxy;
// results are read back by mapping each proxy row to its source row and taking the line's idx. A
// set() call changes the fields it names and leaves the rest standing, so conditions pile up on
// one proxy. The table of cases avoids this with a fresh proxy each time, and the sort tests first
// return to source order.
QDate day(int d) { return QDate(2024, 6, d); }

// Lines of every kind; `idx` names each in the expectations.
std::vector<Match> register_rows() {
  auto skipped = row(line(7, day(4), "ATM WDL CONNAUGHT", "500", "0", "1000"), rc::NEW_VOUCHER, "Cash");
  // Turning posting off on a line with a real ledger makes it "skipped", which takes it out of the
  // "topost" group.
  skipped.post = false;
  // With both amounts zero the line is neither a deposit nor a withdrawal, so no direction filter
  // but "all" or an unknown one shows it.
  auto nothing = row(line(9, day(6), "BALANCE B/F", "0", "0", "1000"), rc::NEW_VOUCHER);
  return {
      row(line(1, day(3), "NEFT CR ACME TRADERS", "0", "1500.00", "2500"), rc::NEW_VOUCHER, "Acme Traders"),
      row(line(2, day(3), "SALARY JUNE", "0", "500", "3000"), rc::NEW_VOUCHER, "Suspense A/c"),
      row(line(3, day(1), "upi/fuel station", "499.99", "0"), rc::NEW_VOUCHER),
      row(line(4, day(2), "Rent June", "25000", "0", "-200"), rc::MATCHED, "", entry(day(2), "Payment", "12", "Rent")),
      row(gap(5, day(5), "0", "500"), rc::REVIEW),
      row(line(6, day(5), "CHQ 004512", "500.01", "0", "1500"), rc::REVIEW),
      skipped,
      row(line(8, day(3), "IMPS P2A SHARMA", "0", "12000", "13000"), rc::ALREADY_RECONCILED, "",
          entry(day(3), "Receipt", "9", "Sharma", "[ZEL:AAAAAAAAAA]")),
      nothing,
  };
}

class RegisterFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    app::theme::use("light");
    s = session(register_rows());
    model.load(s);
    proxy.setSourceModel(&model);
  }

  // The line ids the register shows, in the order shown.
  std::vector<int> shown() const {
    std::vector<int> ids;
    for (int r = 0; r < proxy.rowCount(); ++r)
      ids.push_back(model.matches()[static_cast<std::size_t>(proxy.mapToSource(proxy.index(r, 0)).row())].txn->idx);
    return ids;
  }
  // Starts from an untouched Filter so that no field from an earlier case survives. The model is
  // still shared, so its deleted set applies here too.
  std::vector<int> shown_with(const FilterChange& change) {
    Filter fresh;
    fresh.setSourceModel(&model);
    fresh.set(change);
    std::vector<int> ids;
    for (int r = 0; r < fresh.rowCount(); ++r) ids.push_back(model.matches()[static_cast<std::size_t>(fresh.mapToSource(fresh.index(r, 0)).row())].txn->idx);
    return ids;
  }
  // Ties keep the order shown before, so each sort starts from statement order.
  std::vector<int> sorted(int column, Qt::SortOrder order = Qt::AscendingOrder) {
    // Sorting by column -1 makes a Qt sort proxy go back to the source order.
    proxy.sort(-1);
    proxy.sort(column, order);
    return shown();
  }

  std::shared_ptr<zel::pipeline::Session> s;
  Rows model;
  // Declared after the model, so it is destroyed first and its source outlives it.
  Filter proxy;
};

using Ids = std::vector<int>;

TEST_F(RegisterFilter, StartsWithEveryLineInStatementOrder) {
  EXPECT_EQ(shown(), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_FALSE(proxy.active());
  EXPECT_EQ(proxy.advanced(), 0);
}

struct FilterCase {
  const char* what;
  FilterChange change;
  Ids ids;
};

TEST_F(RegisterFilter, EachFieldNarrowsTheLines) {
  const std::vector<FilterCase> cases = {
      {"deposits", {.dir = "in"}, {1, 2, 5, 8}},
      {"withdrawals", {.dir = "out"}, {3, 4, 6, 7}},
      {"unknown direction shows both", {.dir = "both"}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"to post", {.status = "topost"}, {1, 2, 3, 9}},
      {"in Tally", {.status = "intally"}, {4, 8}},
      {"attention", {.status = "attention"}, {5, 6}},
      {"skipped only under its own key", {.status = "skipped"}, {7}},
      {"one status", {.status = "needs"}, {2, 3, 9}},
      {"no such status", {.status = "nonsense"}, {}},
      {"amount from 500", {.amin = dec("500")}, {1, 2, 4, 5, 6, 7, 8}},
      {"amount to 500", {.amax = dec("500")}, {2, 3, 5, 7, 9}},
      {"amount below 500", {.amax = dec("500"), .amax_strict = true}, {3, 9}},
      {"exact amount", {.exact = dec("500.00")}, {2, 5, 7}},
      {"zero amount", {.exact = dec("0")}, {9}},
      {"dates inclusive", {.dfrom = day(3), .dto = day(4)}, {1, 2, 7, 8}},
      {"real ledger", {.ledger = "set"}, {1, 7}},
      {"no real ledger", {.ledger = "unset"}, {2, 3, 4, 5, 6, 8, 9}},
      // A missing line is still to do: the default view never hides it.
      {"not done", {.prog = "notdone"}, {1, 2, 3, 5, 6, 7, 9}},
      {"posted by us", {.prog = "posted"}, {8}},
      {"in tally", {.prog = "intally"}, {4}},
      {"missing", {.prog = "missing"}, {5}},
      {"no such progress", {.prog = "nonsense"}, {}},
      {"search inside a word", {.text = "sal"}, {2}},
      {"search words anywhere", {.text = "  neft   1500  "}, {1}},
      // Amounts are found as the register shows them, with or without separators and paise.
      {"search an amount as shown", {.text = "1,500.00"}, {1}},
      {"search an amount without its paise", {.text = "1,500"}, {1}},
      {"search an amount with part of its paise", {.text = "500.0"}, {1, 2, 5, 6, 7}},
      {"search an amount with the rupee sign", {.text = "\u20b925,000"}, {4}},
      {"search an amount in western grouping", {.text = "12,000.00"}, {8}},
      {"search an amount whose paise differ", {.text = "499.90"}, {}},
      {"search an amount that is only part of one", {.text = "2,000"}, {}},
      {"search an amount and a word", {.text = "1,500 neft"}, {1}},
      {"search the plain amount", {.text = "1500.00"}, {1}},
      {"search the ledger", {.text = "acme"}, {1}},
      {"search the mode", {.text = "atm / cash"}, {7}},
      {"search the note", {.text = "payment 12"}, {4}},
      {"search blanks only", {.text = "   "}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"search and direction", {.dir = "out", .text = "june"}, {4}},
  };
  for (const auto& c : cases) EXPECT_EQ(shown_with(c.change), c.ids) << c.what;
}

TEST_F(RegisterFilter, WordsFromDifferentPartsAllMatch) {
  // neft is in the narration, 500 in the amount text 1500.00
  EXPECT_EQ(shown_with({.text = "NEFT 500"}), (Ids{1}));
  EXPECT_EQ(shown_with({.text = "500 neft"}), (Ids{1}));
  EXPECT_EQ(shown_with({.text = "neft 77"}), (Ids{}));
}

TEST_F(RegisterFilter, DeletedLinesShowOnlyInTheDeletedView) {
  model.deleted = {2, 4};
  proxy.set();
  EXPECT_EQ(shown(), (Ids{1, 3, 5, 6, 7, 8, 9}));
  auto counts = proxy.visible_counts();
  EXPECT_EQ(counts.value("all"), 7);
  EXPECT_EQ(counts.value("matched"), 0);
  proxy.set({.show_deleted = true});
  EXPECT_EQ(shown(), (Ids{2, 4}));
  counts = proxy.visible_counts();
  EXPECT_EQ(counts.value("all"), 2);
  EXPECT_EQ(counts.value("needs"), 1);
  EXPECT_EQ(counts.value("matched"), 1);
  EXPECT_EQ(counts.value("intally"), 1);
}

TEST_F(RegisterFilter, ChipCountsIgnoreOnlyTheStatusChoice) {
  proxy.set({.status = "ready", .dir = "in"});
  const auto counts = proxy.visible_counts();
  QStringList keys;
  // The comparison covers order as well as content: the theme's statuses come first, then the four
  // wider keys. Statuses with no lines are listed too.
  for (const auto& [key, look] : app::theme::STATUS) keys << key;
  keys << "all" << "topost" << "intally" << "attention";
  EXPECT_EQ(counts.keys(), keys);
  EXPECT_EQ(counts.value("all"), 4);
  EXPECT_EQ(counts.value("topost"), 2);
  EXPECT_EQ(counts.value("attention"), 1);
  EXPECT_EQ(counts.value("reconciled"), 1);

  // After a search, every chip promises exactly the lines it then shows.
  proxy.set({.dir = "all", .text = "june"});
  const auto searched = proxy.visible_counts();
  for (const auto& [key, count] : searched) {
    // Naming only the status keeps the search text in force, so each pass combines "june" with one
    // chip.
    proxy.set({.status = key});
    EXPECT_EQ(proxy.rowCount(), count) << key;
  }
}

// The view of lines not done shows fewer lines than were read: "all", whose
// chip lists that view, counts the lines it shows; the other chips count the
// lines a press on them shows, done ones too, and add up to every line.
TEST_F(RegisterFilter, InTheNotDoneViewAllCountsTheLinesShown) {
  proxy.set({.prog = "notdone"});
  // Makes sure the view really hides something; with all nine lines shown the next check would
  // prove nothing.
  ASSERT_LT(proxy.rowCount(), 9);
  const auto counts = proxy.visible_counts();
  EXPECT_EQ(counts.value("all"), proxy.rowCount());
  EXPECT_EQ(9, counts.value("topost") + counts.value("intally") + counts.value("attention") + counts.value("skipped"));
}

TEST_F(RegisterFilter, AdvancedAndActive) {
  // Six fields are set but advanced() gives 5, so it is not a plain count of fields.
  proxy.set({.amin = dec("1"), .amax = dec("9"), .exact = dec("5"), .dfrom = day(1), .ledger = "set", .prog = "posted"});
  EXPECT_EQ(proxy.advanced(), 5);
  // Each field has to be reset by its own "none" value, since leaving it out of set() would keep
  // the old one.
  proxy.set({.amin = NO_AMOUNT, .amax = NO_AMOUNT, .exact = NO_AMOUNT, .dfrom = NO_DATE, .ledger = "any", .prog = "any"});
  EXPECT_EQ(proxy.advanced(), 0);
  EXPECT_FALSE(proxy.active());
  proxy.set({.amax_strict = true, .show_deleted = true});
  EXPECT_FALSE(proxy.active()) << "neither counts as a filter of its own";
  proxy.set({.text = "x", .show_deleted = false});
  EXPECT_TRUE(proxy.active());
  proxy.set({.text = ""});
  proxy.status = "ready";  // written directly: takes effect at the next set
  EXPECT_TRUE(proxy.active());
  proxy.set();
  EXPECT_EQ(shown(), (Ids{1}));
}

TEST_F(RegisterFilter, SetChangesOnlyTheNamedFields) {
  proxy.set({.dir = "in", .text = "neft", .amin = dec("10")});
  proxy.set({.text = "acme"});
  EXPECT_EQ(proxy.dir, "in");
  EXPECT_EQ(proxy.text, "acme");
  EXPECT_EQ(proxy.amin, dec("10"));
  EXPECT_EQ(proxy.status, "all");
}

TEST_F(RegisterFilter, RowsFollowTheirStatusWithoutASet) {
  proxy.set({.status = "ready"});
  EXPECT_EQ(shown(), (Ids{1}));
  ASSERT_TRUE(proxy.setData(proxy.index(0, C_LEDGER), ""));  // through the proxy: cleared
  EXPECT_EQ(shown(), (Ids{}));
  model.setData(model.index(2, C_LEDGER), "Fuel");
  EXPECT_EQ(shown(), (Ids{3}));
}

TEST_F(RegisterFilter, SortsOnRealValues) {
  EXPECT_EQ(sorted(C_DATE), (Ids{3, 4, 1, 2, 8, 7, 5, 6, 9}));
  // Ties are reversed along with the values, making this the exact mirror of the ascending list: 6
  // now stands before 5 on the same day.
  EXPECT_EQ(sorted(C_DATE, Qt::DescendingOrder), (Ids{9, 6, 5, 7, 8, 2, 1, 4, 3}));
  // Sorting the amounts as text would put 25000 ahead of 499.99; by value it comes last, after the
  // five lines with no withdrawal.
  EXPECT_EQ(sorted(C_OUT), (Ids{1, 2, 5, 8, 9, 3, 7, 6, 4}));
  EXPECT_EQ(sorted(C_IN), (Ids{3, 4, 6, 7, 9, 2, 5, 1, 8}));
  // No balance first, then by value: an overdraft below the rest.
  EXPECT_EQ(sorted(C_BAL), (Ids{3, 5, 4, 7, 9, 6, 1, 2, 8}));
  // The order is by how much work a line still needs, not by its wording: missing and review,
  // needs ledger, ready, skipped, then matched and reconciled.
  EXPECT_EQ(sorted(C_STATUS), (Ids{5, 6, 2, 3, 9, 1, 7, 4, 8}));
  EXPECT_EQ(sorted(C_SEL, Qt::AscendingOrder), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  proxy.sort(-1);
  EXPECT_EQ(shown(), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(RegisterFilter, TextColumnsSortByTheirShownTextIgnoringCase) {
  auto added = row(line(10, day(9), "ZEN STORES", "1", "0"), rc::NEW_VOUCHER);
  added.txn->origin = "added";
  auto rows = register_rows();
  rows.push_back(added);
  rows.push_back(row(line(11, day(9), "zen stores", "2", "0"), rc::NEW_VOUCHER));
  // The fixture's s still holds the nine original lines; shown() reads model.matches() and so sees
  // all eleven.
  model.load(session(rows));
  // The placeholder sorts by its notice (its warning sign after every
  // letter), the added line by its narration with the added-by-you mark.
  EXPECT_EQ(sorted(C_NARR), (Ids{7, 9, 6, 8, 1, 4, 2, 3, 11, 10, 5}));
  EXPECT_EQ(sorted(C_LEDGER), (Ids{3, 5, 6, 9, 10, 11, 1, 7, 4, 8, 2})) << "empty ledgers first";
}

TEST_F(RegisterFilter, ProxyKeepsQtsRules) {
  QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
  proxy.set({.status = "topost"});
  proxy.sort(C_BAL, Qt::DescendingOrder);
  model.setData(model.index(2, C_LEDGER), "Fuel");
  model.load(session(register_rows()));
  proxy.set({.status = "all", .text = "june"});
  EXPECT_EQ(proxy.rowCount(), 2);
}

}  // namespace
