// The two dialogs of opening a statement: the PDF password and the
// spreadsheet column mapping.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <xlsxwriter.h>

#include "app/dialogs/pdf_password_dialog.h"
#include "app/dialogs/sheet_mapping_dialog.h"
#include "app/services/job_runner.h"
#include "app/theme/theme.h"
#include "tests/support/qt_print.h"
#include "tests/support/test_data.h"

using app::dialogs::PdfPasswordDialog;
using app::dialogs::SheetMappingDialog;
using Json = nlohmann::ordered_json;

namespace {

struct PasswordTries {
  QStringList tried;
  PdfPasswordDialog dialog{"statement.pdf", [this](const QString& pw, const std::atomic<bool>*) {
                             tried << pw;
                             return std::pair<bool, QString>(pw == " open sesame ", "That password is not correct.");
                           }};
};

}  // namespace

TEST(PdfPasswordDialogTest, TriesEachTypedPasswordExactlyAsTypedUntilOneOpensTheFile) {
  app::theme::use("light");
  app::services::set_job_mode(app::services::JobMode::Synchronous);
  PasswordTries t;
  auto& d = t.dialog;
  EXPECT_EQ(d.windowTitle(), "Password-protected PDF");
  EXPECT_EQ(d.edit->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(d.msg->isHidden());

  d.try_unlock();
  EXPECT_TRUE(t.tried.isEmpty());
  EXPECT_EQ(d.msg->text(), "Enter the password.");
  EXPECT_FALSE(d.msg->isHidden());

  d.edit->setText("guess");
  d.show();
  QPushButton* unlock = nullptr;
  for (auto* b : d.findChildren<QPushButton*>())
    if (b->isDefault()) unlock = b;
  ASSERT_NE(unlock, nullptr);
  QTest::mouseClick(unlock, Qt::LeftButton);
  EXPECT_EQ(d.msg->text(), "That password is not correct.");
  EXPECT_TRUE(d.edit->text().isEmpty());
  EXPECT_EQ(d.focusWidget(), d.edit) << "the password is typed again where it goes";
  EXPECT_EQ(d.result(), 0);
  EXPECT_FALSE(d.password.has_value());

  d.edit->setText(" open sesame ");
  d.try_unlock();
  EXPECT_EQ(t.tried, (QStringList{"guess", " open sesame "}));
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.password.value_or(""), " open sesame ");
  app::services::set_job_mode(app::services::JobMode::Threads);
}

// A try that takes long (a damaged file, up to its bound) runs beside the
// window, and the dialog's Escape ends it: the try is told to end and
// nothing it found afterwards is taken.
TEST(PdfPasswordDialogTest, ATryUnderWayIsEndedByEscape) {
  app::theme::use("light");
  app::services::set_job_mode(app::services::JobMode::Threads);
  auto told_to_stop = std::make_shared<std::atomic<bool>>(false);
  PdfPasswordDialog d{"statement.pdf", [told_to_stop](const QString&, const std::atomic<bool>* stop) {
                        // Ten seconds at most, should the Escape never reach it.
                        for (int i = 0; i < 2000 && !*stop; ++i) QThread::msleep(5);
                        *told_to_stop = bool(*stop);
                        return std::pair<bool, QString>(true, QString());
                      }};
  d.show();
  d.edit->setText("s3cret");
  d.try_unlock();
  EXPECT_FALSE(d.unlock->isEnabled());
  EXPECT_FALSE(d.edit->isEnabled());
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_TRUE(QTest::qWaitFor([&] { return bool(*told_to_stop); }, 5000));
  QTest::qWait(50);
  EXPECT_FALSE(d.password.has_value());
}

