// The receipt bill allocation dialog over fixture bills and over the fake
// TallyPrime: reading, ticking, the spreading and what it refuses.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "app/bills_ui/bill_dialog.h"
#include "app/theme/theme.h"
#include "tests/app/rows_fixtures.h"
#include "tests/support/fake_tally.h"
#include "zel/tally/client.h"
#include "zel/tally/error.h"

using app::bills_ui::BillDialog;
using zel::bills::Allocation;
using zel::bills::Bill;
using namespace rows_fixtures;

namespace {

// The date that receipt() puts on its lines. A bill dated later than this draws the remark about
// bills newer than the receipt.
const QDate D(2024, 6, 5);
const QString PARTY = QStringLiteral("Customer A & Co");

// Amounts are given as decimal text. A date or original amount left out stays unset on the Bill,
// and the dialog then shows a blank cell instead of a zero or a made-up date.
Bill bill(const char* name, const char* pending, std::optional<QDate> date = std::nullopt,
          const char* original = nullptr, int overdue = 0) {
  Bill b;
  b.name = QString::fromUtf8(name);
  b.pending = dec(pending);
  b.bill_date = date;
  if (original) b.original = dec(original);
  b.overdue_days = overdue;
  return b;
}

// The narration holds markup characters on purpose. An empty ledger gives a line whose party is
// not known yet, so the dialog has nothing to read when it opens.
zel::models::Match receipt(const char* amount, const QString& ledger = PARTY) {
  return row(line(7, D, QStringLiteral("NEFT-ACME <b>TRADERS</b> INV PAYMENT"), "0", amount),
             zel::reconcile::NEW_VOUCHER, ledger);
}

// A loader over fixed bills that counts its calls.
struct Loader {
  std::vector<Bill> bills;
  // Shared and atomic: the function from fetch() holds the same counter as the Loader, and the
  // dialog runs that function away from the test's thread.
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  BillDialog::Fetch fetch() const {
    // Bills and counter are captured by value, so the function outlives its Loader. Tests rely on
    // this when they pass Loader{FOUR}.fetch() from a temporary.
    return [bills = bills, calls = calls](const QString&) {
      ++*calls;
      return bills;
    };
  }
};

// The macro runs the event loop while it waits, which lets the finished read reach the dialog. A
// plain sleep would leave reading() true.
void wait_read(const BillDialog& dlg) { QTRY_VERIFY_WITH_TIMEOUT(!dlg.reading(), 10000); }

// Oldest first, with 10500.00 pending in all. INV-2 is already part-paid, 3000.00 of 5000.00.
// INV/3 and the lower-case inv-4 differ in spelling for the search test, and inv-4 has neither
// date nor original amount.
const std::vector<Bill> FOUR = {bill("INV-1", "4000.00", QDate(2024, 3, 1), "4000.00", 35),
                                bill("INV-2", "3000.00", QDate(2024, 3, 20), "5000.00"),
                                bill("INV/3", "2500.00", QDate(2024, 4, 2)), bill("inv-4", "1000.00")};

// Flips each row in the order given, so naming a row that is already ticked unticks it.
void tick(BillDialog& dlg, std::initializer_list<int> rows) {
  for (int r : rows) dlg._toggle(r);
}

}  // namespace

