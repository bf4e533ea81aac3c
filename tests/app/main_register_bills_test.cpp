// The bill choice for a receipt line, against the fake TallyPrime's bills:
// what it refuses, what the dialog's answer does to the line, and the
// bill-wise ledgers it learns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/bills_ui/bill_dialog.h"
#include "app/document/document.h"
#include "app/register_commands/register_commands.h"
#include "app/statement_page/line_table.h"
#include "tests/app/register_fixture.h"
#include "tests/support/fake_tally.h"

using namespace rows_fixtures;
using namespace app::rows;
using app::bills_ui::BillDialog;
namespace rc = zel::reconcile;

namespace {

const QDate D(2024, 6, 5);
const QString PARTY = QStringLiteral("Customer A & Co");
// Ending shared by the toast for a saved choice and the one for a removed choice.
const QString SAVED = QStringLiteral(" · checked with Tally again when you post");

// Builds a deposit: the amount goes in the last argument of line() and the payment side stays "0".
// With the defaults it is a new voucher on PARTY, the state in which a bill may be chosen.
zel::models::Match receipt(int idx, const char* amount, const QString& status = rc::NEW_VOUCHER,
                           const QString& ledger = PARTY) {
  return row(line(idx, D, QStringLiteral("NEFT-CUSTOMER A INV"), "0", amount), status, ledger);
}

// Runs the event loop until the dialog has finished reading, for at most 10 seconds. The macro
// returns without a value on a timeout, so this has to be a void function.
void wait_read(const BillDialog& dlg) { QTRY_VERIFY_WITH_TIMEOUT(!dlg.reading(), 10000); }

// The dialog's answer: the bills of these rows ticked, then confirmed.
ScriptedPrompts::DialogAnswer tick_and_confirm(std::vector<int> rows) {
  // The rows are captured by value because the answer runs later, when the dialog is executed and
  // this function has long returned.
  return [rows](QDialog* d) {
    auto* dlg = static_cast<BillDialog*>(d);
    // The ticks are positions in the list of bills, so the read has to finish before the first
    // one.
    wait_read(*dlg);
    for (int r : rows) dlg->_toggle(r);
    dlg->_confirm();
    return dlg->result();
  };
}

class BillChoice : public RegisterTest {
 protected:
  // The bills are added before a test connects its client, so the first read already includes
  // them.
  BillChoice() { tally.update_scenario([](test_support::FakeScenario& s) { add_bills(s.companies[0]); }); }

  // Three more bills of the party, so that five can pay one receipt.
  static void add_bills(test_support::FakeCompany& acme) {
    acme.bills.push_back({"INV-3", "2024-04-01", "-1000.00", "-1000.00", "0", PARTY});
    acme.bills.push_back({"INV-4", "2024-04-02", "-1000.00", "-1000.00", "0", PARTY});
    acme.bills.push_back({"INV-5", "2024-04-03", "-1000.00", "-1000.00", "0", PARTY});
  }

  // A matched statement of Acme Traders whose rows are `rows`, its client on the fake Tally.
  app::main::MainWindow& matched(std::vector<zel::models::Match> rows, bool bills_on = true) {
    // with_rows comes first because the settings, client and ledgers below are put on the window
    // and session it sets up.
    app::main::MainWindow& w = with_rows(std::move(rows));
    w.preferences().settings["bills_on"] = bills_on;
    w.document().session()->client.emplace(tally.url(), QStringLiteral("Acme Traders"));
    w.document().session()->cfg["tally"]["bank_ledger"] = "HDFC Bank";
    zel::tally::NameMap ledgers;
    for (const char* name : {"Rent", "HDFC Bank", "Customer A & Co", "Bank Charges"})
      ledgers.set(QString::fromUtf8(name), QStringLiteral("Group"));
    w.document().session()->ledgers = ledgers;
    return w;
  }

  // Gives a reference into the model's own rows, so a test can change a line in place. The row
  // counts from 0 while the idx given to receipt() starts at 1 here.
  zel::models::Match& m(int row) { return window->line_table().model()->matches()[row]; }

  test_support::FakeTally tally;
};

}  // namespace

