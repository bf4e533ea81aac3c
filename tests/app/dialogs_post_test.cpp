// The post confirmation and the map-ledger dialog over hand-built sessions and lines.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>

#include "app/dialogs/map_ledger_dialog.h"
#include "app/dialogs/post_dialog.h"
#include "app/theme/theme.h"
#include "app/widgets/screen_fit.h"
#include "tests/app/rows_fixtures.h"

namespace d = app::dialogs;
using namespace rows_fixtures;
using zel::models::Match;

namespace {

// One date for the bank lines and the Tally entries here, so date plays no part in telling the
// rows apart.
const QDate D(2024, 6, 5);

// Compares the label's source text, so rich-text labels are matched with their <br> and &lt; still
// in them. Hidden labels are found too: a non-null result says the text exists, not that it can be
// seen.
QLabel* label_with(QWidget* w, const QString& text) {
  for (QLabel* l : w->findChildren<QLabel*>())
    if (l->text() == text) return l;
  return nullptr;
}

// For labels whose tail the test leaves open. A null result also serves as a check that no label,
// shown or hidden, begins with these words.
QLabel* label_starting(QWidget* w, const QString& start) {
  for (QLabel* l : w->findChildren<QLabel*>())
    if (l->text().startsWith(start)) return l;
  return nullptr;
}

// Debit is money out (a payment) and credit money in (a receipt), the unused side being "0". An
// empty ledger gives a line nobody has mapped yet, which the post dialog counts with the suspense
// lines.
Match new_line(int idx, const char* debit, const char* credit, const QString& ledger) {
  return row(line(idx, D, QStringLiteral("NEFT %1").arg(idx), debit, credit), zel::reconcile::NEW_VOUCHER, ledger);
}

// The scroll area of the new ledgers (the dialog's body scrolls too, on a small screen).
QScrollArea* ledger_scroll(const QDialog& dlg) {
  // FitScroll is itself a QScrollArea, so the search returns the dialog's body as well and it has
  // to be passed over. Null means the new ledgers are laid out without a scroll area of their own.
  for (QScrollArea* area : dlg.findChildren<QScrollArea*>())
    if (!dynamic_cast<app::widgets::FitScroll*>(area)) return area;
  return nullptr;
}

}  // namespace

