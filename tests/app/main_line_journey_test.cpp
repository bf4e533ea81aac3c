// Line changes through the real window and the real load path: a statement
// file read and matched with the fake TallyPrime, changed through the line
// actions (dialogs answered through the prompts seam), then matched again,
// opened again in the same window and opened again after a restart.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <set>

#include "app/dialogs/post_dialog.h"
#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/line_actions/line_actions.h"
#include "app/opening/opening.h"
#include "app/posting/posting.h"
#include "app/register_commands/register_commands.h"
#include "app/review/add_line_dialog.h"
#include "app/review/correct_dialog.h"
#include "app/rows/columns.h"
#include "app/rows/filter.h"
#include "app/services/job_gate.h"
#include "app/statement_page/line_table.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/register_grid.h"
#include "tests/app/main_opening_support.h"
#include "tests/support/qt_print.h"
#include "zel/books/reconcile.h"
#include "zel/checks/gaps.h"
#include "zel/pipeline/session.h"
#include "zel/tally/imports.h"

using app::main::MainWindow;
using zel::models::Match;
namespace rc = zel::reconcile;

namespace {

// True when no two lines of the statement share an id.
bool ids_unique(const zel::models::Statement& st) {
  std::set<int> seen;
  for (const auto& t : st.txns)
    if (!seen.insert(t->idx).second) return false;
  return true;
}

}  // namespace

class LineJourney : public OpeningTest {
 protected:
  // The statement file read and matched in a new window.
  MainWindow& opened() {
    pdf = text_pdf("june.pdf");
    return open_again();
  }
  // The window is closed and the same file is opened in a new one: only
  // what is on disk comes back.
  MainWindow& restarted() {
    window.reset();
    return open_again();
  }
  MainWindow& open_again() {
    const bool fresh = !window;
    auto& w = fresh ? tally_window() : *window;
    // The deferred start connects to TallyPrime and reads its companies and ledgers.
    if (fresh) clock.advance(50);
    EXPECT_EQ(w.tally_session().ledger_box()->currentText(), "HDFC Bank");
    EXPECT_TRUE(w.tally_session().tally_ledgers().contains("Rent"));
    w.opening().load_pdf(pdf);
    EXPECT_TRUE(w.document().session() && w.document().session()->recon);
    EXPECT_FALSE(w.job_gate().gate_busy());
    return w;
  }

  Match* row_of(int idx) const {
    for (Match& m : window->document().session()->recon->matches)
      if (m.txn->idx == idx) return &m;
    return nullptr;
  }
  // The first line of the statement that is a new voucher without a real ledger,
  // after the line `after` (an id).
  int new_line_after(int after = -1) const {
    bool past = after < 0;
    for (const Match& m : window->document().session()->recon->matches) {
      if (past && m.status == rc::NEW_VOUCHER && m.txn->origin != u"gap" && !window->line_table().model()->has_real_ledger(m))
        return m.txn->idx;
      if (m.txn->idx == after) past = true;
    }
    return -1;
  }

  // The register's current line becomes `idx`, the ticks untouched.
  void make_current(int idx) {
    MainWindow& w = *window;
    for (int r = 0; r < w.line_table().proxy()->rowCount(); ++r) {
      const QModelIndex at = w.line_table().proxy()->index(r, app::rows::C_DATE);
      if (w.line_table().model()->matches()[static_cast<std::size_t>(w.line_table().proxy()->mapToSource(at).row())].txn->idx == idx) {
        w.line_table().table()->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
        return;
      }
    }
    ADD_FAILURE() << "line " << idx << " is not shown";
  }
  // The menu of a right-click on line `idx`.
  std::unique_ptr<QMenu> menu_on(int idx) {
    make_current(idx);
    return window->line_actions()._row_menu_at(window->line_table().table()->visualRect(window->line_table().table()->currentIndex()).center());
  }
  static void trigger(const QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions())
      if (a->text() == text) return a->trigger();
    ADD_FAILURE() << "no entry " << text.toStdString();
  }
  // Answers the add-line dialog with a deposit.
  void answer_added(const QString& narration, const QString& credit, const QString& title = "Add a line") {
    prompts.then([=](QDialog* d) {
      auto* a = dynamic_cast<app::review::AddLineDialog*>(d);
      EXPECT_NE(a, nullptr);
      if (!a) return 0;
      EXPECT_EQ(a->windowTitle(), title);
      a->narr()->setText(narration);
      a->credit()->setText(credit);
      a->ok()->click();
      return d->result();
    });
  }

  // Maps the line through the bulk apply, as the map-ledger dialog does.
  void map(int idx, const QString& ledger) {
    MainWindow& w = *window;
    w.line_table().sel_ids() = {idx};
    w.line_table()._reselect();
    w.register_commands().bulk_ledger()->setEditText(ledger);
    w.register_commands().remember()->setChecked(false);
    w.register_commands().apply_bulk();
  }

  QString pdf;
};

