#pragma once
// Book entries of the bank ledger read from a file exported from TallyPrime,
// in place of asking the running Tally: a Day Book exported as XML, or the
// bank ledger's Ledger Vouchers report / Bank Book exported to Excel or CSV.
#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "zel/sheet_import/sheet_rows.h"
#include "zel/statement/models.h"

namespace zel::books_file {

// A ".xml" file (any case) goes to the Day Book reply parser with
// `bank_ledger`; any other file is read as the bank ledger's own report, in
// file order. A report without a Date / Debit / Credit heading in its first
// 40 rows fails with ValueError; file and workbook errors reach the caller.
std::vector<std::shared_ptr<models::BookEntry>> load_books(const QString& path, const QString& bank_ledger);

// The rows of a .csv / .txt file (comma-separated), or of the first worksheet
// of an Excel workbook; empty cells as empty text.
sheet_import::Grid _read_rows(const QString& p);

// A date-time's date, a date itself, else the day-first date its text reads
// as; none for an empty cell.
std::optional<QDate> _cell_date(const sheet_import::Cell& v);

}  // namespace zel::books_file
