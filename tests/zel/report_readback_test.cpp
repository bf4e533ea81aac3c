/*
 * Builds .xlsx files and checks what read_new_vouchers makes of them: the decisions a user may
 * have edited on the "New Vouchers" sheet, row by row. One test sends a real report through
 * write_report and back, while the others write cells directly with libxlsxwriter, so that
 * headings, blanks and cell types can be chosen freely. The fixture's write() creates and closes
 * the file, and strings() fills rows inside its callback. A missing sheet or key heading gives an
 * empty result, whereas a missing file or an unreadable amount throws.
 */
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "report_fixtures.h"
#include "zel/errors.h"
#include "zel/report/report.h"

using namespace zel::report;
using namespace report_fixtures;
namespace rc = zel::reconcile;

namespace {

// A workbook as a user might leave it after editing, written cell by cell.
class EditedBook : public ::testing::Test {
 protected:
  // Puts a "Summary" sheet first, so the sheet under test is never the first in the book. The
  // callback gets the workbook as well because formats are created on it. libxlsxwriter writes the
  // file in workbook_close, so the path is of use only after that call. The file name is fixed, so
  // a second call in one test replaces the first file.
  QString write(const char* sheet_name, const std::function<void(lxw_worksheet*, lxw_workbook*)>& fill) {
    const QString path = dir.filePath(QStringLiteral("edited.xlsx"));
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    workbook_add_worksheet(wb, "Summary");
    fill(workbook_add_worksheet(wb, sheet_name), wb);
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    return path;
  }

  // The position in the vector is the column, counted from 0 like the row. A nullptr skips its
  // cell, which leaves whatever was written there before.
  static void strings(lxw_worksheet* ws, int row, const std::vector<const char*>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c)
      if (cells[c]) worksheet_write_string(ws, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(c), cells[c], nullptr);
  }

  // Googletest makes a new fixture for each test, and the directory is deleted with it, so no test
  // sees another's workbook.
  QTemporaryDir dir;
};

// The order matters to the tests that write by column number: 0 is the key, 1 the date, 4 the
// withdrawal, 5 the deposit and 8 the post flag.
const std::vector<const char*> HEADINGS = {"Key",         "Date",    "Narration",           "Ref / Chq",
                                           "Withdrawal",  "Deposit", "Ledger (edit)",       "Voucher type (edit)",
                                           "Post? (Y/N)", "Why",     "Group if new ledger (edit)"};

TEST_F(EditedBook, WrittenReportGivesItsDecisionsBack) {
  zel::models::Statement st;
  st.txns = {line(1, QDate(2024, 4, 5), "NEW", "0", "1500.50"), line(2, QDate(2024, 4, 6), "DOUBT", "20.00", "0"),
             line(3, QDate(2024, 4, 7), "KNOWN", "5.00", "0")};
  rc::ReconResult res;
  // One line for each of three outcomes. The new voucher and the review line are expected back,
  // the matched one is not, hence two rows from three lines.
  res.matches = {row(st.txns[0], rc::NEW_VOUCHER), row(st.txns[1], rc::REVIEW), row(st.txns[2], rc::MATCHED)};
  res.matches[0].ledger = QStringLiteral("Sales");
  res.matches[0].vch_type = QStringLiteral("Receipt");
  res.matches[0].group = QStringLiteral("Sales Accounts");
  const QString path = dir.filePath(QStringLiteral("reconciliation_report.xlsx"));
  write_report(path, {st, &res, {}, {}});

  const auto rows = read_new_vouchers(path);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].key, st.txns[0]->key());
  EXPECT_EQ(rows[0].ledger, QStringLiteral("Sales"));
  EXPECT_EQ(rows[0].vch_type, QStringLiteral("Receipt"));
  EXPECT_EQ(rows[0].group, QStringLiteral("Sales Accounts"));
  EXPECT_TRUE(rows[0].post);
  // The date is an optional variant: a real date cell arrives as a QDate and typed text as a
  // QString, and std::get throws if the other kind is held.
  EXPECT_EQ(std::get<QDate>(*rows[0].date), QDate(2024, 4, 5));
  EXPECT_EQ(rows[0].debit.to_string(), QStringLiteral("0.00"));
  EXPECT_EQ(rows[0].credit.to_string(), QStringLiteral("1500.50"));
  EXPECT_EQ(rows[1].key, st.txns[1]->key());
  // A line under review comes back unposted and without a ledger, so nothing is posted for it
  // until the user decides.
  EXPECT_FALSE(rows[1].post);
  EXPECT_TRUE(rows[1].ledger.isEmpty());
  EXPECT_EQ(rows[1].debit.to_string(), QStringLiteral("20.00"));
}

TEST_F(EditedBook, SheetMustBeNamedExactly) {
  // The name differs from "New Vouchers" in case alone, and that is enough for the sheet to be
  // passed over without an error.
  EXPECT_TRUE(read_new_vouchers(write("new vouchers", [](lxw_worksheet* ws, lxw_workbook*) {
                strings(ws, 0, HEADINGS);
                strings(ws, 1, {"K1"});
              })).empty());
}

