// Drafts keep hours of the user's work: what is stored, when it is written,
// what comes back, and under which company and bank ledger.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSignalBlocker>

#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/posted_register/posted_register.h"
#include "app/review/corrections.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/toast.h"
#include "tests/app/statement_view_fixture.h"
#include "tests/support/qt_print.h"
#include "tests/support/window_fixture.h"
#include "zel/checks/gaps.h"

namespace {

using namespace view_fixture;
using app::drafts::Json;
using rows_fixtures::line;
using rows_fixtures::row;

// Names the draft file. Each restart begins with this same key, which is how a new window finds
// what an earlier one stored.
const QString KEY = QStringLiteral("0123456789abcdef0123");

class DraftsTest : public WindowTest {
 protected:
  // A window as after a restart: fresh state, the same data folder.
  app::main::MainWindow& restart(const QString& company_name = QStringLiteral("Acme Traders")) {
    // The old window goes first, so two windows are not at work on the same draft file.
    window.reset();
    open_window();
    // Choosing the company would otherwise send the box's change signals; blocked, the choice is
    // simply in place before the draft begins.
    const QSignalBlocker block(window->tally_session().company_box());
    window->tally_session().company_box()->addItem(company_name);
    window->tally_session().company_box()->setCurrentIndex(0);
    window->drafts().begin(KEY);
    return *window;
  }
  QString draft_file() const { return in_home(QStringLiteral("drafts/") + KEY + QStringLiteral(".json")); }
  // Dereferences the result of read() unchecked, so call it only once a readable draft has been
  // written.
  Json stored() const { return *app::drafts::read(draft_file()); }
  // Tells a rewritten file from an untouched one, even when both writes fall in the same second. A
  // replacement is created while the old file still exists, so it must have another inode number.
  // The result of stat is not checked: ask only about a file known to exist.
  static ino_t inode(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
  }