class SheetDialog : public ::testing::Test {
 protected:
  SheetDialog() { app::theme::use("light"); }
  QString write(const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return dir.filePath(name);
  }
  static QStringList items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  }
  // A workbook of two worksheets; the statement is on the second, its
  // heading on row 3.
  QString workbook() {
    const QByteArray path = dir.filePath("book.xlsx").toUtf8();
    lxw_workbook* book = workbook_new(path.constData());
    worksheet_write_string(workbook_add_worksheet(book, "Notes"), 0, 0, "nothing here", nullptr);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Txns");
    worksheet_write_string(sheet, 0, 0, "Account statement", nullptr);
    const char* heading[] = {"On", "Particulars", "Debit amount", "Credit amount", "Closing"};
    for (int c = 0; c < 5; ++c) worksheet_write_string(sheet, 2, c, heading[c], nullptr);
    const char* dates[] = {"02/04/2024", "03/04/2024"};
    worksheet_write_string(sheet, 3, 0, dates[0], nullptr);
    worksheet_write_string(sheet, 3, 1, "UPI RENT", nullptr);
    worksheet_write_number(sheet, 3, 2, 200, nullptr);
    worksheet_write_number(sheet, 3, 4, 800, nullptr);
    worksheet_write_string(sheet, 4, 0, dates[1], nullptr);
    worksheet_write_string(sheet, 4, 1, "NEFT CUSTOMER", nullptr);
    worksheet_write_number(sheet, 4, 3, 500, nullptr);
    worksheet_write_number(sheet, 4, 4, 1300, nullptr);
    EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
    return QString::fromUtf8(path);
  }
  QTemporaryDir dir;
};