TEST_F(BillChoice, RefusalsAreToastsAndChangeNothing) {
  auto review_payment = row(line(2, D, "CHQ PAID", "500.00", "0"), rc::REVIEW);
  auto gap_in = row(gap(3, D, "0", "700.00"), rc::NEW_VOUCHER);
  auto posted = receipt(5, "800.00");
  matched({receipt(1, "40000.00"), review_payment, gap_in, receipt(4, "600.00", rc::REVIEW), posted,
           receipt(6, "900.00", rc::MATCHED), receipt(7, "950.00", rc::PROBABLE),
           receipt(8, "990.00", rc::ALREADY_RECONCILED)});
  // This line still has the new-voucher status, so only its key among the posted ones can cause
  // the refusal.
  window->line_table().model()->posted_keys.insert(m(4).txn->key(), "01-06-2024 10:00");
  struct Case {
    const char* name;
    int row;  // -1: no current cell
    QString toast;
  };
  const QString in_tally = "Choose bill: already in Tally.";
  const std::vector<Case> cases = {
      {"no current line", -1, "Click the receipt line first, then press B."},
      {"a payment in review", 1,
       "Choose bill: only for receipts (deposits) for now - payments come in the next update."},
      {"a gap", 2, "Choose bill: add the missing line first."},
      {"a receipt in review", 3, "Choose bill: approve the amount first."},
      {"posted by the program", 4, in_tally},
      {"matched", 5, in_tally},
      {"probable", 6, in_tally},
      {"reconciled", 7, in_tally},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last four cases expect the same text, so a toast left over from the case before could
    // hide a missing one.
    window->frame().toast->hide();
    if (c.row < 0) window->line_table().table()->setCurrentIndex({});
    else make_current(c.row);
    // The key goes to the table, so the shortcut and the lookup of the current line are tested
    // together with the refusal.
    QTest::keyClick(window->line_table().table(), Qt::Key_B);
    EXPECT_EQ(toast_text(), c.toast);
  }
  EXPECT_FALSE(window->document().dirty());
  // Each refusal has to come before anything is asked of Tally.
  EXPECT_TRUE(tally.requests().empty());
}

TEST_F(BillChoice, OffOrUnmatchedOrWithoutAStatement) {
  matched({receipt(1, "40000.00")}, false);
  make_current(0);
  window->register_commands().choose_bills();
  EXPECT_EQ(toast_text(), "Bill-wise receipts are off - switch them on in Settings → Bill-wise receipts.");

  // Each step clears the refusal just seen and sets up the next one: first the setting, then the
  // unmatched preview, then no session at all.
  window->preferences().settings["bills_on"] = true;
  window->document().session()->preview_only = true;
  window->register_commands().choose_bills();
  EXPECT_EQ(toast_text(), "Choose bill: choose the bank ledger at the top so the statement is matched with Tally.");

  window->document().set_session(nullptr);
  // A row is handed over directly, yet without a session the answer is the same as for no current
  // line.
  window->register_commands().choose_bills(&m(0));
  EXPECT_EQ(toast_text(), "Click the receipt line first, then press B.");
  EXPECT_TRUE(tally.requests().empty());
}

TEST_F(BillChoice, FiveBillsFromTallyNameTheFirstThree) {
  matched({receipt(1, "43000.00")});
  m(0).post = false;
  // The answer is queued before the key press because the dialog opens and closes inside that key
  // press.
  prompts.then(tick_and_confirm({0, 1, 2, 3, 4}));
  make_current(0);
  QTest::keyClick(window->line_table().table(), Qt::Key_B);
  ASSERT_EQ(prompts.seen().back().kind, "exec");
  ASSERT_TRUE(m(0).alloc.has_value());
  EXPECT_EQ(m(0).alloc->party, PARTY);
  EXPECT_EQ(m(0).alloc->items.size(), 5u);
  // Three of the five bills are named and the other 5 - 3 = 2 become "+2".
  EXPECT_EQ(toast_text(), "₹43,000.00 against INV-1, INV-2, INV-3 +2" + SAVED);
  // The line's own party: only the bills and the mark change.
  EXPECT_FALSE(m(0).post);
  EXPECT_TRUE(m(0).user);
  EXPECT_TRUE(window->document().dirty());
  // The bill-wise ledgers were read once and are shared by the model.
  ASSERT_TRUE(window->document().session()->billwise.has_value());
  EXPECT_TRUE(window->document().session()->billwise->contains(PARTY));
  EXPECT_EQ(window->line_table().model()->billwise, window->document().session()->billwise);
}

TEST_F(BillChoice, ExactlyThreeBillsHaveNoRemainder) {
  matched({receipt(1, "3000.00")});
  // The oldest first: INV-1 and INV-2 are listed before the three new ones.
  prompts.then(tick_and_confirm({2, 3, 4}));
  window->register_commands().choose_bills(&m(0));
  EXPECT_EQ(toast_text(), "₹3,000.00 against INV-3, INV-4, INV-5" + SAVED);
}