// A corrected line, an added line and a deleted line, each with the user's
// ledger decision, come back as they were after every way back to the
// statement.
TEST_F(LineJourney, CorrectedAddedAndDeletedLinesSurviveARematchAndAReopen) {
  MainWindow& w = opened();
  const int corrected = new_line_after();
  const int anchor = new_line_after(corrected);
  const int deleted = new_line_after(anchor);
  ASSERT_GT(deleted, 0);
  const std::size_t read_lines = w.document().session()->statement.txns.size();

  // The correction: a misread narration, on a line the user has mapped,
  // opened with F2 on the current line.
  map(corrected, "Rent");
  ASSERT_EQ(row_of(corrected)->ledger, "Rent");
  const QString fixed = row_of(corrected)->txn->narration + " CORRECTED";
  prompts.then([fixed](QDialog* d) {
    auto* c = dynamic_cast<app::review::CorrectDialog*>(d);
    EXPECT_NE(c, nullptr);
    if (!c) return 0;
    c->narr()->setText(fixed);
    c->ok()->click();
    return d->result();
  });
  make_current(corrected);
  QTest::keyClick(w.line_table().table(), Qt::Key_F2);
  ASSERT_EQ(row_of(corrected)->txn->narration, fixed) << "the re-match shows the corrected line";

  // The added line, above the current line, mapped by the user.
  answer_added("CASH DEPOSIT BRANCH", "250");
  make_current(anchor);
  w.register_commands()._add_above_current();
  ASSERT_EQ(w.drafts().lines().added.size(), 1u);
  const int added = w.drafts().lines().added[0]["id"].get<int>();
  EXPECT_EQ(added, zel::gaps::ADDED_BASE + 1);
  ASSERT_NE(row_of(added), nullptr) << "the re-match shows the added line";
  map(added, "Sales");

  // The deleted line, mapped before it was deleted from the row menu.
  map(deleted, "Bank Charges");
  w.line_actions().table_clear();
  prompts.then(QMessageBox::Yes);
  trigger(*menu_on(deleted), "Delete from the list (1)");
  ASSERT_EQ(w.line_table().model()->deleted, QSet<int>{deleted});

  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    MainWindow& v = *window;
    const Match* c = row_of(corrected);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->txn->narration, fixed);
    EXPECT_EQ(c->ledger, "Rent");
    EXPECT_TRUE(c->user);
    EXPECT_TRUE(v.drafts().lines().fixes.contains(std::to_string(corrected)));

    const Match* a = row_of(added);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->txn->origin, "added");
    EXPECT_EQ(a->txn->narration, "CASH DEPOSIT BRANCH");
    EXPECT_EQ(a->txn->credit, zel::Decimal::from_text(u"250"));
    EXPECT_EQ(a->ledger, "Sales");
    EXPECT_TRUE(a->user);
    // Directly above the line it was added above (placeholders aside).
    const auto& txns = v.document().session()->statement.txns;
    auto at = std::find(txns.begin(), txns.end(), a->txn);
    ASSERT_NE(at, txns.end());
    ++at;
    while (at != txns.end() && zel::gaps::is_gap(**at)) ++at;
    ASSERT_NE(at, txns.end());
    EXPECT_EQ((*at)->idx, anchor);

    // Every line once, the added one included, and nothing else added.
    EXPECT_TRUE(ids_unique(v.document().session()->statement));
    int real = 0;
    for (const auto& t : txns) real += !zel::gaps::is_gap(*t);
    EXPECT_EQ(real, static_cast<int>(read_lines) + 1);

    const Match* d = row_of(deleted);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(v.line_table().model()->deleted, QSet<int>{deleted});
    EXPECT_EQ(d->ledger, "Bank Charges") << "a deleted line keeps its mapping";
    const std::vector<int> shown = v.line_table()._vis_ids();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), deleted), 0) << "hidden from the list";
  };
  check("after the changes");

  w.opening().reanalyse();
  check("matched again");

  open_again();
  check("opened again");

  restarted();
  check("opened after a restart");

  // Posting the three lines sends the corrected and the added line as they
  // now read; the deleted line stays out of Tally.
  const auto keys = zel::models::line_keys(window->document().session()->statement);
  const auto key_of = [&](int idx) { return keys.value(row_of(idx)->txn.get()); };
  const std::map<int, QString> sent = {
      {corrected, key_of(corrected)}, {added, key_of(added)}, {deleted, key_of(deleted)}};
  prompts.then([](QDialog* d) {
    static_cast<app::dialogs::PostDialog*>(d)->backup->setChecked(true);
    return int(QDialog::Accepted);
  });
  window->posting().do_post(std::set<int>{corrected, added, deleted});
  std::map<int, QString> in_tally;
  for (const auto& voucher : tally->scenario().companies[0].vouchers)
    for (const auto& [idx, key] : sent)
      if (voucher.narration.endsWith(zel::tally::narration_marker(key))) in_tally[idx] = voucher.narration;
  EXPECT_EQ(in_tally.size(), 2u);
  EXPECT_TRUE(in_tally[corrected].startsWith(fixed)) << in_tally[corrected].toStdString();
  EXPECT_TRUE(in_tally[added].startsWith("CASH DEPOSIT BRANCH")) << in_tally[added].toStdString();
  EXPECT_FALSE(in_tally.contains(deleted));
}