TEST(PostDialog, CountsReadySuspenseAndMatchedLinesAndAppliesTheChoices) {
  app::theme::use("light");
  std::vector<Match> rows = {
      new_line(1, "1200.00", "0", "Rent"),
      new_line(2, "0", "5000.00", "Acme <b>Traders</b>"),
      new_line(3, "300.00", "0", ""),
      new_line(4, "50.00", "0", "Suspense A/c"),
      new_line(5, "80.00", "0", "Rent"),
      row(line(6, D, "CHQ 12", "900.00", "0"), zel::reconcile::MATCHED, "", entry(D, "Payment", "12", "X")),
      row(line(7, D, "REVIEW", "10.00", "0"), zel::reconcile::REVIEW, "Rent"),
  };
  rows[4].post = false;
  auto s = session(rows);
  s->cfg["tally"]["company"] = "Acme & Co";
  s->cfg["tally"]["bank_ledger"] = "HDFC Bank OD";
  app::rows::Rows model;
  d::PostDialog dlg(*s, model);

  EXPECT_EQ(dlg.windowTitle(), "Post to Tally");
  EXPECT_NE(label_with(&dlg, "Post to Tally – Acme & Co"), nullptr);
  EXPECT_NE(label_with(&dlg, "Bank ledger: HDFC Bank OD"), nullptr);
  EXPECT_NE(label_with(&dlg, "Nothing has been written yet. Please check and confirm."), nullptr);
  EXPECT_NE(label_with(&dlg, "₹6,200.00"), nullptr);
  EXPECT_NE(label_with(&dlg, "matched vouchers"), nullptr);
  EXPECT_NE(label_with(&dlg, "1 payment ₹1,200.00 · 1 receipt ₹5,000.00<br>Ledgers: Rent (1), "
                             "Acme &lt;b&gt;Traders&lt;/b&gt; (1)"),
            nullptr);
  ASSERT_EQ(dlg.suspense_lines.size(), 2u);
  EXPECT_NE(label_starting(&dlg, "2 line(s) have no ledger yet (Suspense A/c)."), nullptr);
  EXPECT_FALSE(dlg.include_suspense->isHidden());

  // The new ledgers (Tally's ledger list not read: every named one is new, the suspense ledger too);
  // the suspense ledger is offered only while its lines are to be posted.
  ASSERT_EQ(dlg.group_boxes.size(), 3u);
  // The boxes keep the order in which the ledgers first appear in the rows. The size is asserted
  // first because the indexes below would otherwise run past the end.
  EXPECT_EQ(dlg.group_boxes[0].first, "Rent");
  EXPECT_EQ(dlg.group_boxes[2].first, "Suspense A/c");
  // The dialog has not been shown, so isVisible() would be false for every child. isHidden() tells
  // apart the box that was hidden on purpose.
  EXPECT_TRUE(dlg.group_boxes[2].second->isHidden());
  EXPECT_FALSE(dlg.group_boxes[0].second->isHidden());

  // The backup box alone enables the post; the suspense box only re-counts.
  EXPECT_EQ(dlg.ok->text(), "Post 2 vouchers");
  EXPECT_FALSE(dlg.ok->isEnabled());
  QTest::mouseClick(dlg.include_suspense, Qt::LeftButton);
  EXPECT_EQ(dlg.ok->text(), "Post 4 vouchers");
  EXPECT_FALSE(dlg.group_boxes[2].second->isHidden());
  EXPECT_FALSE(dlg.ok->isEnabled());
  QTest::mouseClick(dlg.include_suspense, Qt::LeftButton);
  EXPECT_EQ(dlg.ok->text(), "Post 2 vouchers");
  dlg.backup->setChecked(true);
  EXPECT_TRUE(dlg.ok->isEnabled());
  dlg.backup->setChecked(false);
  EXPECT_FALSE(dlg.ok->isEnabled());

  // Return posts nothing, even with the backup confirmed.
  dlg.backup->setChecked(true);
  // -1 is neither Accepted nor Rejected, so the Accepted read further down can only come from the
  // click on the button.
  dlg.setResult(-1);
  dlg.show();
  dlg.backup->setFocus();
  // A key the box does not handle goes up to the dialog, where QDialog would press a default
  // button. Staying open shows that Return reaches no such button.
  QTest::keyClick(dlg.backup, Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());

  // The blanks around the typed group are dropped before it is stored, as the checks on m[0] and
  // m[4] show.
  dlg.group_boxes[0].second->setEditText("  Indirect Expenses ");
  QTest::mouseClick(dlg.ok, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // The choices are read back from the session's own matches, where index i holds line i + 1.
  dlg.apply_choices();
  const auto& m = s->recon->matches;
  EXPECT_EQ(m[0].group, "Indirect Expenses");
  EXPECT_EQ(m[4].group, "Indirect Expenses");  // every new row of the ledger, posting or not
  // The suspense box was left clear, so both suspense lines are marked not to post.
  EXPECT_FALSE(m[2].post);
  EXPECT_FALSE(m[3].post);
  EXPECT_TRUE(m[0].post);
}

TEST(PostDialog, NothingReadyStillConfirmsBankDatesAndOnlyShowsTheSelectionNote) {
  auto s = session({row(line(1, D, "CHQ 12", "900.00", "0"), zel::reconcile::MATCHED, "", entry(D, "Payment", "12", "X"))});
  // An empty set is a selection with no line in it, not the absence of one. The title and button
  // keep the voucher wording here, while the next test, which sets no selection, is worded for
  // bank dates.
  s->only = std::set<int>{};
  app::rows::Rows model;
  d::PostDialog dlg(*s, model);
  EXPECT_NE(label_with(&dlg, "Post to Tally – active company"), nullptr);
  EXPECT_NE(label_with(&dlg, "–"), nullptr);
  EXPECT_NE(label_starting(&dlg, "Only the selected lines will be posted. "), nullptr);
  EXPECT_EQ(label_starting(&dlg, "0 payment"), nullptr);
  EXPECT_TRUE(dlg.include_suspense->isHidden());
  EXPECT_EQ(dlg.ok->text(), "Post 0 vouchers");
  // Confirming the backup is enough to enable the button even at 0 vouchers.
  dlg.backup->setChecked(true);
  EXPECT_TRUE(dlg.ok->isEnabled());
}

// With no voucher ready the dialog only sets bank dates: it says so, and it
// offers no way to post the lines still on the suspense ledger, which are
// left out of this posting without being marked not to post.
TEST(PostDialog, SettingBankDatesIsNamedSoAndPostsNoVoucher) {
  auto s = session({row(line(1, D, "CHQ 12", "900.00", "0"), zel::reconcile::MATCHED, "", entry(D, "Payment", "12", "X")),
                    row(line(2, D, "CHQ 13", "40.00", "0"), zel::reconcile::MATCHED, "", entry(D, "Payment", "13", "Y")),
                    new_line(3, "50.00", "0", "Suspense A/c")});
  app::rows::Rows model;
  d::PostDialog dlg(*s, model);
  EXPECT_EQ(dlg.windowTitle(), "Set bank dates");
  EXPECT_NE(label_with(&dlg, "Set bank dates – active company"), nullptr);
  EXPECT_EQ(dlg.ok->text(), "Set 2 bank dates");
  EXPECT_TRUE(dlg.include_suspense->isHidden());
  EXPECT_EQ(label_starting(&dlg, "1 line(s) have no ledger yet"), nullptr);
  EXPECT_NE(label_starting(&dlg, "1 line(s) without a ledger yet (Suspense A/c) are not posted"), nullptr);
  dlg.apply_choices();
  EXPECT_TRUE(s->recon->matches[2].post);
  // The set holds the line's number, 3, while the match checked above is at position 2. Keeping
  // the line out this way leaves its post flag true for a later posting.
  EXPECT_EQ(s->excluded, (std::set<int>{3}));
}

// The "New vouchers" card counts what the post button posts, suspense lines
// included while they go.
TEST(PostDialog, TheVoucherCountFollowsTheSuspenseLinesJoiningThePost) {
  auto s = session({new_line(1, "100.00", "0", "Rent"), new_line(2, "50.00", "0", "Suspense A/c"),
                    new_line(3, "25.00", "0", "")});
  app::rows::Rows model;
  d::PostDialog dlg(*s, model);
  EXPECT_EQ(dlg.windowTitle(), "Post to Tally");
  EXPECT_EQ(dlg.ok->text(), "Post 1 voucher");
  EXPECT_NE(label_with(&dlg, "₹100.00"), nullptr);
  dlg.include_suspense->setChecked(true);
  EXPECT_EQ(dlg.ok->text(), "Post 3 vouchers");
  EXPECT_NE(label_with(&dlg, "3"), nullptr);
  EXPECT_NE(label_with(&dlg, "₹175.00"), nullptr);
  dlg.include_suspense->setChecked(false);
  EXPECT_NE(label_with(&dlg, "₹100.00"), nullptr);
  // The larger total must be gone, not merely joined by the smaller one: the card's label is
  // rewritten in both directions.
  EXPECT_EQ(label_with(&dlg, "₹175.00"), nullptr);
}

TEST(PostDialog, ReceiptsAgainstBillsAreNamedBeforePosting) {
  std::vector<Match> rows = {new_line(1, "0", "5000.00", "Acme"), new_line(2, "0", "700.00", "Beta"),
                             new_line(3, "0", "90.00", "Gamma")};
  // The two bills add up to the receipt, 3,000 + 2,000 = 5,000, and the second has a name that
  // must be escaped. Gamma gets no allocation, so 3 receipts are counted but only 2 against bills.
  rows[0].alloc = zel::bills::Allocation{"Acme", {{"INV-2", dec("3000.00")}, {"INV<7>", dec("2000.00")}}};
  rows[1].alloc = zel::bills::Allocation{"Beta", {{"B-1", dec("700.00")}}};
  auto s = session(rows);
  app::rows::Rows model;
  d::PostDialog dlg(*s, model);
  EXPECT_NE(label_starting(&dlg, "3 receipts ₹5,790.00<br>Ledgers: Acme (1), Beta (1), "
                                 "Gamma (1)<br>Against bills: 2 receipt(s) - INV-2, INV&lt;7&gt;, B-1"),
            nullptr);
}

// Each voucher is called by its kind: a cash deposit or withdrawal posted as
// a Contra is not counted among the receipts and payments.
TEST(PostDialog, VouchersAreCountedByTheirKind) {
  std::vector<Match> rows = {new_line(1, "0", "5000.00", "Cash"), new_line(2, "0", "700.00", "Cash"),
                             new_line(3, "400.00", "0", "Cash"), new_line(4, "0", "90.00", "Acme"),
                             new_line(5, "60.00", "0", "Rent"), new_line(6, "0", "10.00", "Staff Loan")};
  for (int i : {0, 1, 2}) rows[static_cast<std::size_t>(i)].vch_type = QStringLiteral("Contra");
  rows[5].vch_type = QStringLiteral("Journal");
  auto s = session(rows);
  app::rows::Rows model;
  d::PostDialog dlg(*s, model);
  EXPECT_NE(label_starting(&dlg, "1 payment ₹60.00 · 1 receipt ₹90.00 · 3 contra vouchers ₹6,100.00 · 1 journal "
                                 "₹10.00<br>"),
            nullptr);
}

TEST(PostDialog, LedgerListAndScrollingNewLedgers) {
  std::vector<Match> five;
  // L1 to L5 once each, then L2 again: six lines on five ledgers. The summary puts the most used
  // first, L2 (2), names four and folds the fifth into "and 1 more".
  for (int i = 1; i <= 5; ++i) five.push_back(new_line(i, "10.00", "0", QStringLiteral("L%1").arg(i)));
  five.push_back(new_line(6, "10.00", "0", "L2"));
  app::rows::Rows model;
  {
    auto s = session(five);
    d::PostDialog dlg(*s, model);
    EXPECT_NE(label_starting(&dlg, "6 payments ₹60.00<br>Ledgers: L2 (2), L1 (1), L3 (1), L4 (1) "
                                   "and 1 more"),
              nullptr);
    EXPECT_EQ(ledger_scroll(dlg), nullptr);  // five new ledgers fit
  }
  // L6 is the sixth new ledger, and the one that brings in the scroll area, whose height is capped
  // so the list cannot push the dialog taller without end.
  five.push_back(new_line(7, "10.00", "0", "L6"));
  auto s = session(five);
  d::PostDialog dlg(*s, model);
  auto* scroll = ledger_scroll(dlg);
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->maximumHeight(), 220);
}

