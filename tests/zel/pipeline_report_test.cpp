// Saving the workbook of a session, and taking an edited workbook's decisions back.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <QFile>
#include <QTemporaryDir>

#include "pipeline_fixtures.h"
#include "zel/pipeline/report_edits.h"
#include "zel/pipeline/save_report.h"
#include "zel/sheet_import/sheet_rows.h"

using namespace pipeline_fixtures;
using zel::pipeline::Session;
namespace rc = zel::reconcile;

namespace {

// Checks both directions of the workbook: saving a session as a report, and bringing a user's
// edits in such a report back into the session. The save tests read the Summary sheet again and
// look at what the session keeps afterwards, even when writing fails. The edit tests write a small
// "New Vouchers" sheet, apply it and inspect the matches. A sheet row finds its line by key first
// and otherwise by date and amounts, and this shared date lets the amounts alone decide the second
// way.
const QDate D(2024, 4, 5);

// Every text of the workbook's Summary sheet that equals `text`.
int count_on_summary(const QString& path, const QString& text) {
  // Cells are compared whole, so a text that is only part of a longer cell is not counted.
  int n = 0;
  for (const auto& r : zel::sheet_import::read_rows(path, QStringLiteral("Summary")))
    for (const auto& c : r) n += zel::sheet_import::txt(c) == text;
  return n;
}

TEST(SaveReport, ShowsProblemsOnceWithoutChangingTheStatement) {
  QTemporaryDir dir;
  Session s = session({row(line(1, D, "NEFT ACME", "0", "100.00"), rc::NEW_VOUCHER, "Sales")}, dir.path());
  s.statement.warnings = {QStringLiteral("Page 2 was read by OCR")};
  // One problem repeats a statement warning and another stands here twice. The first must show
  // once, while the second keeps both its entries: only what the warnings already say is dropped.
  s.problems = {QStringLiteral("Page 2 was read by OCR"), QStringLiteral("Ledger 'X' missing"),
                QStringLiteral("Ledger 'X' missing")};
  s.actions = {{QStringLiteral("New vouchers created"), QStringLiteral("1 of 1 (errors 0)")}};

  EXPECT_EQ(zel::pipeline::save_report(s, QString()), s.report()) << "an empty path means the run folder";
  EXPECT_TRUE(QFile::exists(s.report()));
  // The problems are shown along with the warnings, but must not stay in the statement, or a
  // second save would find them there.
  EXPECT_EQ(s.statement.warnings, QStringList{QStringLiteral("Page 2 was read by OCR")});
  // Saving copies the session's actions into meta.
  ASSERT_TRUE(s.meta.actions.has_value());
  EXPECT_EQ(*s.meta.actions, s.actions);
  EXPECT_EQ(count_on_summary(s.report(), QStringLiteral("Page 2 was read by OCR")), 1);
  EXPECT_EQ(count_on_summary(s.report(), QStringLiteral("Ledger 'X' missing")), 2);
  EXPECT_EQ(count_on_summary(s.report(), QStringLiteral("New vouchers created")), 1);

  const QString elsewhere = dir.filePath(QStringLiteral("export.xlsx"));
  EXPECT_EQ(zel::pipeline::save_report(s, elsewhere), elsewhere);
  EXPECT_TRUE(QFile::exists(elsewhere));
}

TEST(SaveReport, WriteFailureReachesTheCallerWithActionsKept) {
  QTemporaryDir dir;
  // An ordinary file stands where the run folder's parent should be, so the folder cannot be made
  // and the save has to fail.
  QFile blocker(dir.filePath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  Session s = session({row(line(1, D, "X", "5.00", "0"), rc::NEW_VOUCHER)}, dir.filePath(QStringLiteral("file/run")));
  s.statement.warnings = {QStringLiteral("w")};
  s.problems = {QStringLiteral("p")};
  EXPECT_ANY_THROW(zel::pipeline::save_report(s));
  EXPECT_EQ(s.statement.warnings, QStringList{QStringLiteral("w")});
  // Set before the write is tried, so it is there even after a failure, as an empty list and not
  // as no value.
  ASSERT_TRUE(s.meta.actions.has_value());
  EXPECT_TRUE(s.meta.actions->empty()) << "a session never posted writes an empty action list";
}

// An edited "New Vouchers" sheet: key, date, withdrawal, deposit, ledger, voucher type, post, group.
struct SheetRow {
  QString key;
  QDate date;
  // A zero amount or an empty text leaves its cell blank, which is how a test says that the user
  // entered nothing.
  double debit = 0, credit = 0;
  const char* ledger = "";
  const char* vch_type = "";
  const char* post = "";
  const char* group = "";
};

// Narration, Ref / Chq and Why get a heading but no values, as the tests do not need them. Row 0
// holds the headings, so entry i goes to row i + 1.
QString write_edits(const QTemporaryDir& dir, const std::vector<SheetRow>& rows) {
  const QString path = dir.filePath(QStringLiteral("edited.xlsx"));
  lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "New Vouchers");
  lxw_format* day = workbook_add_format(wb);
  // A workbook stores a date as a plain number; the format is what marks the cell as a date.
  format_set_num_format(day, "dd-mm-yyyy");
  const char* headings[] = {"Key",         "Date", "Narration",
                            "Ref / Chq",   "Withdrawal", "Deposit",
                            "Ledger (edit)", "Voucher type (edit)", "Post? (Y/N)",
                            "Why",         "Group if new ledger (edit)"};
  for (int c = 0; c < 11; ++c) worksheet_write_string(ws, 0, c, headings[c], nullptr);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto r = static_cast<lxw_row_t>(i + 1);
    const SheetRow& x = rows[i];
    worksheet_write_string(ws, r, 0, x.key.toUtf8().constData(), nullptr);
    lxw_datetime when = {x.date.year(), x.date.month(), x.date.day(), 0, 0, 0};
    worksheet_write_datetime(ws, r, 1, &when, day);
    if (x.debit) worksheet_write_number(ws, r, 4, x.debit, nullptr);
    if (x.credit) worksheet_write_number(ws, r, 5, x.credit, nullptr);
    // Column 9, "Why", is passed over, so the group goes to column 10.
    const std::pair<int, const char*> texts[] = {{6, x.ledger}, {7, x.vch_type}, {8, x.post}, {10, x.group}};
    for (const auto& [col, text] : texts)
      if (*text) worksheet_write_string(ws, r, col, text, nullptr);
  }
  // Closing is what writes the file and frees the workbook; before it there is nothing to read at
  // this path.
  EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
  return path;
}

