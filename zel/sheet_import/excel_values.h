#pragma once
#include <QString>

#include "zel/sheet_import/sheet_rows.h"

// What the two workbook readers (.xlsx and legacy .xls) share: which number
// formats show dates, Excel's serial dates, and the padding of a sheet's rows
// to its used range.
namespace zel::sheet_import {

// Cells of a used range beyond this are not padded out.
inline constexpr qint64 MAX_PADDED_CELLS = 4'000'000;

// A number format shows a date when, outside quoted literals and locale
// brackets, it holds a day, month, year, hour or second code.
bool is_date_format(QString code);

// Excel's built-in number formats 14 to 22 and 45 to 47 show dates and times.
bool is_builtin_date_format(int id);

// The serial number of Excel's date systems as a date-time; a value below one
// day is a time of day.
Cell from_serial(double value, bool date1904);

// Every row as wide as the used range and the widest row, and as many rows
// as both reach: a stale used range never hides rows or columns the sheet
// really holds. One too large to be real (more than MAX_PADDED_CELLS) is not
// padded out: the rows are then made as wide as the widest that holds a value,
// unless that too makes more cells than MAX_PADDED_CELLS.
void pad_to_used_range(Grid& grid, int width, int height);

}  // namespace zel::sheet_import
