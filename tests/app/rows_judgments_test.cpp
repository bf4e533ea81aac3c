// What the register model judges of a row: display status, progress,
// editability, bill need, notes and the counts built on them.
#include <gtest/gtest.h>

#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/theme/theme.h"
#include "tests/app/rows_fixtures.h"
#include "tests/support/qt_print.h"

using namespace rows_fixtures;
using app::rows::Rows;
using zel::models::Match;
namespace rc = zel::reconcile;

namespace {

// Day 5 of month 4: the notes expected below print it as 05-04, so a swap of day and month would
// show.
const QDate D(2024, 4, 5);

// Type, number and party stay fixed, which gives "Receipt 17" in the notes. The narration varies
// because a [ZEL:...] marker in it makes the model take the voucher as the app's own.
std::shared_ptr<zel::models::BookEntry> receipt_entry(const QString& narration = {}) {
  return entry(D, "Receipt", "17", "Acme Traders", narration);
}

struct Case {
  const char* what;
  Match row;
  bool posted;  // the line key is among the posted keys (each case has its own amount, so its own key)
  QString status;
  QString progress;
  bool editable;
};

// Status and progress are separate judgments. A posted review line keeps the status "review" while
// its progress turns to "posted", whereas a posted new voucher changes both. Editing is open only
// to new and review lines that are not posted; a placeholder stays "missing" and closed even when
// its key is posted.
TEST(RowJudgments, StatusProgressAndEditabilityFollowTheRow) {
  auto skipped = row(line(6, D, "RENT", "100", "0"), rc::NEW_VOUCHER, "Rent");
  skipped.post = false;
  std::vector<Case> cases = {
      {"placeholder", row(gap(1, D, "500", "0"), rc::REVIEW, "Rent"), false, "missing", "missing", false},
      {"placeholder even when posted", row(gap(2, D, "0", "500"), rc::NEW_VOUCHER, "Rent"), true, "missing", "missing", false},
      {"reconciled", row(line(3, D, "NEFT", "0", "100"), rc::ALREADY_RECONCILED, "", receipt_entry()), false, "reconciled", "intally", false},
      {"matched, our marker", row(line(4, D, "NEFT", "0", "100"), rc::MATCHED, "", receipt_entry("x [ZEL:0A1B2C3D4E]")), false, "matched", "posted", false},
      {"probable", row(line(5, D, "NEFT", "0", "100"), rc::PROBABLE, "", receipt_entry()), false, "probable", "intally", false},
      {"review, posted", row(line(7, D, "CHQ", "900", "0"), rc::REVIEW, "Rent"), true, "review", "posted", false},
      {"review", row(line(8, D, "CHQ", "800", "0"), rc::REVIEW), false, "review", "unmapped", true},
      {"new, posting off", skipped, false, "skipped", "mapped", true},
      {"new, suspense", row(line(9, D, "UPI", "9", "0"), rc::NEW_VOUCHER, "Suspense A/c"), false, "needs", "unmapped", true},
      {"new, no ledger", row(line(10, D, "UPI", "10", "0"), rc::NEW_VOUCHER), false, "needs", "unmapped", true},
      {"new, ledger", row(line(11, D, "UPI", "11", "0"), rc::NEW_VOUCHER, "Fuel"), false, "ready", "mapped", true},
      {"new, posted", row(line(12, D, "UPI", "12", "0"), rc::NEW_VOUCHER, "Fuel"), true, "posted", "posted", false},
      {"matched without entry", row(line(13, D, "UPI", "13", "0"), rc::MATCHED), false, "matched", "intally", false},
      {"matched without entry, posted", row(line(14, D, "UPI", "14", "0"), rc::MATCHED), true, "matched", "posted", false},
  };
  Rows model;
  std::vector<Match> rows;
  for (auto& c : cases) {
    if (c.posted) model.posted_keys.insert(c.row.txn->key(), "01-06-2024 10:30");
    rows.push_back(c.row);
  }
  model.load(session(rows));
  ASSERT_EQ(model.rowCount(), static_cast<int>(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Match& m = model.matches()[i];
    EXPECT_EQ(model.status(m), cases[i].status) << cases[i].what;
    EXPECT_EQ(model.progress(m), cases[i].progress) << cases[i].what;
    EXPECT_EQ(model.editable(static_cast<int>(i)), cases[i].editable) << cases[i].what;
    EXPECT_TRUE(app::theme::STATUS.contains(model.status(m)));
  }
}

// The suspense set is rebuilt at each load from default_ledger_in and default_ledger_out, with
// "Suspense A/c" standing in for a setting that is absent. A row booked to a ledger in that set
// counts as still needing one.
TEST(RowJudgments, SuspenseLedgersComeFromTheConfiguration) {
  Rows model;
  EXPECT_EQ(model.suspense, QSet<QString>{"Suspense A/c"});
  auto rows = std::vector<Match>{row(line(1, D, "UPI", "10", "0"), rc::NEW_VOUCHER, "Suspense A/c")};

  zel::config::Map cfg = zel::config::DEFAULTS;
  cfg["new_vouchers"]["default_ledger_in"] = "Bank Suspense";
  cfg["new_vouchers"].erase("default_ledger_out");
  model.load(session(rows, cfg));
  EXPECT_EQ(model.suspense, (QSet<QString>{"Bank Suspense", "Suspense A/c"}));
  EXPECT_EQ(model.status(model.matches()[0]), "needs");

  // Both settings now name one ledger, so the set shrinks to a single entry. "Suspense A/c" is
  // then an ordinary ledger, and the same row moves from "needs" to "ready".
  cfg["new_vouchers"]["default_ledger_out"] = "Bank Suspense";
  model.load(session(rows, cfg));
  EXPECT_EQ(model.suspense, QSet<QString>{"Bank Suspense"});
  EXPECT_EQ(model.status(model.matches()[0]), "ready");
  EXPECT_EQ(model.progress(model.matches()[0]), "mapped");

  // Loading a null session is allowed: it empties the rows and brings the built-in suspense name
  // back.
  model.load(nullptr);
  EXPECT_EQ(model.suspense, QSet<QString>{"Suspense A/c"});
  EXPECT_EQ(model.rowCount(), 0);
}

// The model holds two kinds of state: bills_on and billwise are taken afresh from each session,
// while posted_keys and deleted survive a load.
TEST(RowJudgments, LoadTakesBillSettingsAndKeepsTheWindowsSets) {
  Rows model;
  model.posted_keys.insert("ABC", "t");
  model.deleted.insert(4);
  zel::config::Map cfg = zel::config::DEFAULTS;
  cfg["bills"] = {{"enabled", true}};
  auto s = session({row(line(1, D, "UPI", "10", "0"), rc::NEW_VOUCHER)}, cfg);
  s->billwise = QSet<QString>{"Acme Traders"};
  model.load(s);
  EXPECT_TRUE(model.bills_on);
  EXPECT_EQ(model.billwise, QSet<QString>{"Acme Traders"});
  EXPECT_TRUE(model.posted_keys.contains("ABC"));
  EXPECT_TRUE(model.deleted.contains(4));

  cfg["bills"]["enabled"] = false;
  model.load(session({}, cfg));
  EXPECT_FALSE(model.bills_on);
  EXPECT_FALSE(model.billwise.has_value());

  // A session that was not matched shows no rows.
  auto unmatched = session({});
  unmatched->recon.reset();
  model.load(unmatched);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_TRUE(model.matches().empty());
}

// matches() hands out the session's own vector by reference, so a change made on either side is
// seen on the other. With a copy inside the model, an edit would not reach the session.
TEST(RowJudgments, EditsThroughTheModelAreTheSessionsOwn) {
  Rows model;
  auto s = session({row(line(1, D, "UPI", "10", "0"), rc::NEW_VOUCHER)});
  model.load(s);
  model.matches()[0].ledger = "Fuel";
  EXPECT_EQ(s->recon->matches[0].ledger, "Fuel");
  // Changed on the session, without another load: status() must work from the row as it is now,
  // not from an answer stored earlier.
  s->recon->matches[0].post = false;
  EXPECT_EQ(model.status(model.matches()[0]), "skipped");
}

TEST(RowJudgments, CountsLeaveDeletedRowsOut) {
  Rows model;
  model.load(session({
      row(line(1, D, "UPI", "10", "0"), rc::NEW_VOUCHER, "Fuel"),
      row(line(2, D, "UPI", "20", "0"), rc::NEW_VOUCHER),
      row(gap(3, D, "30", "0"), rc::REVIEW),
      row(line(4, D, "NEFT", "0", "40"), rc::MATCHED, "", receipt_entry()),
  }));
  // deleted holds the line's own number, not its place in the list. 2 means the UPI 20 line at
  // place 1; taken as a place it would remove the placeholder, and "missing" would be 0 instead of
  // 1.
  model.deleted.insert(2);
  const auto counts = app::rows::line_counts(model);
  // The order of the keys is part of what is checked, and a status without rows, such as "needs"
  // here, is still listed.
  EXPECT_EQ(counts.keys(), (QStringList{"matched", "probable", "reconciled", "ready", "needs", "review", "missing", "skipped",
                                        "posted", "unconfirmed", "all", "topost", "intally", "attention"}));
  EXPECT_EQ(counts.value("ready"), 1);
  EXPECT_EQ(counts.value("needs"), 0) << "the deleted line is not counted";
  EXPECT_EQ(counts.value("missing"), 1);
  EXPECT_EQ(counts.value("matched"), 1);
  EXPECT_EQ(counts.value("all"), 3);
  EXPECT_EQ(counts.value("topost"), 1);
  EXPECT_EQ(counts.value("intally"), 1);
  EXPECT_EQ(counts.value("attention"), 1);

  const auto progress = model.progress_counts();
  EXPECT_EQ(progress.keys(), (QStringList{"missing", "unmapped", "mapped", "posted", "intally"}));
  EXPECT_EQ(progress.value("unmapped"), 0) << "the deleted line is not counted";
  EXPECT_EQ(progress.value("mapped"), 1);
  EXPECT_EQ(progress.value("missing"), 1);
  EXPECT_EQ(progress.value("intally"), 1);
  EXPECT_EQ(model.done().done, 1);
  EXPECT_EQ(model.done().lines, 3);
  QStringList labels;
  for (const auto& [key, label] : Rows::PROGRESS) labels << label;
  EXPECT_EQ(labels, (QStringList{"Missing lines", "Unmapped", "Mapped, not posted", "Posted by Korvane", "Already in Tally"}));
}

// A bill is needed when bills are on, the ledger is in billwise, the line is an unposted receipt
// for a new voucher, and its allocation holds no bill. The rows between the first and the last
// each break one of these conditions; the last has an allocation, but an empty one.
TEST(RowJudgments, ReceiptOfABillWisePartyNeedsItsBill) {
  Rows model;
  zel::config::Map cfg = zel::config::DEFAULTS;
  cfg["bills"] = {{"enabled", true}};
  // The date moves with idx because text and amount are the same for each receipt. On one date
  // they would share their key text, and the key() used below to post row 3 would no longer name
  // that row alone.
  auto receipt = [](int idx) { return row(line(idx, D.addDays(idx), "NEFT ACME", "0", "5000"), rc::NEW_VOUCHER, "Acme Traders"); };
  auto with_bills = receipt(5);
  // 3000 + 1500 + 500 makes up the 5000 received. The note names the first bill and counts the
  // rest: "Bill INV/7 +2".
  with_bills.alloc = zel::bills::Allocation{"Acme Traders", {{"INV/7", dec("3000")}, {"INV/9", dec("1500")}, {"INV/12", dec("500")}}};
  auto other_party = receipt(6);
  other_party.alloc = zel::bills::Allocation{"Zen Stores", {{"Z/1", dec("5000")}}};
  auto empty_alloc = receipt(7);
  empty_alloc.alloc = zel::bills::Allocation{"Acme Traders", {}};
  auto s = session({receipt(1), row(line(2, D, "NEFT ACME", "5000", "0"), rc::NEW_VOUCHER, "Acme Traders"),
                    row(line(3, D, "NEFT ACME", "0", "5000"), rc::MATCHED, "Acme Traders", receipt_entry()), receipt(4),
                    with_bills, other_party, empty_alloc},
                   cfg);
  s->billwise = QSet<QString>{"Acme Traders"};
  model.load(s);
  model.posted_keys.insert(model.matches()[3].txn->key(), "x");
  const auto m = model.matches();
  EXPECT_TRUE(model.needs_bill(m[0]));
  EXPECT_EQ(model.bill_note(m[0]), "choose bill (B)");
  EXPECT_FALSE(model.needs_bill(m[1])) << "a payment";
  EXPECT_FALSE(model.needs_bill(m[2])) << "found in Tally";
  EXPECT_FALSE(model.needs_bill(m[3])) << "posted";
  EXPECT_FALSE(model.needs_bill(m[4]));
  EXPECT_EQ(model.bill_note(m[4]), "Bill INV/7 +2");
  EXPECT_FALSE(model.needs_bill(m[5])) << "bills of another party still end the need";
  EXPECT_EQ(model.bill_note(m[5]), "");
  EXPECT_TRUE(model.needs_bill(m[6])) << "an allocation without bills does not";

  model.bills_on = false;
  EXPECT_FALSE(model.needs_bill(m[0]));
  model.bills_on = true;
  // Without a billwise set no bill is demanded, yet bills already chosen are still shown in the
  // note.
  model.billwise.reset();
  EXPECT_FALSE(model.needs_bill(m[0]));
  EXPECT_EQ(model.bill_note(m[4]), "Bill INV/7 +2");
}

// A note is built from parts joined by a middle dot, and an empty part leaves no dot behind. For a
// found voucher the parts are type and number, day and month, then the reason. Once the line
// counts as posted by the app, that fact comes first and the date drops out.
TEST(RowJudgments, NotesExplainTheRow) {
  const QString dot = QString::fromUtf8(" \u00b7 ");
  auto bare = entry(D, "", "", "");
  auto with_reason = row(line(1, D, "X", "1", "0"), rc::MATCHED, "", bare);
  with_reason.reason = "x";
  auto without_reason = row(line(2, D, "X", "2", "0"), rc::MATCHED, "", bare);
  auto matched = row(line(3, D, "X", "3", "0"), rc::MATCHED, "", receipt_entry());
  matched.reason = "amount and date agree";
  // The marker in the narration shows this voucher as the app's own without any posted key, so no
  // posting time can be given.
  auto ours = row(line(4, D, "X", "4", "0"), rc::ALREADY_RECONCILED, "", receipt_entry("rent [ZEL:0A1B2C3D4E]"));
  auto ours_stamped = row(line(5, D, "X", "5", "0"), rc::MATCHED, "", receipt_entry());
  auto unseen = row(line(6, D, "X", "6", "0"), rc::NEW_VOUCHER, "Rent");
  auto unseen_no_time = row(line(7, D, "X", "7", "0"), rc::NEW_VOUCHER, "Rent");
  auto reasoned = row(line(8, D, "X", "8", "0"), rc::NEW_VOUCHER, "Rent");
  reasoned.reason = "rule: RENT";
  auto own_note = row(line(9, D, "X", "9", "0"), rc::NEW_VOUCHER);
  own_note.txn->note = "corrected by you";

  Rows model;
  model.load(session({with_reason, without_reason, matched, ours, ours_stamped, unseen, unseen_no_time, reasoned, own_note}));
  const auto m = model.matches();
  // The stored value is printed as it stands after "Posted by Korvane", with its "(not read back)"
  // ending; an empty value adds nothing, not even a space. The second and third keys belong to
  // rows without a voucher, which get the sentence about Tally's confirmation.
  model.posted_keys.insert(m[4].txn->key(), "01-06-2024 10:30");
  model.posted_keys.insert(m[5].txn->key(), "01-06-2024 10:31 (not read back)");
  model.posted_keys.insert(m[6].txn->key(), "");

  EXPECT_EQ(model.note(m[0]), "05-04" + dot + "x");
  EXPECT_EQ(model.note(m[1]), "05-04");
  EXPECT_EQ(model.note(m[2]), "Receipt 17" + dot + "05-04" + dot + "amount and date agree");
  EXPECT_EQ(model.note(m[3]), "Posted by Korvane" + dot + "Receipt 17");
  EXPECT_EQ(model.note(m[4]), "Posted by Korvane 01-06-2024 10:30" + dot + "Receipt 17");
  EXPECT_EQ(model.note(m[5]), "Posted by Korvane 01-06-2024 10:31 (not read back)" + dot +
                                  "Tally confirmed it - not yet seen when reading Tally back");
  EXPECT_EQ(model.note(m[6]), "Posted by Korvane" + dot + "Tally confirmed it - not yet seen when reading Tally back");
  EXPECT_EQ(model.note(m[7]), "rule: RENT");
  EXPECT_EQ(model.note(m[8]), "corrected by you");
}

}  // namespace

// Two "ATM WDL" lines of one day in a download without balances share their
// key text; the posting register tells them apart, and so must the rows.
TEST(RowJudgments, TwinLinesArePostedEachUnderItsOwnKey) {
  Rows model;
  // Date, text and amount agree, so both lines have the same key text.
  auto twin = [](int idx) { return row(line(idx, D, "ATM WDL", "500", "0"), rc::NEW_VOUCHER, "Cash"); };
  model.load(session({twin(1), twin(2)}));
  const auto m = model.matches();
  const auto keys = zel::models::line_keys(model.session->statement);
  ASSERT_NE(keys.value(m[0].txn.get()), keys.value(m[1].txn.get()));

  // Only the second twin is posted: the model has to look up the key of this very line, as the
  // text they share cannot say which of the two went out.
  model.posted_keys.insert(keys.value(m[1].txn.get()), "01-06-2024 10:30");
  EXPECT_EQ(model.progress(m[0]), "mapped") << "the first twin is still to post";
  EXPECT_TRUE(model.editable(0));
  EXPECT_EQ(model.progress(m[1]), "posted");
  EXPECT_FALSE(model.editable(1));
  EXPECT_EQ(model.line_key(m[1]), keys.value(m[1].txn.get()));
}