// The constructor itself starts the read when the line has a ledger, so reading() is true before
// any event is handled and the loader is called exactly once.
TEST(BillDialog, OpensWithTheLinesPartyReadAndTheTableFilled) {
  app::theme::use("light");
  Loader loader{FOUR};
  auto m = receipt("5500.00");
  BillDialog dlg(m, {PARTY, "Rent"}, loader.fetch());
  EXPECT_EQ(dlg.windowTitle(), "Receipt bill allocation");
  EXPECT_TRUE(dlg.reading());
  EXPECT_TRUE(dlg.info->text().startsWith("Reading the bills of Customer A & Co from Tally…"));
  wait_read(dlg);
  EXPECT_EQ(*loader.calls, 1);
  EXPECT_EQ(dlg.loaded_for, PARTY);
  ASSERT_EQ(dlg.table->rowCount(), 4);
  EXPECT_EQ(dlg.info->text(), "4 pending bill(s). Tick the bill(s) this receipt pays - the amount is spread oldest first.");
  EXPECT_EQ(dlg.info->styleSheet(), "");
  EXPECT_EQ(dlg.table->item(0, 2)->text(), "01-03-2024");
  EXPECT_EQ(dlg.table->item(0, 3)->text(), "4,000.00");
  EXPECT_EQ(dlg.table->item(0, 5)->text(), "35 days");
  // inv-4 has no date, no original amount and no overdue days, so these cells stay blank.
  EXPECT_EQ(dlg.table->item(3, 2)->text(), "");
  EXPECT_EQ(dlg.table->item(3, 3)->text(), "");
  EXPECT_EQ(dlg.table->item(3, 5)->text(), "");
  EXPECT_EQ(dlg.table->item(0, 0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(dlg.s_state->text(), "No bill ticked");
  EXPECT_EQ(dlg.s_alloc->text(), "Allocated <b>₹0.00</b>");
  EXPECT_EQ(dlg.s_left->text(), "Not allocated <b>₹5,500.00</b>");
  EXPECT_FALSE(dlg.ok->isEnabled());
  // The remove button exists only when the line already carries an allocation, so code that uses
  // it must allow for null.
  EXPECT_EQ(dlg.remove_btn, nullptr);
}

// With no ledger on the line nothing is read on opening. A party of spaces counts as none, so
// load() refuses it and the loader is never called.
TEST(BillDialog, WithoutALedgerItAsksForTheParty) {
  Loader loader{FOUR};
  auto m = receipt("100.00", QString());
  BillDialog dlg(m, {PARTY}, loader.fetch());
  EXPECT_FALSE(dlg.reading());
  EXPECT_EQ(dlg.info->text(), "Choose the party this money came from, then Show bills.");
  dlg.party->setEditText("   ");
  dlg.load();
  EXPECT_EQ(dlg.info->text(), "Choose the party first.");
  EXPECT_EQ(*loader.calls, 0);
}

// Equal amounts are only a hint: the matching rows turn bold and get a tool tip, yet every box
// stays unticked, even when a single bill matches.
TEST(BillDialog, SameAmountBillsAreMarkedNeverTicked) {
  struct Case {
    std::vector<Bill> bills;
    QString info;
  };
  // "500.00" and "500" must count as the same amount, so the comparison is by decimal value and
  // not by text. The last case has no rows and checks only the message.
  const Case cases[] = {
      {{bill("A", "500.00"), bill("B", "500"), bill("C", "90.00")},
       "2 bills have the same amount as this receipt (shown in bold). Korvane does not choose between them - tick "
       "the right one."},
      {{bill("A", "500.00"), bill("B", "90.00")},
       "One bill has the same amount (shown in bold). Tick it if it is the bill this receipt pays."},
      {{},
       "Customer A & Co has no pending bills in Tally. Post the receipt without a bill, or check the party (and "
       "that 'Maintain balances bill-by-bill' is on for it in Tally)."},
  };
  app::theme::use("light");
  for (const Case& c : cases) {
    auto m = receipt("500.00");
    BillDialog dlg(m, {PARTY}, Loader{c.bills}.fetch());
    wait_read(dlg);
    EXPECT_EQ(dlg.info->text(), c.info);
    for (int r = 0; r < dlg.table->rowCount(); ++r) {
      EXPECT_EQ(dlg.table->item(r, 0)->checkState(), Qt::Unchecked);
      const bool same = c.bills[static_cast<size_t>(r)].pending == dec("500");
      EXPECT_EQ(dlg.table->item(r, 4)->font().bold(), same);
      EXPECT_EQ(!dlg.table->item(r, 4)->toolTip().isEmpty(), same);
    }
  }
}

// The core zel::bills::fill is the reference here, so the dialog cannot drift into spreading rules
// of its own.
TEST(BillDialog, SpreadsTheReceiptExactlyAsTheCoreFillDoes) {
  app::theme::use("light");
  const std::vector<std::vector<int>> tick_sets = {{}, {0}, {3}, {0, 1}, {1, 0}, {0, 1, 2, 3}, {2, 3}, {3, 2, 1}};
  // Against 10500.00 pending, 5500.00 ends inside the second bill, 4000.00 pays the first exactly,
  // 12000.00 is more than all four together, and 0.015 is finer than two decimals.
  for (const char* amount : {"5500.00", "4000.00", "12000.00", "0.015"}) {
    for (const auto& set : tick_sets) {
      auto m = receipt(amount);
      BillDialog dlg(m, {PARTY}, Loader{FOUR}.fetch());
      wait_read(dlg);
      std::vector<Bill> picked;
      // Rows are ticked and collected in table order, whatever order the set names, so {0, 1} and
      // {1, 0} expect the same spread.
      for (int r = 0; r < 4; ++r)
        if (std::find(set.begin(), set.end(), r) != set.end()) {
          dlg._toggle(r);
          picked.push_back(FOUR[static_cast<size_t>(r)]);
        }
      const auto items = zel::bills::fill(dec(amount), picked);
      const auto got = dlg.allocation();
      // When the core fill gives no items, allocation() must return nothing at all, not an
      // allocation with an empty list.
      if (items.empty()) {
        EXPECT_FALSE(got) << amount;
        continue;
      }
      ASSERT_TRUE(got);
      EXPECT_EQ(got->party, PARTY);
      EXPECT_EQ(got->items, items) << amount;
    }
  }
}

// Follows one 5500.00 receipt through the summary states as ticks change, and with them when OK
// may be pressed.
TEST(BillDialog, SummaryStatesAndTheConfirmRules) {
  app::theme::use("light");
  auto m = receipt("5500.00");
  BillDialog dlg(m, {PARTY}, Loader{FOUR}.fetch());
  wait_read(dlg);

  // One bill above the receipt: it takes everything and stays part-paid.
  tick(dlg, {0});
  // INV-1 takes its full 4000.00, which leaves 1500.00 of the receipt without a bill, so
  // confirming is refused.
  EXPECT_EQ(dlg.table->item(0, 6)->text(), "4,000.00");
  EXPECT_EQ(dlg.s_state->text(), "Partly allocated - tick more bills");
  EXPECT_TRUE(dlg.s_state->styleSheet().contains("background:#FDF4E3;"));
  EXPECT_FALSE(dlg.ok->isEnabled());
  // Called directly because the button is disabled: _confirm() has to refuse by itself, leaving
  // the dialog open and the result unset.
  dlg._confirm();
  EXPECT_EQ(dlg.result(), 0);
  EXPECT_FALSE(dlg.result_alloc);

  tick(dlg, {1});
  // 5500.00 less 4000.00 leaves 1500.00 for INV-2. Its pending 3000.00 is only half covered, hence
  // amber and the tool tip, while the fully paid INV-1 is green.
  EXPECT_EQ(dlg.table->item(1, 6)->text(), "1,500.00");
  EXPECT_EQ(dlg.table->item(1, 6)->foreground().color(), QColor(app::theme::AMBER));
  EXPECT_EQ(dlg.table->item(1, 6)->toolTip(), "Part payment - ₹1,500.00 stays pending");
  EXPECT_EQ(dlg.table->item(0, 6)->foreground().color(), QColor(app::theme::GREEN));
  EXPECT_EQ(dlg.s_state->text(), "✓ Fully allocated");
  EXPECT_EQ(dlg.s_alloc->text(), "Allocated <b>₹5,500.00</b>");
  EXPECT_EQ(dlg.s_left->text(), "Not allocated <b>₹0.00</b>");
  EXPECT_TRUE(dlg.ok->isEnabled());

  // Two more ticked bills get nothing: only two names are listed, ok is off.
  tick(dlg, {2, 3});
  EXPECT_EQ(dlg.s_state->text(), "✓ Fully allocated · INV/3, inv-4 gets nothing (receipt used up)");
  // The receipt is fully allocated, but a ticked bill that receives nothing is enough to switch
  // the button off.
  EXPECT_FALSE(dlg.ok->isEnabled());
  EXPECT_EQ(dlg.table->item(2, 6)->text(), "");

  // Unticking the part-paid bill takes its amount, colour and tool tip away.
  tick(dlg, {1});
  EXPECT_EQ(dlg.table->item(1, 6)->text(), "");
  EXPECT_EQ(dlg.table->item(1, 6)->toolTip(), "");
  // The 1500.00 freed by INV-2 moves on to the next ticked bill, INV/3; every change of ticks
  // spreads the whole receipt again.
  EXPECT_EQ(dlg.table->item(2, 6)->text(), "1,500.00");

  dlg.clear();
  EXPECT_EQ(dlg.s_state->text(), "No bill ticked");
  EXPECT_TRUE(dlg._picked().empty());
}

TEST(BillDialog, ABillDatedAfterTheReceiptIsRemarked) {
  app::theme::use("light");
  auto m = receipt("3000.00");  // received 05-06-2024
  const std::vector<Bill> bills = {bill("INV-OLD", "3000.00", QDate(2024, 5, 1)),
                                   bill("INV-NEW", "3000.00", QDate(2025, 1, 9))};
  BillDialog dlg(m, {PARTY}, Loader{bills}.fetch());
  wait_read(dlg);
  tick(dlg, {0});
  EXPECT_EQ(dlg.s_state->text(), "✓ Fully allocated");
  // This unticks INV-OLD and ticks INV-NEW, so only the later-dated bill is left to pay 3000.00.
  tick(dlg, {0, 1});
  EXPECT_EQ(dlg.s_state->text(), "✓ Fully allocated · dated after this receipt of 05-06-2024: INV-NEW (09-01-2025) - "
                                  "check it is the right bill");
  EXPECT_TRUE(dlg.s_state->styleSheet().contains("background:" + app::theme::AMBER_SOFT));
  EXPECT_TRUE(dlg.ok->isEnabled()) << "a remark, not a refusal";
}

// The ticks belong to the party whose bills were read, not to the text now in the box. Confirming
// under another name would book one party's bills against another.
TEST(BillDialog, ChangedPartyIsRefusedUntilItsBillsAreRead) {
  auto m = receipt("4000.00");
  BillDialog dlg(m, {PARTY, "Other Party"}, Loader{FOUR}.fetch());
  wait_read(dlg);
  tick(dlg, {0});
  dlg.party->setEditText("Other Party");
  QTest::mouseClick(dlg.ok, Qt::LeftButton);
  EXPECT_EQ(dlg.info->text(), "The party was changed - press Show bills to load its bills first.");
  EXPECT_FALSE(dlg.result_alloc);
  // The refusal leaves the ticks alone, so going back to the first party needs no new read.
  EXPECT_EQ(dlg.table->item(0, 0)->checkState(), Qt::Checked);
  // Spaces around the name are ignored when it is compared with the party that was read, and the
  // stored party is the trimmed one.
  dlg.party->setEditText(QStringLiteral("  ") + PARTY + QStringLiteral(" "));
  QTest::mouseClick(dlg.ok, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  ASSERT_TRUE(dlg.result_alloc);
  EXPECT_EQ(dlg.result_alloc->party, PARTY);
  EXPECT_EQ(dlg.result_alloc->items, (std::vector<zel::bills::BillAlloc>{{"INV-1", dec("4000.00")}}));
  EXPECT_FALSE(dlg.removed);
}

TEST(BillDialog, AFailedReadSaysWhyAndKeepsTheLastParty) {
  app::theme::use("light");
  bool fail = false;
  auto m = receipt("4000.00");
  // The flag is captured by reference so that the same loader can succeed first and fail later. It
  // changes only between reads, after wait_read().
  BillDialog dlg(m, {PARTY}, [&fail](const QString&) -> std::vector<Bill> {
    if (fail) throw zel::tally::TallyError(QStringLiteral("Tally did not return the bill details: <ERR>"));
    return FOUR;
  });
  wait_read(dlg);
  fail = true;
  dlg.party->setEditText("Somebody");
  QTest::mouseClick(dlg.load_btn, Qt::LeftButton);
  wait_read(dlg);
  EXPECT_EQ(dlg.info->text(),
            "Could not read the bills from Tally: Tally did not return the bill details: <ERR>. Check that Tally is "
            "open with this company, then press Show bills again. The statement line is not changed.");
  // The error text comes from outside and may hold something like <ERR>; as rich text that part
  // would be taken for a tag and vanish.
  EXPECT_EQ(dlg.info->textFormat(), Qt::PlainText);
  EXPECT_EQ(dlg.info->styleSheet(), "color:" + app::theme::RED + ";");
  // The old rows go, so bills of the earlier party cannot be ticked under the new name. loaded_for
  // still names the last party read successfully.
  EXPECT_EQ(dlg.table->rowCount(), 0);
  EXPECT_EQ(dlg.loaded_for, PARTY);
  EXPECT_TRUE(dlg.load_btn->isEnabled());
  EXPECT_EQ(dlg.cursor().shape(), Qt::ArrowCursor);
}

// The loader blocks until the test releases it, which holds the dialog in its reading state for as
// long as the checks need.
TEST(BillDialog, ClicksDuringTheReadCannotStartAnother) {
  std::mutex mu;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> calls = 0;
  auto m = receipt("4000.00");
  // An existing allocation makes the remove button exist and gives the dialog a bill to tick again
  // after the read.
  m.alloc = Allocation{PARTY, {{"INV-1", dec("4000.00")}}};
  auto dlg = std::make_unique<BillDialog>(m, QStringList{PARTY}, [&](const QString&) {
    ++calls;
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return release; });
    return FOUR;
  });
  dlg->show();
  ASSERT_TRUE(dlg->reading());
  EXPECT_FALSE(dlg->load_btn->isEnabled());
  EXPECT_FALSE(dlg->ok->isEnabled());
  EXPECT_FALSE(dlg->clear_btn->isEnabled());
  EXPECT_FALSE(dlg->remove_btn->isEnabled());
  EXPECT_TRUE(dlg->cancel_btn->isEnabled());
  // Three ways to ask for a read are tried: the button, Return in the party box and load() itself.
  // None may start a second one or close the dialog.
  QTest::mouseClick(dlg->load_btn, Qt::LeftButton);
  dlg->party->setFocus();
  QTest::keyClick(dlg->party->lineEdit(), Qt::Key_Return);
  dlg->load();
  EXPECT_TRUE(dlg->isVisible());
  {
    std::lock_guard lock(mu);
    release = true;
  }
  cv.notify_all();
  wait_read(*dlg);
  EXPECT_EQ(calls, 1);
  // The bill choice of the line is ticked again for its own party.
  EXPECT_EQ(dlg->table->item(0, 0)->checkState(), Qt::Checked);
  EXPECT_EQ(dlg->s_state->text(), "✓ Fully allocated");
  EXPECT_TRUE(dlg->load_btn->isEnabled());
  EXPECT_TRUE(dlg->remove_btn->isEnabled());
}

// Cancel has to work while the loader is still blocked, and the answer that arrives after the
// dialog is gone must do no harm.
TEST(BillDialog, CancelDuringTheReadClosesAndTheLateAnswerIsDropped) {
  std::mutex mu;
  std::condition_variable cv;
  bool release = false;
  auto m = receipt("4000.00");
  auto dlg = std::make_unique<BillDialog>(m, QStringList{PARTY}, [&](const QString&) {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return release; });
    return FOUR;
  });
  dlg->show();
  QTest::mouseClick(dlg->cancel_btn, Qt::LeftButton);
  EXPECT_EQ(dlg->result(), QDialog::Rejected);
  // The loader is released only after this line, so a destructor that waited for the read would
  // hang here.
  dlg.reset();
  {
    std::lock_guard lock(mu);
    release = true;
  }
  cv.notify_all();
  // The loader refers to the mutex, condition and flag on this stack, so it must end before they
  // do. Handling events afterwards gives a late answer its chance to arrive.
  QThreadPool::globalInstance()->waitForDone(10000);
  QCoreApplication::processEvents();
}

