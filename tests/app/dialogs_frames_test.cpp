// The dialog frame, the group box and the dialogs that only show or collect a
// few values: notes, posting result, check report, new ledger, Tally set-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include "app/dialogs/check_report_dialog.h"
#include "app/dialogs/new_ledger_dialog.h"
#include "app/dialogs/notes_dialog.h"
#include "app/dialogs/post_result_dialog.h"
#include "app/dialogs/shell.h"
#include "app/dialogs/tally_config_dialog.h"
#include "app/theme/theme.h"

namespace d = app::dialogs;

namespace {

QStringList items_of(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out.append(box->itemText(i));
  return out;
}

// Gives the first match among all descendants, or null. Tests use the null to show that a label
// was left out.
QLabel* label_named(QWidget* w, const QString& object_name) {
  for (QLabel* l : w->findChildren<QLabel*>())
    if (l->objectName() == object_name) return l;
  return nullptr;
}

// Compares the whole stored text, not a part of it, and sees markup characters just as they were
// set.
QLabel* label_with(QWidget* w, const QString& text) {
  for (QLabel* l : w->findChildren<QLabel*>())
    if (l->text() == text) return l;
  return nullptr;
}

QPushButton* button_with(QWidget* w, const QString& text) {
  for (QPushButton* b : w->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// Presses Return in `target` inside the shown dialog and tells how the dialog ended (-1: still open).
int result_after_return(QDialog& dlg, QWidget* target) {
  // QDialog uses 0 for rejected and 1 for accepted, so -1 marks a dialog that has not ended.
  dlg.setResult(-1);
  dlg.show();
  target->setFocus();
  QTest::keyClick(target, Qt::Key_Return);
  // A dialog that ends hides itself, so visibility decides whether its result means anything.
  return dlg.isVisible() ? -1 : dlg.result();
}

}  // namespace

TEST(DialogShell, FramesBodyAndFooterWithOptionalSubLine) {
  QDialog with_sub;
  // The shell returns two layouts, one for the content and one for the buttons; the title and sub
  // line are already in the body.
  const auto [body, foot] = d::_modal_shell(&with_sub, QStringLiteral("Title"), QStringLiteral("A sub line"));
  EXPECT_EQ(with_sub.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
  EXPECT_EQ(body->contentsMargins(), QMargins(24, 20, 24, 16));
  EXPECT_EQ(body->spacing(), 10);
  EXPECT_EQ(foot->contentsMargins(), QMargins(24, 12, 24, 12));
  EXPECT_EQ(foot->count(), 0);
  EXPECT_EQ(foot->parentWidget()->objectName(), "DlgFoot");
  // Stops here if an item is missing, since the lines below use both labels without a null check.
  ASSERT_EQ(body->count(), 2);
  auto* title = qobject_cast<QLabel*>(body->itemAt(0)->widget());
  auto* sub = qobject_cast<QLabel*>(body->itemAt(1)->widget());
  EXPECT_EQ(title->objectName(), "DlgTitle");
  EXPECT_FALSE(title->wordWrap());
  EXPECT_EQ(sub->objectName(), "Muted");
  EXPECT_TRUE(sub->wordWrap());

  QDialog without;
  const auto shell = d::_modal_shell(&without, QStringLiteral("Only a title"));
  EXPECT_EQ(shell.body->count(), 1);
  // Without a sub line no label is made for it, not even an empty one.
  EXPECT_EQ(without.findChildren<QLabel*>().size(), 1);
}

TEST(DialogShell, SectionHeadingIsUpperCase) {
  // No parent is given, so the test has to own the label and delete it.
  std::unique_ptr<QLabel> s(d::_section(QStringLiteral("Ledger name")));
  EXPECT_EQ(s->text(), "LEDGER NAME");
  EXPECT_EQ(s->objectName(), "DlgSection");
}

TEST(GroupCombo, MergesCompanyGroupsWithCommonOnesSortedIgnoringCase) {
  std::unique_ptr<QComboBox> none(d::group_combo({}, QString()));
  EXPECT_EQ(d::COMMON_GROUPS.size(), 18);
  // With no company groups the box holds just the common ones, and the empty current value leaves
  // the edit field blank.
  EXPECT_EQ(items_of(none.get()),
            (QStringList{"Bank Accounts", "Capital Account", "Cash-in-Hand", "Current Assets", "Current Liabilities",
                         "Direct Expenses", "Direct Incomes", "Duties & Taxes", "Fixed Assets", "Indirect Expenses",
                         "Indirect Incomes", "Loans & Advances (Asset)", "Loans (Liability)", "Purchase Accounts",
                         "Sales Accounts", "Sundry Creditors", "Sundry Debtors", "Suspense A/c"}));
  EXPECT_TRUE(none->isEditable());
  EXPECT_EQ(none->currentText(), "");

  std::unique_ptr<QComboBox> company(
      d::group_combo({"Sundry Debtors", "sundry debtors", "Bank OD A/c"}, QStringLiteral("Not A Group")));
  const QStringList got = items_of(company.get());
  // 18 common groups plus two: the exact duplicate of Sundry Debtors merges, while the lower-case
  // spelling counts as a group of its own.
  EXPECT_EQ(got.size(), 20);
  EXPECT_EQ(got.count("Sundry Debtors"), 1);
  EXPECT_TRUE(got.contains("sundry debtors"));
  EXPECT_EQ(got.indexOf("Bank OD A/c"), got.indexOf("Bank Accounts") + 1);
  // A current value that is in neither list is shown in the edit field but not added to the
  // entries.
  EXPECT_EQ(company->currentText(), "Not A Group");
}

TEST(NotesDialog, JoinsNotesWithAnEmptyLineOrSaysThereAreNone) {
  struct Case {
    QStringList lines;
    QString shown;
  };
  // The joined text decides, not the number of notes: one empty note joins to nothing and gives
  // the fallback, while two empty notes join to two line breaks and are shown as they are.
  const Case cases[] = {
      {{}, "No notes."},
      {{""}, "No notes."},
      {{"", ""}, "\n\n"},
      {{"Page 2 read by OCR", "Balance <b>off</b> on line 4"}, "Page 2 read by OCR\n\nBalance <b>off</b> on line 4"},
  };
  for (const Case& c : cases) {
    d::NotesDialog dlg(QStringLiteral("Notes for this statement"), c.lines);
    // The text is compared as plain text, so the tags in the last case must appear literally.
    EXPECT_EQ(dlg.findChild<QPlainTextEdit*>()->toPlainText(), c.shown);
    EXPECT_TRUE(dlg.findChild<QPlainTextEdit*>()->isReadOnly());
    EXPECT_EQ(dlg.windowTitle(), "Notes for this statement");
    EXPECT_EQ(label_named(&dlg, "H2")->text(), "Notes for this statement");
  }
  d::NotesDialog dlg(QStringLiteral("Notes"), {});
  dlg.show();
  QTest::mouseClick(button_with(&dlg, "Close"), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(PostResultDialog, CleanPostWithNothingLeft) {
  // The theme is shared by the whole program, so a test that compares colours sets it first.
  app::theme::use("light");
  d::PostResultDialog dlg(d::PostResult{.posted = 3});
  EXPECT_EQ(dlg.windowTitle(), "Posting finished");
  EXPECT_EQ(label_named(&dlg, "DlgTitle")->text(), "Posted to Tally");
  EXPECT_EQ(label_named(&dlg, "Muted"), nullptr);  // no actions: no sub line
  const auto values = dlg.findChildren<QLabel*>();
  QStringList numbers;
  // Number and style are glued together so that one comparison checks the value, the colour and
  // the order of the cards.
  for (QLabel* l : values)
    if (l->objectName() == "CardValue") numbers.append(l->text() + l->styleSheet());
  EXPECT_EQ(numbers, (QStringList{"3color:#16845B;", "0color:#B7791F;", "0color:#667085;"}));
  // Without held, failed, unconfirmed or other messages there is no details box at all.
  EXPECT_EQ(dlg.findChild<QPlainTextEdit*>(), nullptr);
  QLabel* saved = label_named(&dlg, "Saved");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->text(), "✓ Nothing left - every In & Out line of this statement is in Tally.");
  EXPECT_NE(button_with(&dlg, "Close"), nullptr);
}

TEST(PostResultDialog, ProblemsDetailsAndWhatIsLeft) {
  app::theme::use("light");
  QStringList held;
  // More lines than the details list shows, to reach its limit of 200 per this section.
  for (int i = 1; i <= 250; ++i) held.append(QStringLiteral("held %1").arg(i));
  d::PostResultDialog dlg(d::PostResult{.posted = 5,
                                         .held = held,
                                         .failed = {"line 9: <ledger> missing"},
                                         .problems = {"New vouchers: Ledger 'X' does not exist"},
                                         .left = {{"unmapped", 3}, {"mapped", 0}, {"missing", 1}},
                                         .actions = {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}, {"E", "5"}}});
  EXPECT_EQ(label_named(&dlg, "DlgTitle")->text(), "Posted – with problems");
  // Five actions are given but the sub line names only the first three.
  EXPECT_NE(label_with(&dlg, "A: 1 · B: 2 · C: 3"), nullptr);
  const QString details = dlg.findChild<QPlainTextEdit*>()->toPlainText();
  const QStringList lines = details.split('\n');
  EXPECT_EQ(lines.front(), "Held back - not posted again:");
  EXPECT_EQ(lines.filter(QRegularExpression("^  held \\d+$")).size(), 200);
  EXPECT_TRUE(details.contains("\n\nFailed - still in the list, fix and post again:\n  line 9: <ledger> missing"));
  // Messages are listed apart from the lines and counted with none of them.
  EXPECT_TRUE(details.endsWith("\n\nWhat happened:\n  New vouchers: Ledger 'X' does not exist"));
  // A section with no lines is left out together with its heading.
  EXPECT_FALSE(details.contains("Not confirmed"));
  // Kinds with a count of zero are skipped, so mapped does not appear.
  EXPECT_NE(label_with(&dlg, "Left in this statement: 3 still need a ledger · 1 missing line(s) to add"), nullptr);
  EXPECT_NE(button_with(&dlg, "Show remaining lines"), nullptr);
}

// Lines Tally may hold: counted apart, listed, and why they are not confirmed
// told as written (a company or ledger name may hold markup characters).
TEST(PostResultDialog, NotConfirmedLinesAreCountedListedAndTheirCauseTold) {
  const QString cause = QStringLiteral("2 line(s) are not confirmed: Tally stopped answering during the posting "
                                       "(Beta <i>&</i> Sons), so Korvane could not see which of their vouchers Tally "
                                       "holds.");
  d::PostResultDialog dlg(d::PostResult{.posted = 1, .unconfirmed = {"line 2", "line 3"}, .unconfirmed_cause = cause});
  // Unconfirmed lines alone are enough for the title with problems, although nothing failed or was
  // held back.
  EXPECT_EQ(label_named(&dlg, "DlgTitle")->text(), "Posted – with problems");
  EXPECT_NE(label_with(&dlg, cause), nullptr);
  const QString details = dlg.findChild<QPlainTextEdit*>()->toPlainText();
  // Comparing the complete text also shows that no other section is present.
  EXPECT_EQ(details, "Not confirmed - will be checked with Tally:\n  line 2\n  line 3");
}

namespace {

std::vector<d::CheckItem> findings() {
  // The last value is the id of the statement line. It is optional because 0 is a real id, so a
  // finding about the whole statement needs nullopt.
  return {{"error", "05-06-2024 ₹1,200.00 RENT", "Already posted", "In Tally as Payment 12", "Nothing", 4},
          {"info", "Whole statement", "", "3 lines skipped", "", std::nullopt},
          {"error", "", "Bills changed", "", "Choose the bills again", 0}};
}

}  // namespace

TEST(CheckReportDialog, ChipsRowsAndCopyText) {
  app::theme::use("dark");
  d::CheckReportDialog dlg(findings(), QStringLiteral("Error report"), QStringLiteral("3 findings"));
  EXPECT_EQ(dlg.windowTitle(), "Error report");
  // The chips count findings by severity, with error shown as blocked; a severity without findings
  // still gets its chip with 0.
  EXPECT_NE(label_with(&dlg, "2 blocked"), nullptr);
  EXPECT_NE(label_with(&dlg, "0 warning"), nullptr);
  EXPECT_TRUE(label_with(&dlg, "1 info")->styleSheet().startsWith("color:#6AAEE8;background:#1B2D42;"));
  EXPECT_EQ(dlg.table->rowCount(), 3);
  // The separator stays even when the finding has no title.
  EXPECT_EQ(dlg.table->item(1, 2)->text(), "Info · ");
  EXPECT_EQ(dlg.table->item(0, 2)->foreground().color(), QColor("#F07B74"));
  EXPECT_EQ(dlg.table->item(0, 3)->toolTip(), "In Tally as Payment 12");
  EXPECT_NE(label_named(&dlg, "Help"), nullptr);
  // No number of lines to post was passed, so this is a plain report and the continue button does
  // not exist.
  EXPECT_EQ(dlg.ok, nullptr);
  EXPECT_NE(button_with(&dlg, "Close"), nullptr);
  EXPECT_EQ(button_with(&dlg, "Export to Excel"), nullptr);
  // Fields are separated by tabs, and empty ones keep theirs, so each row has five columns when
  // pasted. There is no line break at the end.
  EXPECT_EQ(dlg.text(),
            "#\tLine\tType\tMessage\tWhat to do\n"
            "1\t05-06-2024 ₹1,200.00 RENT\tBlocked · Already posted\tIn Tally as Payment 12\tNothing\n"
            "2\tWhole statement\tInfo · \t3 lines skipped\t\n"
            "3\t\tBlocked · Bills changed\t\tChoose the bills again");
  dlg.copy();
  EXPECT_EQ(QApplication::clipboard()->text(), dlg.text());
  // Puts the shared theme back so that the dark colours do not carry over into later tests.
  app::theme::use("light");
}

TEST(CheckReportDialog, EmptyReportHasHeadingOnlyAndNoHelpLine) {
  d::CheckReportDialog dlg({}, QStringLiteral("Check before posting"), QString(), 0);
  EXPECT_EQ(dlg.text(), "#\tLine\tType\tMessage\tWhat to do");
  EXPECT_EQ(label_named(&dlg, "Help"), nullptr);
  EXPECT_NE(label_with(&dlg, "0 blocked"), nullptr);
  // A count of 0 differs from no count: the button exists but is disabled.
  ASSERT_NE(dlg.ok, nullptr);
  EXPECT_EQ(dlg.ok->text(), "Continue – post 0 line(s)");
  EXPECT_FALSE(dlg.ok->isEnabled());
}

TEST(CheckReportDialog, DoubleClickGoesToTheLineOnlyWhenTheFindingNamesOne) {
  d::CheckReportDialog dlg(findings(), QStringLiteral("Check before posting"), QStringLiteral("sub"), 1);
  EXPECT_TRUE(dlg.ok->isEnabled());
  EXPECT_EQ(dlg.ok->text(), "Continue – post 1 line(s)");
  dlg.setResult(-1);
  dlg._goto(dlg.table->model()->index(1, 3));  // the whole statement: leads nowhere
  EXPECT_EQ(dlg.result(), -1);
  // Row 1 has no line id, so the dialog stays open and no target is set.
  EXPECT_FALSE(dlg.goto_idx);
  dlg._goto(dlg.table->model()->index(2, 0));  // line id 0 is a line
  EXPECT_EQ(dlg.result(), d::CheckReportDialog::GOTO_LINE);
  EXPECT_EQ(dlg.goto_idx, 0);
}

TEST(CheckReportDialog, ExportCallsBackAndReturnPressesNothing) {
  int exported = 0;
  d::CheckReportDialog dlg(findings(), QStringLiteral("Check before posting"), QString(), 2, nullptr,
                           [&] { ++exported; });
  QTest::mouseClick(button_with(&dlg, "Export to Excel"), Qt::LeftButton);
  EXPECT_EQ(exported, 1);
  // Return in the table must leave the dialog open, so that posting needs a deliberate click.
  EXPECT_EQ(result_after_return(dlg, dlg.table), -1);
  dlg.show();
  QTest::mouseClick(dlg.ok, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(NewLedgerDialog, CreatesOnlyWithNameAndGroupStrippedOfBlanks) {
  d::NewLedgerDialog dlg(QString(), QStringLiteral("Indirect Expenses"), {});
  dlg.show();
  EXPECT_EQ(dlg.name->text(), "");
  EXPECT_EQ(dlg.name->placeholderText(), "e.g. Blackbuck FASTag");
  EXPECT_EQ(dlg.group->currentText(), "Indirect Expenses");
  EXPECT_EQ(dlg.group->count(), 18);
  // Without an active window, as on some test displays, nothing has the focus; that case is
  // accepted as well.
  EXPECT_TRUE(dlg.name->hasFocus() || QApplication::focusWidget() == nullptr);

  QTest::mouseClick(dlg.create, Qt::LeftButton);  // no name yet
  EXPECT_TRUE(dlg.isVisible());
  QTest::keyClicks(dlg.name, "  Blackbuck FASTag ");
  // Blanks are stripped before the check, so this group counts as empty and the dialog stays open.
  dlg.group->setEditText(QStringLiteral("   "));
  QTest::mouseClick(dlg.create, Qt::LeftButton);  // blanks only as group
  EXPECT_TRUE(dlg.isVisible());
  // Typing adds to the text already there, so the blanks have to go first.
  dlg.group->lineEdit()->clear();
  QTest::keyClicks(dlg.group->lineEdit(), " My Own Group ");
  QTest::mouseClick(dlg.create, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.values(), std::make_pair(QString("Blackbuck FASTag"), QString("My Own Group")));
}

TEST(NewLedgerDialog, ReturnPressesNeitherButton) {
  d::NewLedgerDialog dlg(QStringLiteral("Fuel"), QStringLiteral("Indirect Expenses"), {"Vehicle Costs"});
  // Qt makes push buttons in a dialog auto-default, which would let Return press one of them; both
  // must have it switched off.
  EXPECT_FALSE(dlg.create->autoDefault());
  EXPECT_FALSE(dlg.cancel->autoDefault());
  EXPECT_EQ(result_after_return(dlg, dlg.name), -1);
  dlg.create->setFocus();  // a button that had the focus still does not take Return
  EXPECT_EQ(result_after_return(dlg, dlg.name), -1);
  // The 18 common groups plus the one from the company.
  EXPECT_EQ(dlg.group->count(), 19);
}

TEST(TallyConfigDialog, ShowsWhatItIsGivenAndReturnsTheChoice) {
  app::theme::use("light");
  int reconnects = 0;
  d::TallyConfigDialog dlg({"Acme Traders", "Beta & Sons"}, QStringLiteral("Gamma"), {"HDFC Bank", "ICICI Current"},
                           QStringLiteral("HDFC OD 1234"),
                           {{"payment", {"Payment", "Bank Payment"}, "Bank Payment"},
                            {"receipt", {"Receipt"}, "Missing"},
                            {"contra", {}, "Contra"}},
                           false, [&] { ++reconnects; });
  // The configured company is not in the list, so the first entry is chosen. The bank below is
  // also not in its list but is kept, because that box takes free text.
  EXPECT_EQ(dlg.company->currentText(), "Acme Traders");
  EXPECT_EQ(dlg.bank->currentText(), "HDFC OD 1234");
  ASSERT_EQ(dlg.vt.size(), 3u);
  EXPECT_EQ(dlg.vt[0].second->currentText(), "Bank Payment");
  // A voucher type that is not on offer falls back to the first one; with nothing on offer the box
  // stays blank.
  EXPECT_EQ(dlg.vt[1].second->currentText(), "Receipt");
  EXPECT_EQ(dlg.vt[2].second->currentText(), "");
  EXPECT_NE(label_with(&dlg, "Payment"), nullptr);
  EXPECT_NE(label_with(&dlg, "VOUCHER TYPES"), nullptr);
  EXPECT_EQ(dlg.conn->text(), "● Not connected");
  EXPECT_EQ(dlg.conn->styleSheet(), "color:#C2413B;");

  QTest::mouseClick(dlg.reconnect_btn, Qt::LeftButton);
  EXPECT_EQ(reconnects, 1);
  EXPECT_EQ(dlg.conn->text(), "Reconnecting…");
  // Pressing the button changes only the text; the colour follows once set_connected reports the
  // outcome.
  EXPECT_EQ(dlg.conn->styleSheet(), "color:#C2413B;");
  dlg.set_connected(true);
  EXPECT_EQ(dlg.conn->styleSheet(), "color:#16845B;");

  dlg.company->setCurrentIndex(1);
  dlg.bank->lineEdit()->clear();
  QTest::keyClicks(dlg.bank->lineEdit(), "Kotak OD");
  EXPECT_EQ(result_after_return(dlg, dlg.bank), QDialog::Accepted);  // "Apply settings" is the default
  EXPECT_EQ(dlg.company->currentText(), "Beta & Sons");
  EXPECT_EQ(dlg.bank->currentText(), "Kotak OD");
}

TEST(TallyConfigDialog, EmptyListsGiveEmptyBoxes) {
  // The current company is dropped because the list is empty, and the missing reconnect callback
  // must not matter when the dialog is built.
  d::TallyConfigDialog dlg({}, QStringLiteral("Acme"), {}, QString(), {}, true, nullptr);
  EXPECT_EQ(dlg.company->currentText(), "");
  EXPECT_TRUE(dlg.vt.empty());
  EXPECT_EQ(dlg.conn->text(), "● Connected to TallyPrime");
}