TEST_F(BillChoice, BillsOfAnotherPartySetThePostFlag) {
  matched({receipt(1, "1000.00", rc::NEW_VOUCHER, "Rent")});
  // Starts unticked, so the true expected below can only come from taking bills of a party other
  // than the line's ledger, "Rent".
  m(0).post = false;
  prompts.then([](QDialog* d) {
    auto* dlg = static_cast<BillDialog*>(d);
    wait_read(*dlg);
    dlg->party->setCurrentText(PARTY);
    // Changing the party needs a second read, and the tick has to wait for it, or position 2 would
    // refer to the earlier list. In PARTY's list position 2 is INV-3, whose 1000.00 equals the
    // receipt.
    dlg->load();
    wait_read(*dlg);
    dlg->_toggle(2);
    dlg->_confirm();
    return dlg->result();
  });
  window->register_commands().choose_bills(&m(0));
  ASSERT_TRUE(m(0).alloc.has_value());
  EXPECT_EQ(m(0).alloc->party, PARTY);
  EXPECT_TRUE(m(0).post);
  EXPECT_TRUE(m(0).user);
}

TEST_F(BillChoice, CancelOrNothingTickedLeavesTheLine) {
  matched({receipt(1, "1000.00")});
  // The two answers are used in order, one for each pass of the loop: first a cancel, then an
  // accept that never went through _confirm and so carries no bills.
  prompts.then([](QDialog*) { return int(QDialog::Rejected); }).then([](QDialog* d) {
    d->accept();
    return d->result();
  });
  for (int i = 0; i < 2; ++i) {
    window->frame().toast->hide();
    window->register_commands().choose_bills(&m(0));
    EXPECT_FALSE(m(0).alloc.has_value());
    EXPECT_FALSE(m(0).user);
    EXPECT_FALSE(window->document().dirty());
    EXPECT_EQ(toast_text(), QString());
  }
  // Holds when the drafts folder is missing and also when it exists but is empty.
  EXPECT_FALSE(QFileInfo::exists(in_home("drafts")) && !QDir(in_home("drafts")).isEmpty());
}

TEST_F(BillChoice, RemovingTheChoice) {
  auto line0 = receipt(1, "1000.00");
  // The choice is on the line before the window gets it, so the test begins with an unchanged
  // document.
  line0.alloc = zel::bills::Allocation{PARTY, {{"INV-1", dec("1000.00")}}};
  matched({line0});
  prompts.then([](QDialog* d) {
    auto* dlg = static_cast<BillDialog*>(d);
    wait_read(*dlg);
    dlg->_remove();
    return dlg->result();
  });
  window->register_commands().choose_bills(&m(0));
  EXPECT_FALSE(m(0).alloc.has_value());
  // Removing a choice marks the line as the user's own, just as making one does.
  EXPECT_TRUE(m(0).user);
  EXPECT_EQ(toast_text(), "Bill choice removed" + SAVED);
}

TEST_F(BillChoice, TallyNotAnsweringTheBillwiseQueryStillOpensTheDialog) {
  matched({receipt(1, "1000.00")});
  // Stopped only after the client has its address, so the session looks connected and the failure
  // shows up in the reads themselves.
  tally.stop_listening();
  bool opened = false;
  prompts.then([&](QDialog* d) {
    opened = true;
    auto* dlg = static_cast<BillDialog*>(d);
    wait_read(*dlg);
    return int(QDialog::Rejected);
  });
  window->register_commands().choose_bills(&m(0));
  EXPECT_TRUE(opened);
  // A failed read leaves no value at all, which differs from a read that found no bill-wise
  // ledgers.
  EXPECT_FALSE(window->document().session()->billwise.has_value());
  // No override cursor may remain once the failed read is over.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BillChoice, AStatementMatchedAgainMeanwhileIsNotChanged) {
  matched({receipt(1, "25000.00")});
  // Kept so that the old session's line can still be checked after the document has moved to
  // another one.
  auto before = window->document().session();
  prompts.then([this](QDialog* d) {
    auto* dlg = static_cast<BillDialog*>(d);
    wait_read(*dlg);
    dlg->_toggle(0);
    dlg->_confirm();
    // A match job finished while the dialog was open.
    window->document().set_session(rows_fixtures::session({receipt(1, "25000.00")}));
    return dlg->result();
  });
  window->register_commands().choose_bills(&before->recon->matches[0]);
  EXPECT_FALSE(before->recon->matches[0].alloc.has_value());
  EXPECT_FALSE(window->document().dirty());
  EXPECT_EQ(toast_text(), "The statement was matched again meanwhile - choose the bill again.");
}