// The line's allocation names another party, so the remove button is there but INV-1 is not
// ticked, although a bill of that name is in the table.
TEST(BillDialog, KeysTicksSearchAndRemove) {
  auto m = receipt("2500.00");
  m.alloc = Allocation{"Another Party", {{"INV-1", dec("2500.00")}}};
  BillDialog dlg(m, {PARTY}, Loader{FOUR}.fetch());
  dlg.show();
  wait_read(dlg);
  EXPECT_EQ(dlg.table->item(0, 0)->checkState(), Qt::Unchecked);  // the old choice was another party's
  ASSERT_NE(dlg.remove_btn, nullptr);

  // Space flips the current row; a double-click anywhere in a row flips it.
  dlg.table->setFocus();
  dlg.table->setCurrentCell(2, 1);
  QTest::keyClick(dlg.table, Qt::Key_Space);
  EXPECT_EQ(dlg.table->item(2, 0)->checkState(), Qt::Checked);
  emit dlg.table->cellDoubleClicked(3, 5);
  EXPECT_EQ(dlg.table->item(3, 0)->checkState(), Qt::Checked);
  emit dlg.table->cellDoubleClicked(3, 5);
  EXPECT_EQ(dlg.table->item(3, 0)->checkState(), Qt::Unchecked);

  // The search hides rows by bill name only; hidden ticks still count.
  QTest::keyClicks(dlg.search, "  INV-  ");
  EXPECT_FALSE(dlg.table->isRowHidden(0));
  EXPECT_TRUE(dlg.table->isRowHidden(2));
  EXPECT_FALSE(dlg.table->isRowHidden(3));
  EXPECT_EQ(dlg.s_state->text(), "✓ Fully allocated");

  // Return in the party box reads again and presses no button; the search stays applied.
  dlg.party->setFocus();
  // A new read fills the table afresh: the earlier tick on INV/3 is gone, while the search is
  // applied to the new rows.
  QTest::keyClick(dlg.party->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());
  wait_read(dlg);
  EXPECT_FALSE(dlg.removed);
  EXPECT_TRUE(dlg.table->isRowHidden(2));
  EXPECT_EQ(dlg.table->item(2, 0)->checkState(), Qt::Unchecked);
  dlg.search->clear();
  EXPECT_FALSE(dlg.table->isRowHidden(2));

  // Return in the table confirms.
  dlg.table->setFocus();
  dlg.table->setCurrentCell(2, 0);
  QTest::keyClick(dlg.table, Qt::Key_Space);
  QTest::keyClick(dlg.table, Qt::Key_Return);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  ASSERT_TRUE(dlg.result_alloc);
  EXPECT_EQ(dlg.result_alloc->label(), "INV/3");

  BillDialog again(m, {PARTY}, Loader{FOUR}.fetch());
  wait_read(again);
  // INV-1 alone could take the whole 2500.00, so the ticks are valid. Remove still wins: the
  // dialog is accepted with removed set and no allocation.
  again._toggle(0);
  QTest::mouseClick(again.remove_btn, Qt::LeftButton);
  EXPECT_EQ(again.result(), QDialog::Accepted);
  EXPECT_TRUE(again.removed);
  EXPECT_FALSE(again.result_alloc);
}