namespace {

// Answers by kind: one cash ledger, two bank ledgers, and four for anything else. Two of the four
// begin with "hdfc" in different case, so a search has to ignore case to find both.
QStringList ledgers(const QString& kind) {
  if (kind == "cash") return {"Cash"};
  if (kind == "bank") return {"ICICI Current", "Kotak OD"};
  return {"Acme Traders", "HDFC Credit Card", "Rent", "hdfc ergo"};
}

// The third line has zero on both sides. It adds nothing to the total of 2,500 + 10,000 = 12,500
// but is still counted, as money out.
std::vector<std::shared_ptr<zel::models::StatementTxn>> lines = {
    line(1, D, "A", "0", "2500.00"), line(2, D, "B", "10000.00", "0"), line(3, D, "C", "0", "0")};

std::vector<Match> map_rows() {
  return {row(lines[0], zel::reconcile::NEW_VOUCHER), row(lines[1], zel::reconcile::NEW_VOUCHER),
          row(lines[2], zel::reconcile::REVIEW)};
}

// The pointers lead into the caller's vector, so each test keeps its rows in a local that outlives
// the dialog and is not resized meanwhile.
std::vector<const Match*> ptrs(const std::vector<Match>& rows) {
  std::vector<const Match*> out;
  for (const Match& m : rows) out.push_back(&m);
  return out;
}

}  // namespace

