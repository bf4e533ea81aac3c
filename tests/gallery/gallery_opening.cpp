// The dialogs of opening a statement: the PDF password (after a wrong try),
// the spreadsheet column mapping over a bank's CSV download, over one without
// a heading row and over a workbook of monthly sheets, and the question of the
// bank ledger.
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include "app/dialogs/bank_ledger_dialog.h"
#include "app/dialogs/pdf_password_dialog.h"
#include "app/dialogs/sheet_mapping_dialog.h"
#include "app/services/job_runner.h"
#include "tests/gallery/gallery.h"
#include "tests/support/test_data.h"

namespace {

std::unique_ptr<QWidget> password_dialog() {
  auto dlg = std::make_unique<app::dialogs::PdfPasswordDialog>(
      QStringLiteral("Acct_50100234567890_Statement_Jun2024.pdf"), [](const QString&, const std::atomic<bool>*) {
        return std::pair<bool, QString>(false,
                                        QStringLiteral("That password is not correct for this PDF. Please try again."));
      });
  dlg->edit->setText(QStringLiteral("guess"));
  // The picture is of the try's answer, not of the try under way.
  const app::services::JobMode mode = app::services::job_mode();
  app::services::set_job_mode(app::services::JobMode::Synchronous);
  dlg->try_unlock();
  app::services::set_job_mode(mode);
  return dlg;
}

// A download whose heading sits under a few lines of account details.
QString bank_csv() {
  const QString path = QDir::temp().filePath(QStringLiteral("korvane-gallery-statement.csv"));
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    f.write("Account Name,M/S SHARMA TRADING CO\n"
            "Account Number,50100234567890\n"
            "Statement From,01/06/2024 To 30/06/2024\n"
            "\n"
            "Txn Date,Value Date,Description,Ref No./Cheque No.,Debit,Credit,Balance\n"
            "01/06/2024,01/06/2024,OPENING BALANCE,,,,\"1,25,000.00\"\n"
            "03/06/2024,03/06/2024,UPI/412345678901/RENT JUNE/HDFC,412345678901,\"18,000.00\",,\"1,07,000.00\"\n"
            "05/06/2024,05/06/2024,NEFT-AXIS-ACME TRADERS PVT LTD INVOICE 2231,N156240012,,\"2,45,500.00\","
            "\"3,52,500.00\"\n"
            "07/06/2024,07/06/2024,ATM WDL MG ROAD,,\"10,000.00\",,\"3,42,500.00\"\n"
            "11/06/2024,11/06/2024,CHQ 000123 SURESH KUMAR,000123,\"7,450.00\",,\"3,35,050.00\"\n"
            "15/06/2024,15/06/2024,SMS CHARGES APR-JUN,,59.00,,\"3,34,991.00\"\n"
            "21/06/2024,21/06/2024,IMPS-P2A-RAJESH STORES-REFUND,420112233,,\"1,250.00\",\"3,36,241.00\"\n");
  return path;
}

std::unique_ptr<QWidget> mapping_dialog() {
  return std::make_unique<app::dialogs::SheetMappingDialog>(bank_csv());
}

// The same download under a new name, its columns found by the headings
// chosen for last month's file.
std::unique_ptr<QWidget> remembered_mapping_dialog() {
  const nlohmann::ordered_json remembered = {
      {"Statement_May2024.csv",
       {{"header_row", 3},
        {"cols", {{"date", 0}, {"value_date", 1}, {"narration", 2}, {"ref", 3}, {"debit", 4}, {"credit", 5}, {"balance", 6}}},
        {"headings", {"txn date", "value date", "description", "ref no./cheque no.", "debit", "credit", "balance"}}}}};
  return std::make_unique<app::dialogs::SheetMappingDialog>(bank_csv(), std::nullopt, nullptr, remembered);
}

// An export that starts with its first line: no heading row.
std::unique_ptr<QWidget> headless_mapping_dialog() {
  const QString path = QDir::temp().filePath(QStringLiteral("korvane-gallery-headless.csv"));
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    f.write("03/06/2024,UPI/412345678901/RENT JUNE,\"18,000.00\",,\"1,07,000.00\"\n"
            "05/06/2024,NEFT-ACME TRADERS PVT LTD INVOICE 2231,,\"2,45,500.00\",\"3,52,500.00\"\n"
            "07/06/2024,ATM WDL MG ROAD,\"10,000.00\",,\"3,42,500.00\"\n");
  f.close();
  return std::make_unique<app::dialogs::SheetMappingDialog>(path);
}

// A workbook kept a month to a sheet, after a summary: read as one statement.
std::unique_ptr<QWidget> monthly_sheets_mapping_dialog() {
  return std::make_unique<app::dialogs::SheetMappingDialog>(
      fixtures::test_data(QStringLiteral("sheets/monthly_statement.xls")));
}

std::unique_ptr<QWidget> bank_ledger_dialog() {
  return std::make_unique<app::dialogs::BankLedgerDialog>(
      QStringLiteral("Korvane cannot tell which bank ledger Statement_Jun2024.csv belongs to: its heading names no "
                     "account number or bank that only one of this company's bank ledgers carries. Choose the bank "
                     "ledger for this statement."),
      QStringList{"HDFC Bank 8752", "SBI Current 1190", "Marrow Co-op 4471"});
}

const gallery::Register password_shot({.name = QStringLiteral("pdf-password-dialog"), .build = password_dialog});
const gallery::Register mapping_shot(
    {.name = QStringLiteral("sheet-mapping-dialog"), .build = mapping_dialog, .laptop = true});
const gallery::Register remembered_shot(
    {.name = QStringLiteral("sheet-mapping-dialog-remembered"), .build = remembered_mapping_dialog});
const gallery::Register headless_shot(
    {.name = QStringLiteral("sheet-mapping-dialog-no-heading-row"), .build = headless_mapping_dialog});
const gallery::Register monthly_shot(
    {.name = QStringLiteral("sheet-mapping-dialog-monthly-sheets"), .build = monthly_sheets_mapping_dialog});
const gallery::Register ledger_shot({.name = QStringLiteral("bank-ledger-question"), .build = bank_ledger_dialog});

}  // namespace