  // Opens the file again as the load step does: its lines first, then the rows.
  void reopen(app::main::MainWindow& w, const std::shared_ptr<zel::pipeline::Session>& s) {
    // Without a readable draft the statement is shown as it was read. Otherwise the line
    // corrections go into the statement first, and show() then brings back the decisions on its
    // rows.
    if (const auto draft = app::drafts::read(draft_file())) {
      const auto lines = app::drafts::restore_lines(s->statement, *draft);
      w.drafts().lines() = lines;
    }
    show(w, s);
  }
};

// The user's decisions on month_rows(), as the line actions leave them.
void decide(app::main::MainWindow& w) {
  // A reference into the open session, so the edits below change the very rows the window holds.
  // The user flag on rows 1 to 5 marks them as decided; row 0 is left without it, and the tests
  // count on that.
  auto& rows = w.document().session()->recon->matches;
  rows[2].ledger = QStringLiteral("Staff Welfare");  // was unmapped
  rows[2].vch_type = QStringLiteral("Payment");
  rows[2].reason = QStringLiteral("assigned by you");
  rows[2].user = true;
  rows[1].ledger = QString();  // a cleared mapping is a decision too
  rows[1].vch_type = QString();
  rows[1].reason = QStringLiteral("ledger cleared by you");
  rows[1].user = true;
  rows[3].post = false;  // held back
  rows[3].user = true;
  rows[4].status = QStringLiteral("NEW_VOUCHER");  // the interest line approved
  rows[4].ledger = QStringLiteral("Bank Interest");
  rows[4].user = true;
  rows[5].status = QStringLiteral("MATCHED");  // probable match confirmed
  rows[5].reason = QStringLiteral("confirmed by you");
  rows[5].user = true;
  w.tally_session().note_created(QStringLiteral("Staff Welfare"), QStringLiteral("Indirect Expenses"));
  // Holds a line's own number, not its position in rows.
  w.line_table().model()->deleted.insert(2);
  w.drafts().lines().added_last = 42;  // an added line was removed again: its id stays used
  const auto keys = zel::models::line_keys(w.document().session()->statement);
  // Posted marks hang on a line's key rather than its number or address. The key is looked up by
  // the transaction's pointer, so it has to come from this session's statement.
  w.line_table().model()->posted_keys.insert(keys.value(rows[0].txn.get()), QStringLiteral("01-05-2024 10:00"));
  // The edits above bypass the window's own actions; this refresh is what writes the draft.
  w.statement_view().update_counts();
}

// Showing a statement is not work, so the first half expects no file. One row flagged as the
// user's is enough to create it, and the raw bytes are then compared, which fixes the order of the
// members as well as their values.
TEST_F(DraftsTest, NoFileUntilThereIsWorkThenEveryMemberInOrder) {
  auto& w = restart();
  show(w, session(month_rows()));
  EXPECT_FALSE(QFile::exists(draft_file()));
  EXPECT_FALSE(w.drafts().saved_at());

  auto& m = w.document().session()->recon->matches[2];
  m.ledger = QStringLiteral("Zomato Ltd – ₹ food");
  m.user = true;
  w.statement_view().update_counts();
  const QByteArray bytes = read_home(QStringLiteral("drafts/") + KEY + ".json");
  // Each row stands on a line of its own, under a quoted key.
  EXPECT_TRUE(bytes.startsWith("{\n\"rows\": {\n\""));
  EXPECT_TRUE(bytes.contains("\"ledger\": \"Zomato Ltd \\u2013 \\u20b9 food\""));
  EXPECT_TRUE(bytes.contains("\n\"created\": {},\n\"fixes\": {},\n\"posted\": {},\n\"added\": [],\n\"added_last\": 0,\n"
                             "\"dismissed\": [],\n"
                             "\"deleted\": [],\n\"company\": \"Acme Traders\",\n\"ledger\": \"HDFC Bank\",\n"
                             "\"answered_ledgers\": {}\n}"));
  ASSERT_TRUE(w.drafts().saved_at());
  // Compared with the recorded save time, not with the clock, so a minute turning over during the
  // test does no harm.
  EXPECT_TRUE(w.line_table().foot()->text().contains(QStringLiteral("auto-saved ") + w.drafts().saved_at()->toString("HH:mm")));
}

TEST_F(DraftsTest, WrittenOnlyWhenTheBytesChangeAndNeverWhilePaused) {
  auto& w = restart();
  show(w, session(month_rows()));
  w.document().session()->recon->matches[2].user = true;
  w.statement_view().update_counts();
  const ino_t first = inode(draft_file());
  w.statement_view().update_counts();  // a keystroke's refresh: nothing new
  EXPECT_EQ(inode(draft_file()), first);

  w.drafts().set_paused(true);
  w.document().session()->recon->matches[3].user = true;
  // Taken after the pause and before the refresh, so the check below shows that a paused refresh
  // leaves the shown save time alone too.
  const auto saved_at = w.drafts().saved_at();
  w.statement_view().update_counts();
  EXPECT_EQ(inode(draft_file()), first);
  EXPECT_EQ(w.drafts().saved_at(), saved_at);

  w.drafts().set_paused(false);
  // The decision on row 3 was made during the pause; it is not lost, but written by the first
  // refresh afterwards.
  w.statement_view().update_counts();
  EXPECT_NE(inode(draft_file()), first);  // replaced through a temporary file
  // A single entry means that no temporary file is left beside the draft.
  EXPECT_TRUE(QDir(in_home("drafts")).entryList(QDir::Files).size() == 1);
}

// Follows one failure through: a good save, a failed one that withdraws the saved time and gives a
// notice, a repeated failure that stays quiet, and a recovery.
TEST_F(DraftsTest, AFailedWriteIsNeverShownAsSaved) {
  auto& w = restart();
  show(w, session(month_rows()));
  w.document().session()->recon->matches[2].user = true;
  w.statement_view().update_counts();
  ASSERT_TRUE(w.drafts().saved_at());

  // The drafts folder cannot be written: a file stands in its place.
  QDir(in_home("drafts")).removeRecursively();
  write_home("drafts", "not a folder");
  // A new decision makes a write due; with unchanged bytes there would be nothing to save and so
  // nothing to fail.
  w.document().session()->recon->matches[3].user = true;
  w.statement_view().update_counts();
  EXPECT_FALSE(w.drafts().saved_at());
  EXPECT_FALSE(w.line_table().foot()->text().contains(QStringLiteral("auto-saved")));
  EXPECT_TRUE(w.frame().toast->msg->text().startsWith(QStringLiteral("Your changes could not be saved: ")));

  // Emptied by hand, so any text found after the next refresh would have to be a second notice.
  w.frame().toast->msg->clear();
  w.statement_view().update_counts();  // still failing: no second notice
  EXPECT_TRUE(w.frame().toast->msg->text().isEmpty());

  QFile::remove(in_home("drafts"));
  // Nothing was decided since the failure, yet this refresh writes the file: the unsaved change
  // stays due until a write succeeds.
  w.statement_view().update_counts();
  EXPECT_TRUE(w.drafts().saved_at());
  EXPECT_TRUE(QFile::exists(draft_file()));
}

TEST_F(DraftsTest, KillAndReopenRestoresEveryDecision) {
  auto& w = restart();
  show(w, session(month_rows()));
  decide(w);

  auto& again = restart();
  // Since no object is shared with the first window, the decisions can find their rows only
  // through what the draft stores.
  auto s = session(month_rows());  // the same file read afresh: new objects
  reopen(again, s);
  const auto& rows = s->recon->matches;
  EXPECT_EQ(rows[2].ledger, QStringLiteral("Staff Welfare"));
  EXPECT_EQ(rows[2].reason, QStringLiteral("assigned by you"));
  EXPECT_TRUE(rows[1].ledger.isEmpty());
  EXPECT_FALSE(rows[3].post);
  EXPECT_EQ(rows[4].status, QStringLiteral("NEW_VOUCHER"));
  EXPECT_EQ(rows[4].ledger, QStringLiteral("Bank Interest"));
  EXPECT_EQ(rows[5].status, QStringLiteral("MATCHED"));
  EXPECT_EQ(rows[5].reason, QStringLiteral("confirmed by you"));
  // Row 0 was posted but not decided by the user, and restoring must not turn it into a decision.
  EXPECT_FALSE(rows[0].user);
  for (int i : {1, 2, 3, 4, 5}) EXPECT_TRUE(rows[i].user) << i;
  EXPECT_EQ(again.tally_session().created().at(QStringLiteral("Staff Welfare")), QStringLiteral("Indirect Expenses"));
  EXPECT_EQ(again.line_table().model()->deleted, (QSet<int>{2}));
  EXPECT_EQ(again.drafts().lines().added_last, 42);
  EXPECT_EQ(again.line_table().model()->posted_keys.size(), 1u);
  // Row 0 also carries a posted mark from decide(); its match in Tally still comes first in the
  // status.
  EXPECT_EQ(again.line_table().model()->status(rows[0]), QStringLiteral("matched"));
}

// A decision on a line posted since is done with: restoring it is no news.
TEST_F(DraftsTest, LinesPostedSinceAreNotCountedAsRestored) {
  auto& w = restart();
  show(w, session(month_rows()));
  decide(w);
  const auto keys = zel::models::line_keys(w.document().session()->statement);
  // Row 2 now has both a decision and a posted mark, and the refresh below stores the two
  // together.
  w.line_table().model()->posted_keys.insert(keys.value(w.document().session()->recon->matches[2].txn.get()),
                                             QStringLiteral("01-05-2024 10:05"));
  w.statement_view().update_counts();

  auto& again = restart();
  auto s = session(month_rows());
  again.document().set_session(s);
  // Applied directly, without show(), to get at the count. Rows 1 to 5 hold decisions and row 2 is
  // posted, so 5 - 1 = 4 are reported.
  EXPECT_EQ(again.drafts()._apply_draft(), 4);
  EXPECT_EQ(s->recon->matches[2].ledger, QStringLiteral("Staff Welfare")) << "restored all the same";
}

// The second reading finds some rows in another state than when they were decided. A row matched
// in the meantime keeps what matching gave it; rows still open take the stored decision.
TEST_F(DraftsTest, StoredRowsApplyOnlyWhereMatchingLeftThemOpen) {
  auto& w = restart();
  show(w, session(month_rows()));
  decide(w);

  auto& again = restart();
  auto rows = month_rows();
  rows[2].status = QStringLiteral("MATCHED");   // now found in Tally
  rows[5].status = QStringLiteral("PROBABLE");  // stays probable only when not confirmed
  // Differs from the stored Staff Welfare, so the check below can tell which of the two won.
  rows[2].ledger = QStringLiteral("From Tally");
  auto s = session(rows);
  s->recon->matches[1].ledger = QStringLiteral("Proposed");
  // The draft holds an empty ledger and an empty type for this row. Filling in both here shows
  // that the two are treated differently.
  s->recon->matches[1].vch_type = QStringLiteral("Contra");
  again.document().set_session(s);
  const int restored = again.drafts()._apply_draft();
  // Rows 1, 3, 4 and 5 are restored. Row 2 is matched now, so its stored decision is passed over
  // and not counted.
  EXPECT_EQ(restored, 4);
  EXPECT_EQ(s->recon->matches[2].ledger, QStringLiteral("From Tally"));
  EXPECT_FALSE(s->recon->matches[2].user);
  EXPECT_TRUE(s->recon->matches[1].ledger.isEmpty());  // an empty stored ledger clears
  EXPECT_EQ(s->recon->matches[1].vch_type, QStringLiteral("Contra"));  // an empty type leaves it
  EXPECT_EQ(s->recon->matches[4].ledger, QStringLiteral("Bank Interest"));  // REVIEW read, stored as approved
  EXPECT_EQ(s->recon->matches[4].status, QStringLiteral("NEW_VOUCHER"));
}

// What concerns the file itself (corrected, dismissed and deleted lines) comes back under any
// company here. What concerns the books (decisions, created ledgers, posted marks) comes back only
// under the company and bank ledger it was made for.
TEST_F(DraftsTest, ADraftFromAnotherCompanyKeepsLinesButNoMarksOrLedgers) {
  auto& w = restart(QStringLiteral("Company A"));
  auto first = session(month_rows());
  show(w, first);
  auto& misread = *first->statement.txns[2];
  app::review::apply_correction(first->statement, misread, misread.date, QStringLiteral("UPI/Swiggy/food order"),
                                misread.debit, misread.credit, misread.balance);
  // The correction is made in the statement above and also recorded here; the record is what a
  // later reading has to work from.
  w.drafts().lines().fixes = Json{{"3", app::review::correction_record(misread)}};
  w.drafts().lines().dismissed = {zel::gaps::GAP_BASE + 5};
  decide(w);
  // Snapshot of the whole draft under Company A, for comparison after Company B has had the
  // statement open.
  const Json under_a = stored();

  auto& b = restart(QStringLiteral("Company B"));
  auto s = session(month_rows());
  reopen(b, s);
  EXPECT_EQ(s->statement.txns[2]->narration, QStringLiteral("UPI/Swiggy/food order"));  // the correction applies
  EXPECT_EQ(b.drafts().lines().dismissed, (std::set<int>{zel::gaps::GAP_BASE + 5}));
  for (const auto& m : s->recon->matches) EXPECT_FALSE(m.user);
  EXPECT_TRUE(b.tally_session().created().empty());
  EXPECT_TRUE(b.line_table().model()->posted_keys.empty());
  EXPECT_EQ(b.line_table().model()->deleted, (QSet<int>{2}));  // deleted lines belong to the file

  // Merely looking at it under B does not wipe what was decided under A.
  b.statement_view().update_counts();
  // Compares the complete content, so even one of A's marks dropped by B's refresh would show.
  EXPECT_EQ(stored(), under_a);

  // Another bank ledger of the same company is another context too.
  auto& a_other = restart(QStringLiteral("Company A"));
  // Same company and same lines; the bank ledger alone differs, and that is enough for nothing to
  // be restored.
  auto other = session(month_rows(), QStringLiteral("ICICI Bank"));
  a_other.document().set_session(other);
  EXPECT_EQ(a_other.drafts()._apply_draft(), 0);
  auto& a = restart(QStringLiteral("Company A"));
  auto same = session(month_rows());
  // Back in the original context, the decisions and the posted mark are still there after both
  // visits.
  reopen(a, same);
  EXPECT_EQ(same->recon->matches[2].ledger, QStringLiteral("Staff Welfare"));
  EXPECT_EQ(a.line_table().model()->posted_keys.size(), 1u);
}

TEST_F(DraftsTest, DeletedAndDismissedLinesFollowTheirKeysWhenLinesAreRenumbered) {
  auto& w = restart();
  std::vector<zel::models::Match> rows = month_rows();
  auto s = session(rows);
  show(w, s);
  w.line_table().model()->deleted = {3, 5};
  // A dismissed id is GAP_BASE plus a line number; GAP_BASE alone is stored as the word opening.
  // The set is ordered, so that one is written first.
  w.drafts().lines().dismissed = {zel::gaps::GAP_BASE + 4, zel::gaps::GAP_BASE};
  w.statement_view().update_counts();
  EXPECT_EQ(stored()["deleted"].size(), 2u);
  // Text rather than a number: a bare line number would point at the wrong line once the numbering
  // changes.
  EXPECT_TRUE(stored()["deleted"][0].is_string());
  EXPECT_EQ(stored()["dismissed"][0], "opening");

  // The next reading numbers every line ten higher and finds one more line first.
  auto& again = restart();
  std::vector<zel::models::Match> renumbered;
  renumbered.push_back(row(line(1, QDate(2024, 4, 1), QStringLiteral("OPENING CHARGES"), "10.00", "0"), rc::NEW_VOUCHER));
  // Each Match is copied, but txn is a pointer, so raising idx changes the transaction that the
  // copy in renumbered also uses.
  for (auto m : month_rows()) {
    m.txn->idx += 10;
    renumbered.push_back(m);
  }
  auto fresh = session(renumbered);
  again.document().set_session(fresh);
  again.drafts()._apply_draft();
  EXPECT_EQ(again.line_table().model()->deleted, (QSet<int>{13, 15}));
  // GAP_BASE + 4 moves to GAP_BASE + 14 with its line, while the opening entry belongs to no line
  // and stays at GAP_BASE.
  EXPECT_EQ(app::drafts::dismissed_ids(fresh->statement, stored()["dismissed"]),
            (std::set<int>{zel::gaps::GAP_BASE, zel::gaps::GAP_BASE + 14}));
}

TEST_F(DraftsTest, AnUnreadableDraftRestoresNothingAndIsKept) {
  QDir().mkpath(in_home("drafts"));
  // JSON cut off in the middle of a string, as a half-written file would be.
  write_home("drafts/" + KEY + ".json", "{\"rows\": {\"cut off");
  auto& w = restart();
  auto s = session(month_rows());
  // Queued before show(), since the damaged draft is met, and the notice given, during that call.
  prompts.then(QMessageBox::Ok);
  show(w, s);
  EXPECT_FALSE(s->recon->matches[2].user);
  // Moved aside as soon as it is met, and the user is told where.
  const QStringList kept = QDir(in_home("drafts")).entryList({KEY + ".json.unreadable-*"}, QDir::Files);
  ASSERT_EQ(kept.size(), 1);
  ASSERT_EQ(prompts.seen().size(), 1u);
  EXPECT_TRUE(prompts.seen()[0].text.startsWith(QStringLiteral("The saved work on this statement could not be restored")))
      << prompts.seen()[0].text;
  EXPECT_TRUE(prompts.seen()[0].text.contains(QDir::toNativeSeparators(in_home("drafts/" + kept[0]))))
      << prompts.seen()[0].text;
  s->recon->matches[2].user = true;
  w.statement_view().update_counts();
  // The new save went to a fresh file under the usual name; the copy set aside keeps its bytes
  // exactly.
  EXPECT_EQ(read_home("drafts/" + kept[0]), QByteArray("{\"rows\": {\"cut off"));
  EXPECT_TRUE(stored()["rows"].size() == 1);

  // Damaged while the statement is open: the next save keeps it and says so.
  write_home("drafts/" + KEY + ".json", "[1, 2");
  prompts.then(QMessageBox::Ok);
  // A further decision makes a save due, and that save is what comes upon the damaged file.
  s->recon->matches[3].user = true;
  w.statement_view().update_counts();
  ASSERT_EQ(prompts.seen().size(), 2u);
  EXPECT_TRUE(prompts.seen()[1].text.contains(QStringLiteral("had been damaged"))) << prompts.seen()[1].text;
  EXPECT_EQ(QDir(in_home("drafts")).entryList({KEY + ".json.unreadable-*"}, QDir::Files).size(), 2);
  // Both decisions are written, rows 2 and 3: the new draft is built from the open session, so the
  // damage on disk costs nothing.
  EXPECT_EQ(stored()["rows"].size(), 2u);
}

TEST_F(DraftsTest, SaveCommandSavesAndSaysHowFarTheWorkIs) {
  auto& w = restart();
  w.drafts().save_work();  // nothing shown: nothing happens
  EXPECT_TRUE(w.frame().toast->msg->text().isEmpty());
  show(w, session(month_rows()));
  // Without a decision there would be no work to store, and the file expected below would not
  // appear.
  w.document().session()->recon->matches[2].user = true;
  w.drafts().save_work();
  EXPECT_TRUE(QFile::exists(draft_file()));
  EXPECT_EQ(w.frame().toast->msg->text(),
            QStringLiteral("Saved · 2 of 6 done, 2 mapped not posted. Continue any time from Recent activity."));
}

// The register remembers lines posted from any file for a company and bank ledger. Here it is
// filled by hand under several file names, then applied to a statement whose rows read as ready,
// REVIEW, matched, already marked or placeholder.
TEST_F(DraftsTest, RegisterMarksEveryLineItHoldsWhateverItReadsNow) {
  auto& w = restart();
  auto rows = month_rows();
  rows.push_back(row(rows_fixtures::gap(200007, QDate(2024, 4, 29), "5.00", "0"), rc::NEW_VOUCHER));
  auto s = session(rows);
  s->pdf = QStringLiteral("/in/april.pdf");
  const auto keys = zel::models::line_keys(s->statement);
  // Enters the rows at the given positions as posted from the given file. Lines and keys are
  // gathered in one loop, so the two lists stay in step.
  const auto enter = [&](std::vector<int> at, const QString& file) {
    std::vector<zel::models::StatementTxn> lines;
    QStringList ks;
    for (int i : at) {
      lines.push_back(*s->recon->matches[i].txn);
      ks << keys.value(s->recon->matches[i].txn.get());
    }
    app::posted_register::add(QStringLiteral("Acme Traders"), QStringLiteral("HDFC Bank"), lines, ks, file);
  };
  enter({1, 4}, QStringLiteral("/old/march.pdf"));  // a ready line and one that now reads REVIEW
  enter({2}, QStringLiteral("/elsewhere/april.pdf"));  // same name, other folder
  enter({0, 6}, QStringLiteral("/old/feb.pdf"));  // matched in Tally, and the placeholder
  const QString already = keys.value(s->recon->matches[3].txn.get());
  enter({3}, QStringLiteral("/old/feb.pdf"));
  // An earlier mark on row 3, which the register also holds; it must be neither overwritten nor
  // counted.
  w.line_table().model()->posted_keys.insert(already, QStringLiteral("earlier"));

  w.document().set_session(s);
  // Called directly on a session that was set but not shown, so the marks below come from this one
  // step.
  w.statement_view()._apply_register();
  // The counts cover newly marked lines from other files. For feb.pdf, rows 0, 6 and 3 were
  // entered; 6 is a placeholder and 3 was already marked, which leaves 1. For march.pdf, rows 1
  // and 4 give 2. Row 2 came from a file of the same name as this statement, so april.pdf is not
  // listed.
  EXPECT_EQ(w.statement_view().from_register(),
            (std::vector<std::pair<QString, int>>{{"feb.pdf", 1}, {"march.pdf", 2}}));
  const auto& posted = w.line_table().model()->posted_keys;
  EXPECT_TRUE(posted.value(keys.value(s->recon->matches[1].txn.get())).endsWith(QStringLiteral(" from march.pdf")));
  EXPECT_TRUE(posted.contains(keys.value(s->recon->matches[4].txn.get())));  // REVIEW now, posted still
  // Row 2 was entered under this statement's own file name, so its mark names no other source.
  EXPECT_FALSE(posted.value(keys.value(s->recon->matches[2].txn.get())).contains(QStringLiteral(" from ")));
  EXPECT_TRUE(posted.contains(keys.value(s->recon->matches[0].txn.get())));
  EXPECT_FALSE(posted.contains(keys.value(s->recon->matches[6].txn.get())));  // a placeholder is never posted
  EXPECT_EQ(posted.value(already), QStringLiteral("earlier"));
  // The model is given the session before it is asked for a status; the posted mark then keeps row
  // 1 from being offered as ready.
  w.line_table().model()->load(s);
  EXPECT_NE(w.line_table().model()->status(s->recon->matches[1]), QStringLiteral("ready"));

  // Without a bank ledger nothing is marked.
  auto& other = restart();
  // The company still has its register entries, but they are filed by bank ledger too, and this
  // session has none to look them up by.
  other.document().set_session(session(month_rows(), QString()));
  other.statement_view()._apply_register();
  EXPECT_TRUE(other.statement_view().from_register().empty());
  EXPECT_TRUE(other.line_table().model()->posted_keys.empty());
}

}  // namespace