TEST(MapLedgerDialog, SubLineKindsAndStatusLine) {
  const auto rows = map_rows();
  // An unknown kind falls back to "regular". The keyword is empty, which leaves its box disabled.
  d::MapLedgerDialog dlg(ptrs(rows), ledgers, "nonsense", QString(), QString(), {{"Rent", "Indirect Expenses"}});
  EXPECT_NE(label_with(&dlg, "3 line(s) · ₹12,500.00 · 1 money in · 2 money out"), nullptr);
  EXPECT_EQ(dlg.kind(), "regular");
  EXPECT_EQ(dlg.ledger->currentText(), "");
  EXPECT_EQ(dlg.under->text(), "");
  EXPECT_EQ(dlg.status->text(), "4 ledgers loaded from Tally");
  EXPECT_FALSE(dlg.keyword->isEnabled());
  auto radios = dlg.findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 4);
  EXPECT_EQ(radios[2]->text(), "Internal &bank transfer (Contra)");

  QTest::keyClicks(dlg.ledger->lineEdit(), "hdfc");
  EXPECT_EQ(dlg.status->text(), "4 ledgers loaded from Tally · 2 matches");
  EXPECT_EQ(dlg.under->text(), "New ledger - you will choose its group");
  // keyClicks types at the caret, so without clearing, "Rent" would be added to "hdfc".
  dlg.ledger->lineEdit()->clear();
  QTest::keyClicks(dlg.ledger->lineEdit(), "Rent");
  EXPECT_EQ(dlg.status->text(), "4 ledgers loaded from Tally · 1 match");
  EXPECT_EQ(dlg.under->text(), "Under: Indirect Expenses");
}