TEST_F(SheetDialog, ColumnLettersCountLikeASpreadsheet) {
  for (const auto& [k, letters] : std::vector<std::pair<int, QString>>{
           {0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"}})
    EXPECT_EQ(SheetMappingDialog::_col(k), letters) << k;
}

TEST_F(SheetDialog, ACsvIsPreviewedWithItsDetectedColumnsAndChecked) {
  const QString csv = write("plain.csv",
                            "Bank statement\n"
                            "Date,Narration,Withdrawal,Deposit,Balance,A heading far longer than twenty-eight\n"
                            "02/04/2024,UPI RENT,200.00,,800.00,x\n"
                            "03/04/2024,NEFT CUSTOMER,,500.00,1300.00,y\n");
  SheetMappingDialog d(csv);
  EXPECT_EQ(d.windowTitle(), "Excel / CSV columns");
  EXPECT_FALSE(d.sheet->isEnabled());
  EXPECT_EQ(d.sheet->currentText(), "(single table)");
  EXPECT_EQ(d.hrow->value(), 2);
  EXPECT_EQ(items(d.combos["date"]), (QStringList{"(none)", "A: Date", "B: Narration", "C: Withdrawal", "D: Deposit",
                                                  "E: Balance", "F: A heading far longer than tw"}));
  EXPECT_EQ(d.combos["date"]->currentIndex(), 1);
  EXPECT_EQ(d.combos["balance"]->currentIndex(), 5);
  EXPECT_EQ(d.combos["amount"]->currentIndex(), 0);
  EXPECT_EQ(d.preview->rowCount(), 4);
  EXPECT_EQ(d.preview->horizontalHeaderItem(5)->text(), "F");
  EXPECT_TRUE(d.preview->item(1, 0)->font().bold());
  EXPECT_FALSE(d.preview->item(2, 0)->font().bold());
  EXPECT_EQ(d.result->text(),
            QString::fromUtf8("2 transactions · withdrawals ₹200.00 · deposits ₹500.00 · running balance OK on 2 of 2"));
  EXPECT_TRUE(d.ok->isEnabled());
  // The heading texts travel with the mapping, so a file with the same headings finds it.
  EXPECT_EQ(d.mapping(), Json::parse(R"({"header_row": 1, "cols": {"date": 0, "narration": 1, "debit": 2,
                                         "credit": 3, "balance": 4}, "headings": ["date", "narration", "withdrawal",
                                         "deposit", "balance", "a heading far longer than twenty-eight"]})"));

  // Another heading row relabels the boxes, each on the same column; no check
  // runs, and the status asks for one before Import.
  d.hrow->setValue(3);
  EXPECT_EQ(d.combos["date"]->currentText(), "A: 02/04/2024");
  EXPECT_TRUE(d.preview->item(2, 0)->font().bold());
  EXPECT_FALSE(d.preview->item(1, 0)->font().bold());
  EXPECT_EQ(d.result->text(), "Press Check to read the statement with these columns.");
  EXPECT_FALSE(d.ok->isEnabled());
  d.hrow->setValue(2);
  d.combos["date"]->setCurrentIndex(0);
  d.check();
  EXPECT_EQ(d.result->text(), "Choose the Date column.");
  EXPECT_FALSE(d.ok->isEnabled());

  // Without the balance column the reading says so.
  d.combos["date"]->setCurrentIndex(1);
  d.combos["balance"]->setCurrentIndex(0);
  d.check();
  EXPECT_TRUE(d.result->text().endsWith(" · no balance column")) << d.result->text().toStdString();
}

// A sheet without a heading row, from its first row or under the bank's
// preamble (its heading line cut): "none" is offered first, the columns are
// named by the first line rather than by the account holder's name, and
// every line is read.
TEST_F(SheetDialog, ASheetWithoutAHeadingRowStartsOnNoneAndReadsEveryLine) {
  const QByteArray lines = "01/04/2024,UPI RENT,200.00,,800.00\n"
                           "02/04/2024,NEFT CUSTOMER,,500.00,1300.00\n"
                           "03/04/2024,ATM,100.00,,1200.00\n";
  const std::pair<const char*, QByteArray> cases[] = {
      {"headless.csv", lines},
      {"cut.csv", "MR R K SHARMA,,,,\n12 MG ROAD BENGALURU,,,,\n" + lines},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    SheetMappingDialog d(write(QString::fromLatin1(name), text));
    EXPECT_EQ(d.hrow->value(), 0);
    EXPECT_EQ(d.hrow->text(), "none");
    EXPECT_EQ(items(d.combos["date"]), (QStringList{"(none)", "A (01/04/2024)", "B (UPI RENT)", "C (200.00)", "D",
                                                    "E (800.00)"}));
    for (const auto& [field, at] :
         {std::pair{"date", 1}, {"narration", 2}, {"debit", 3}, {"credit", 4}, {"balance", 5}})
      d.combos[QString::fromLatin1(field)]->setCurrentIndex(at);
    d.check();
    EXPECT_TRUE(d.result->text().startsWith("3 transactions")) << d.result->text().toStdString();
    EXPECT_EQ(d.mapping()["header_row"], -1);

    if (QByteArray(name) != "headless.csv") continue;
    // Row 1 as the heading: its line is left out, and the check says so.
    d.hrow->setValue(1);
    d.check();
    EXPECT_TRUE(d.result->text().startsWith("2 transactions")) << d.result->text().toStdString();
    EXPECT_TRUE(d.result->text().endsWith("row 1 reads like a transaction and is not read: set the heading row to "
                                          "none if it is one"))
        << d.result->text().toStdString();
  }
}

TEST_F(SheetDialog, ASavedMappingOpensOnItsOwnWorksheet) {
  const QString book = workbook();
  const Json saved = Json::parse(R"({"header_row": 2, "cols": {"date": 0, "narration": 1, "debit": 2, "credit": 3,
                                     "balance": 4}, "sheet": "Txns"})");
  SheetMappingDialog d(book, saved);
  EXPECT_TRUE(d.sheet->isEnabled());
  EXPECT_EQ(items(d.sheet), (QStringList{SheetMappingDialog::ALL_SHEETS, "Notes", "Txns"}));
  EXPECT_EQ(d.sheet->currentText(), "Txns");
  EXPECT_EQ(d.hrow->value(), 3);
  EXPECT_EQ(d.combos["debit"]->currentText(), "C: Debit amount");
  EXPECT_TRUE(d.ok->isEnabled()) << d.result->text().toStdString();
  EXPECT_EQ(d.mapping(), Json::parse(R"({"header_row": 2, "cols": {"date": 0, "narration": 1, "debit": 2, "credit": 3,
                                         "balance": 4}, "headings": ["on", "particulars", "debit amount",
                                         "credit amount", "closing"], "sheet": "Txns"})"));

  // Another worksheet: read again without the mapping; the boxes keep their
  // columns where the new heading row has them.
  d.sheet->setCurrentText("Notes");
  EXPECT_EQ(d.hrow->text(), "none");
  EXPECT_EQ(d.combos["date"]->currentText(), "A (nothing here)");
  EXPECT_EQ(d.combos["debit"]->currentIndex(), 0);
  EXPECT_TRUE(d.result->text().startsWith("No transactions with these columns. ")) << d.result->text().toStdString();
  EXPECT_FALSE(d.ok->isEnabled());
}