// Return in the table does not depend on the OK button being enabled. INV-1 uses up the 4000.00,
// so INV-2 gets nothing and is left out of the result, which holds one item.
TEST(BillDialog, ReturnInTheTableConfirmsWhileATickedBillGetsNothing) {
  auto m = receipt("4000.00");
  BillDialog dlg(m, {PARTY}, Loader{FOUR}.fetch());
  dlg.show();
  wait_read(dlg);
  tick(dlg, {0, 1});
  EXPECT_FALSE(dlg.ok->isEnabled());
  dlg.table->setFocus();
  QTest::keyClick(dlg.table, Qt::Key_Enter);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.result_alloc->items.size(), 1u);
}

TEST(BillDialog, ReadsThePartysBillsFromTally) {
  test_support::FakeTally tally;
  const zel::tally::TallyClient client(tally.url(), QStringLiteral("Acme Traders"), 10);
  // The client is captured by value, so the function keeps its own copy for each read the dialog
  // makes.
  auto fetch = [client](const QString& party) {
    return zel::bills::bills_for_receipt(client.party_bills(party, QDate(2024, 6, 30)));
  };
  auto m = receipt("30000.00");
  BillDialog dlg(m, {PARTY}, fetch);
  wait_read(dlg);
  ASSERT_EQ(dlg.table->rowCount(), 2) << dlg.info->text().toStdString();
  EXPECT_EQ(dlg.table->item(0, 1)->text(), "INV-1");
  EXPECT_EQ(dlg.table->item(1, 4)->text(), "15,000.00");
  // Ticked in reverse, but the spread follows the table: INV-1 takes 25000.00 and INV-2 the
  // remaining 5000.00 of its 15000.00.
  tick(dlg, {1, 0});
  EXPECT_EQ(dlg.allocation()->items,
            (std::vector<zel::bills::BillAlloc>{{"INV-1", dec("25000.00")}, {"INV-2", dec("5000.00")}}));

  // With the server no longer listening, the next read fails through the real client, and the
  // party read before is kept.
  tally.stop_listening();
  QTest::mouseClick(dlg.load_btn, Qt::LeftButton);
  wait_read(dlg);
  EXPECT_TRUE(dlg.info->text().startsWith("Could not read the bills from Tally: "));
  EXPECT_EQ(dlg.loaded_for, PARTY);
}