TEST(MapLedgerDialog, OneLedgerIsCountedInTheSingular) {
  const auto rows = map_rows();
  d::MapLedgerDialog dlg(ptrs(rows), [](const QString&) { return QStringList{"Rent"}; });
  EXPECT_EQ(dlg.status->text(), "1 ledger loaded from Tally");
}

TEST(MapLedgerDialog, ContraKindsKeepOnlyTheirOwnLedgers) {
  const auto rows = map_rows();
  d::MapLedgerDialog dlg(ptrs(rows), ledgers);
  // A name found in no list. Cash has a single ledger, which replaces it; bank has two, so the box
  // is emptied for the user to choose.
  QTest::keyClicks(dlg.ledger->lineEdit(), "Petrol Pump");
  dlg.findChildren<QRadioButton*>()[1]->click();  // cash: exactly one cash ledger
  EXPECT_EQ(dlg.kind(), "cash");
  EXPECT_EQ(dlg.ledger->currentText(), "Cash");
  dlg.findChildren<QRadioButton*>()[2]->click();  // bank: two, none typed
  EXPECT_EQ(dlg.ledger->currentText(), "");
  EXPECT_EQ(dlg.ledger->count(), 2);
  // Going back to the regular kind keeps a name that is in no list, since a new ledger may be
  // typed there.
  dlg.ledger->setEditText("New Name");
  dlg.findChildren<QRadioButton*>()[0]->click();
  EXPECT_EQ(dlg.ledger->currentText(), "New Name");

  // "Other" is not among the bank ledgers, so the only one there is takes its place from the
  // start.
  d::MapLedgerDialog bank(ptrs(rows), [](const QString&) { return QStringList{"Only Bank"}; }, "bank", "Other");
  EXPECT_EQ(bank.ledger->currentText(), "Only Bank");
}