TEST(ReportEdits, DecisionsReachUnmatchedRowsByKeyOrByAmounts) {
  QTemporaryDir dir;
  Session s = session({
      row(line(1, D, "NEW SAID NO", "0", "100.00"), rc::NEW_VOUCHER, "Sales"),
      row(line(2, D, "REVIEW SAID YES", "20.00", "0"), rc::REVIEW),
      row(line(3, D, "REVIEW SAID NO", "30.00", "0"), rc::REVIEW),
      row(line(4, D, "MATCHED FIRST", "40.00", "0"), rc::MATCHED, "Bank Charges"),
      row(line(5, D, "CORRECTED LATER", "40.00", "0"), rc::NEW_VOUCHER, "Old"),
      row(line(6, D, "NO TYPE", "0", "60.00"), rc::NEW_VOUCHER, "Keep", "Keep Group"),
  });
  s.recon->matches[1].reason = QStringLiteral("low score");
  // With no type on the line and none in the sheet, the type has to come from the direction of the
  // money.
  s.recon->matches[5].vch_type.clear();
  const auto key = [&](int i) { return s.recon->matches[i].txn->key(); };
  const QString path = write_edits(
      dir, {
               {key(0), D, 0, 100, "", "", "N", ""},
               {key(1), D, 20, 0, "Travel", "Payment", "Yes", "Indirect Expenses"},
               {key(2), D, 30, 0, "Printing", "Journal", "n", "Office"},
               {QStringLiteral("OLDKEY0001"), D, 40, 0, "Vendor", "Payment", "Y", ""},
               {key(5), D, 0, 60, "", "", "Y", ""},
           });
  zel::pipeline::apply_report_edits(s, path);
  const auto& m = s.recon->matches;

  EXPECT_FALSE(m[0].post);
  // The ledger cell was blank, and a blank cell leaves the value as it was.
  EXPECT_EQ(m[0].ledger, QStringLiteral("Sales"));

  // A yes turns a line under review into a new voucher and adds to its reason, keeping the old
  // text in front.
  EXPECT_EQ(m[1].status, rc::NEW_VOUCHER);
  EXPECT_EQ(m[1].reason, QStringLiteral("low score; approved in report"));
  EXPECT_EQ(m[1].ledger, QStringLiteral("Travel"));
  EXPECT_EQ(m[1].group, QStringLiteral("Indirect Expenses"));

  // A no leaves the line under review, yet the ledger, type and group typed beside it are still
  // taken over.
  EXPECT_EQ(m[2].status, rc::REVIEW);
  EXPECT_FALSE(m[2].post);
  EXPECT_EQ(m[2].ledger, QStringLiteral("Printing"));
  EXPECT_EQ(m[2].vch_type, QStringLiteral("Journal"));
  EXPECT_EQ(m[2].group, QStringLiteral("Office"));

  // The matched line came first and took the only row with its date and amounts.
  EXPECT_EQ(m[3].ledger, QStringLiteral("Bank Charges"));
  EXPECT_EQ(m[4].ledger, QStringLiteral("Old"));

  EXPECT_EQ(m[5].ledger, QStringLiteral("Keep"));
  EXPECT_EQ(m[5].group, QStringLiteral("Keep Group"));
  EXPECT_EQ(m[5].vch_type, QStringLiteral("Receipt"));
  EXPECT_TRUE(m[5].post);
}