TEST_F(EditedBook, ColumnsFoundByHeadingStart) {
  const QString path = write("New Vouchers", [](lxw_worksheet* ws, lxw_workbook*) {
    // Headings match by how they start, ignoring case and outer blanks. "Tally ledger" only
    // contains the word, so it is skipped, and of the two that start with it the first wins,
    // giving "Rent". "Voucher" alone is too short for the voucher type, so "Journal" is read and
    // not "Payment".
    strings(ws, 0, {"Voucher", "POSTING", "Tally ledger", "Ledger name", "ledger (second)", "Voucher Type", "  KEY ",
                    "Group", "Deposit", "Withdrawal", "Inserted"});
    strings(ws, 1, {"Payment", "yes", "Tally", "Rent", "Other", "Journal", " k-1 ", "Indirect", nullptr, nullptr, "x"});
    // Column 8 is "Deposit", which here stands before "Withdrawal". Reading 1234.5 as credit shows
    // that the amounts follow their headings and not the usual order.
    worksheet_write_number(ws, 1, 8, 1234.5, nullptr);
  });
  const auto rows = read_new_vouchers(path);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].key, QStringLiteral("k-1"));
  EXPECT_EQ(rows[0].ledger, QStringLiteral("Rent"));
  EXPECT_EQ(rows[0].vch_type, QStringLiteral("Journal"));
  EXPECT_EQ(rows[0].group, QStringLiteral("Indirect"));
  EXPECT_TRUE(rows[0].post);
  EXPECT_FALSE(rows[0].date);  // no date column
  EXPECT_EQ(rows[0].credit.to_string(), QStringLiteral("1234.50"));
  EXPECT_EQ(rows[0].debit.to_string(), QStringLiteral("0.00"));
}

TEST_F(EditedBook, PostCells) {
  const std::vector<std::pair<const char*, bool>> cases = {{"Y", true},  {"y", true},  {"Yes", true}, {" YES", true},
                                                           {"N", false}, {"No", false}, {"x", false},  {nullptr, false}};
  const QString path = write("New Vouchers", [&cases](lxw_worksheet* ws, lxw_workbook*) {
    strings(ws, 0, HEADINGS);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      // Every row gets a key, K0 to K7, so a row whose post cell is missing is still returned and
      // rows[i] lines up with cases[i].
      const QByteArray key = "K" + QByteArray::number(qulonglong(i));
      worksheet_write_string(ws, static_cast<lxw_row_t>(i + 1), 0, key.constData(), nullptr);
      if (cases[i].first) worksheet_write_string(ws, static_cast<lxw_row_t>(i + 1), 8, cases[i].first, nullptr);
    }
  });
  const auto rows = read_new_vouchers(path);
  ASSERT_EQ(rows.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(rows[i].post, cases[i].second) << i;
}

TEST_F(EditedBook, AmountsDatesAndSparseRows) {
  const QString path = write("New Vouchers", [](lxw_worksheet* ws, lxw_workbook* wb) {
    strings(ws, 0, HEADINGS);
    lxw_format* when = workbook_add_format(wb);
    format_set_num_format(when, "dd-mm-yyyy hh:mm");
    lxw_datetime moment = {2024, 4, 5, 10, 30, 0};
    strings(ws, 1, {"A"});
    worksheet_write_datetime(ws, 1, 1, &moment, when);
    // Halves go to the even digit: 2.345 becomes 2.34, while 2.355 becomes 2.36.
    worksheet_write_number(ws, 1, 4, 2.345, nullptr);
    worksheet_write_number(ws, 1, 5, 2.355, nullptr);
    strings(ws, 3, {"B", "05-04-2024"});  // row 3 left empty on purpose
    worksheet_write_number(ws, 3, 4, 0.1, nullptr);
    strings(ws, 4, {"  "});               // a key of blanks still makes a row
    worksheet_write_number(ws, 5, 0, 0, nullptr);  // a zero key does not
    // The two nullptrs leave the zero in column 0 standing, so this row has a narration but no
    // usable key.
    strings(ws, 5, {nullptr, nullptr, "narration only"});
  });
  const auto rows = read_new_vouchers(path);
  // Rows A, B and the blank key remain. The empty row and the zero key add nothing, and neither
  // ends the reading.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(std::get<QDate>(*rows[0].date), QDate(2024, 4, 5));
  EXPECT_EQ(rows[0].debit.to_string(), QStringLiteral("2.34"));
  EXPECT_EQ(rows[0].credit.to_string(), QStringLiteral("2.36"));
  EXPECT_EQ(rows[1].key, QStringLiteral("B"));
  // A date typed as text is handed on as typed, not parsed.
  EXPECT_EQ(std::get<QString>(*rows[1].date), QStringLiteral("05-04-2024"));
  EXPECT_EQ(rows[1].debit.to_string(), QStringLiteral("0.10"));
  EXPECT_EQ(rows[2].key, QString());
  EXPECT_FALSE(rows[2].date);
  EXPECT_FALSE(rows[2].post);
  EXPECT_TRUE(rows[2].ledger.isEmpty());
  EXPECT_EQ(rows[2].credit.to_string(), QStringLiteral("0.00"));
}

TEST_F(EditedBook, GroupedAmountTextFailsTheRead) {
  const QString path = write("New Vouchers", [](lxw_worksheet* ws, lxw_workbook*) {
    strings(ws, 0, HEADINGS);
    // The text sits in the withdrawal column. One such cell fails the whole read instead of
    // dropping its row or counting as zero.
    strings(ws, 1, {"A", nullptr, nullptr, nullptr, "1,234.00"});
  });
  EXPECT_THROW(read_new_vouchers(path), zel::ValueError);
}

TEST_F(EditedBook, NoKeyHeadingNoRows) {
  const QString path = write("New Vouchers", [](lxw_worksheet* ws, lxw_workbook*) {
    strings(ws, 0, {"Id", "Ledger (edit)"});
    strings(ws, 1, {"A", "Rent"});
  });
  EXPECT_TRUE(read_new_vouchers(path).empty());
}

TEST_F(EditedBook, MissingFileFails) {
  EXPECT_THROW(read_new_vouchers(dir.filePath(QStringLiteral("none.xlsx"))), zel::Error);
}

}  // namespace
