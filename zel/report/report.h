#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "zel/books/reconcile.h"
#include "zel/decimal/decimal.h"
#include "zel/sheet_import/sheet_rows.h"
#include "zel/statement/models.h"

// The Excel reconciliation workbook of one statement run, and reading back
// the decisions a user typed into its "New Vouchers" sheet.
namespace zel::report {

// The facts of the run that the workbook shows; any of them may be missing.
struct ReportMeta {
  std::optional<QString> company;
  std::optional<QString> bank_ledger;
  std::optional<Decimal> book_balance_before;  // Tally's bank balance before posting
  std::optional<Decimal> book_balance_after;   // the same, read again after posting
  std::optional<std::vector<std::pair<QString, QString>>> actions;  // (label, text) per posting step
};

// What the workbook reads of a statement session. Nothing in it is changed.
struct ReportInput {
  const models::Statement& statement;
  const reconcile::ReconResult* recon = nullptr;  // none when the statement was not matched
  ReportMeta meta;
  // The session's problems: shown after the statement's warnings, each one
  // that is not already among them.
  QStringList problems;
};

// Writes the workbook ("Summary", "Statement" and, as they apply, "Matched",
// "New Vouchers", "Uncleared in Books", the schedule sheet and "Validation")
// to `path`, replacing a file of that name once the new one is complete.
// Every cell holds a value, never a formula. OSError when it cannot be saved.
void write_report(const QString& path, const ReportInput& input);

// One row of an edited "New Vouchers" sheet.
struct NewVoucherRow {
  QString key;
  QString ledger;
  QString vch_type;
  QString group;
  bool post = false;
  // A date cell's calendar date; any other cell value as it is; none when empty.
  std::optional<sheet_import::Cell> date;
  Decimal debit;   // two decimals
  Decimal credit;  // two decimals

  bool operator==(const NewVoucherRow&) const = default;
};

// The rows of the "New Vouchers" sheet that have a key, in sheet order, with
// columns found by the beginning of their headings. Empty when the workbook
// has no such sheet. Reader errors and amounts that are no plain decimal
// (ValueError) reach the caller; the file is never changed.
std::vector<NewVoucherRow> read_new_vouchers(const QString& path);

}  // namespace zel::report