TEST(ReportEdits, ALineWhoseKeyChangedFindsItsRowByAmounts) {
  QTemporaryDir dir;
  Session s = session({
      row(line(1, D, "FIRST", "0", "100.00"), rc::NEW_VOUCHER, "Sales"),
      row(line(2, D, "CORRECTED", "0", "100.00"), rc::NEW_VOUCHER, "Sales"),
  });
  // Row one belongs to line 1 by key; line 2's key is not in the sheet, so it
  // takes the first row with its date and amounts that no line owns by key:
  // its own old row, where the user said no.
  const QString path = write_edits(dir, {{s.recon->matches[0].txn->key(), D, 0, 100, "Fees", "", "Y", ""},
                                         {QStringLiteral("GONE"), D, 0, 100, "Rent", "", "N", ""}});
  zel::pipeline::apply_report_edits(s, path);
  EXPECT_EQ(s.recon->matches[0].ledger, QStringLiteral("Fees"));
  EXPECT_EQ(s.recon->matches[1].ledger, QStringLiteral("Rent"));
  EXPECT_FALSE(s.recon->matches[1].post);
}

TEST(ReportEdits, UnreadableWorkbookChangesNothing) {
  QTemporaryDir dir;
  Session s = session({row(line(1, D, "X", "0", "1.00"), rc::NEW_VOUCHER, "Sales")});
  // A full copy, so that a change to any line made before the failure would show.
  const auto before = s.recon->matches;
  EXPECT_ANY_THROW(zel::pipeline::apply_report_edits(s, dir.filePath(QStringLiteral("missing.xlsx"))));
  EXPECT_EQ(s.recon->matches, before);
  // Without a matching result there is nothing to edit, so the same missing file no longer causes
  // an error.
  s.recon.reset();
  EXPECT_NO_THROW(zel::pipeline::apply_report_edits(s, dir.filePath(QStringLiteral("missing.xlsx"))))
      << "no matching result: the workbook is not read";
}

}  // namespace