// The ledger Korvane puts in (the one cash ledger of a cash entry) is
// replaced by what is typed after a click in the box, not added to.
TEST(MapLedgerDialog, AClickInTheLedgerKorvaneFilledSelectsIt) {
  const auto rows = map_rows();
  d::MapLedgerDialog dlg(ptrs(rows), ledgers, "cash");
  // Shown first so that the click can give the box focus, which is when the filled-in name is
  // selected.
  dlg.show();
  ASSERT_EQ(dlg.ledger->currentText(), "Cash");
  QTest::mouseClick(dlg.ledger->lineEdit(), Qt::LeftButton);
  QTest::keyClicks(dlg.ledger->lineEdit(), "Petty Cash");
  EXPECT_EQ(dlg.ledger->currentText(), "Petty Cash");
  // The user's own text: a click places the caret.
  QTest::mouseClick(dlg.ledger->lineEdit(), Qt::LeftButton);
  EXPECT_FALSE(dlg.ledger->lineEdit()->hasSelectedText());
  dlg.close();
}

TEST(MapLedgerDialog, NotConnectedLoadingAndAccepting) {
  app::theme::use("light");
  const auto rows = map_rows();
  QStringList fresh = {"Rent"};
  // The list is captured by reference, so changing fresh later changes what the dialog reads next.
  // The keyword given here is what ticks "remember" and enables its box; the last argument says
  // Tally is not connected.
  d::MapLedgerDialog dlg(ptrs(rows), [&](const QString&) { return fresh; }, "journal", "  ", "  jio  ", {}, false);
  EXPECT_EQ(dlg.kind(), "journal");
  EXPECT_EQ(dlg.status->text(), "Tally not connected - type the ledger name");
  EXPECT_TRUE(dlg.remember->isChecked());
  EXPECT_TRUE(dlg.keyword->isEnabled());

  dlg.loading(true);
  EXPECT_EQ(dlg.status->text(), "Loading ledgers from Tally…");
  EXPECT_EQ(dlg.status->styleSheet(), "color:#B7791F;");
  // The list, the connection and the groups are all set before loading(false, 1), because that
  // call rebuilds the status and the "Under" line from them. Its second argument appears as "1
  // new", and the one match is the name in the box.
  fresh = {"Rent", "Jio Fiber"};
  dlg.connected = true;
  dlg.groups = {{"Jio Fiber", "Indirect Expenses"}};
  dlg.ledger->setEditText("Jio Fiber");
  dlg.loading(false, 1);
  EXPECT_EQ(dlg.status->styleSheet(), "");
  EXPECT_EQ(dlg.status->text(), "2 ledgers loaded from Tally · 1 new · 1 match");
  EXPECT_EQ(dlg.under->text(), "Under: Indirect Expenses");

  // Return presses "Map Ledger"; blanks only are refused with a message that stays.
  dlg.ledger->setEditText("   ");
  dlg.show();
  dlg.ledger->setFocus();
  QTest::keyClick(dlg.ledger->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.msg->text(), "Choose or type a ledger.");
  dlg.ledger->setEditText("  Jio Fiber ");
  dlg.remember->setChecked(false);
  QTest::keyClick(dlg.ledger->lineEdit(), Qt::Key_Return);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // Ledger and keyword come back without their outer blanks. The keyword is returned even though
  // "remember" is now clear, so a caller has to look at that flag first.
  const auto v = dlg.values();
  EXPECT_EQ(v.kind, "journal");
  EXPECT_EQ(v.ledger, "Jio Fiber");
  EXPECT_FALSE(v.remember);
  EXPECT_EQ(v.keyword, "jio");
  EXPECT_EQ(dlg.msg->text(), "Choose or type a ledger.");
}