TEST_F(SheetDialog, AWorkbookOfSeveralSheetsIsReadWholeUnlessOneIsChosen) {
  // A month to a sheet after a summary: the dialog opens on the whole
  // workbook and previews the first month, where the table is.
  const QString book = fixtures::test_data(QStringLiteral("sheets/monthly_statement.xls"));
  SheetMappingDialog d(book);
  EXPECT_TRUE(d.sheet->isEnabled());
  EXPECT_EQ(items(d.sheet),
            (QStringList{SheetMappingDialog::ALL_SHEETS, "Summary", "Apr 2024", "May 2024", "Jun 2024"}));
  EXPECT_EQ(d.sheet->currentIndex(), 0);
  EXPECT_EQ(d.hrow->value(), 5);
  EXPECT_EQ(d.preview->item(2, 0)->text(), "Statement for the period 01/04/2024 to 30/04/2024");
  EXPECT_EQ(d.combos["debit"]->currentText(), "D: Withdrawal");
  EXPECT_TRUE(d.result->text().startsWith(QStringLiteral("11 transactions · "))) << d.result->text().toStdString();
  EXPECT_TRUE(d.ok->isEnabled());
  const Json whole = d.mapping();
  EXPECT_FALSE(whole.contains("sheet"));
  EXPECT_EQ(whole["headings"], Json::parse(R"(["txn date", "description", "cheque no", "withdrawal", "deposit",
                                               "balance"])"));

  // One month chosen is that month alone, saved under its name; a mapping
  // saved without a name opens on the whole workbook again.
  d.sheet->setCurrentText("May 2024");
  d.check();
  EXPECT_TRUE(d.result->text().startsWith(QStringLiteral("3 transactions · "))) << d.result->text().toStdString();
  EXPECT_EQ(d.mapping()["sheet"], "May 2024");
  SheetMappingDialog again(book, whole);
  EXPECT_EQ(again.sheet->currentIndex(), 0);
  EXPECT_TRUE(again.result->text().startsWith(QStringLiteral("11 transactions · ")))
      << again.result->text().toStdString();
}

TEST_F(SheetDialog, AWorkbookThatDoesNotOpenSaysSoInTheDialog) {
  const QString bad = write("broken.xlsx", "PK\3\4 not a workbook");
  SheetMappingDialog d(bad, Json{{"header_row", 4}, {"cols", {{"date", 0}}}});
  EXPECT_TRUE(d.result->text().startsWith("Could not read the file: ")) << d.result->text().toStdString();
  EXPECT_FALSE(d.ok->isEnabled());
  EXPECT_EQ(items(d.combos["date"]), QStringList{"(none)"});
  EXPECT_EQ(d.preview->rowCount(), 0);

  // A file that goes away between opening and reading.
  const QString csv = write("gone.csv", "Date,Narration,Withdrawal,Deposit,Balance\n");
  QFile::remove(csv);
  SheetMappingDialog gone(csv, Json{{"header_row", 4}, {"cols", {{"date", 0}}}});
  EXPECT_TRUE(gone.result->text().startsWith("Could not read the file: ")) << gone.result->text().toStdString();
  EXPECT_EQ(gone.hrow->value(), 5);
  EXPECT_FALSE(gone.ok->isEnabled());
}