// Added lines keep their ids across restarts, and an id once given is never
// given again, even after its line was removed and the statement reopened.
TEST_F(LineJourney, AddedLineIdsNeverRepeatAcrossReopening) {
  opened();
  const int anchor = new_line_after();
  answer_added("CASH DEPOSIT ONE", "100");
  make_current(anchor);
  window->register_commands()._add_above_current();
  ASSERT_NE(row_of(zel::gaps::ADDED_BASE + 1), nullptr);

  restarted();
  ASSERT_NE(row_of(zel::gaps::ADDED_BASE + 1), nullptr);
  make_current(zel::gaps::ADDED_BASE + 1);
  window->register_commands()._remove_current_added();
  EXPECT_EQ(row_of(zel::gaps::ADDED_BASE + 1), nullptr);

  restarted();
  EXPECT_EQ(row_of(zel::gaps::ADDED_BASE + 1), nullptr) << "a removed line stays removed";
  answer_added("CASH DEPOSIT TWO", "200");
  make_current(anchor);
  window->register_commands()._add_above_current();
  const int second = zel::gaps::ADDED_BASE + 2;
  ASSERT_NE(row_of(second), nullptr);
  EXPECT_EQ(row_of(second)->txn->narration, "CASH DEPOSIT TWO");

  // Edited after a restart: the same id, the same place.
  restarted();
  answer_added("CASH DEPOSIT TWO BRANCH", "200", "Edit added line");
  make_current(second);
  QTest::keyClick(window->line_table().table(), Qt::Key_F2);
  restarted();
  ASSERT_EQ(window->drafts().lines().added.size(), 1u);
  EXPECT_EQ(window->drafts().lines().added[0]["id"], second);
  EXPECT_EQ(window->drafts().lines().added[0]["before"], anchor);
  const Match* edited = row_of(second);
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(edited->txn->narration, "CASH DEPOSIT TWO BRANCH");
  EXPECT_TRUE(ids_unique(window->document().session()->statement));
}

// Adding, editing or removing a line rebuilds every added line of the
// statement: the user's decision on an added line stays with it.
TEST_F(LineJourney, AnAddedLineKeepsItsLedgerWhileOtherLinesChange) {
  opened();
  const int first_anchor = new_line_after();
  const int second_anchor = new_line_after(first_anchor);
  const int first = zel::gaps::ADDED_BASE + 1;
  const int second = zel::gaps::ADDED_BASE + 2;
  answer_added("CASH DEPOSIT ONE", "100");
  make_current(first_anchor);
  window->register_commands()._add_above_current();
  map(first, "Sales");

  const auto ledger_of = [&](int idx) {
    const Match* m = row_of(idx);
    return m ? m->ledger : QString("(no line)");
  };
  answer_added("CASH DEPOSIT TWO", "200");
  make_current(second_anchor);
  window->register_commands()._add_above_current();
  ASSERT_NE(row_of(second), nullptr);
  EXPECT_EQ(ledger_of(first), "Sales") << "another line added";
  map(second, "Rent");

  answer_added("CASH DEPOSIT ONE BRANCH", "100", "Edit added line");
  make_current(first);
  QTest::keyClick(window->line_table().table(), Qt::Key_F2);
  EXPECT_EQ(row_of(first)->txn->narration, "CASH DEPOSIT ONE BRANCH");
  EXPECT_EQ(ledger_of(first), "Sales") << "the line itself edited";

  make_current(second);
  window->register_commands()._remove_current_added();
  EXPECT_EQ(row_of(second), nullptr);
  EXPECT_EQ(ledger_of(first), "Sales") << "another added line removed";
  // The removed line's decision goes with it: the draft keeps the first line's only.
  const auto draft = app::drafts::read(window->drafts()._draft_path());
  ASSERT_TRUE(draft);
  EXPECT_EQ((*draft)["rows"].size(), 1u) << (*draft)["rows"].dump();

  restarted();
  EXPECT_EQ(ledger_of(first), "Sales") << "opened after a restart";
  EXPECT_TRUE(row_of(first)->user);
}
