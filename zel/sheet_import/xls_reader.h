#pragma once
#include <QByteArray>
#include <vector>

#include "zel/sheet_import/sheet_rows.h"

namespace zel::sheet_import {

// The worksheets of a legacy Excel (.xls) workbook in workbook order, chart
// and macro sheets left out; a bare worksheet stream without its container
// (as simple exporters write) is one sheet named "Sheet1". Each sheet's grid
// reaches every cell it holds and at least the used range it records: date
// cells as date-times in the workbook's own date system, every other number
// as a floating number, formulas as their last results. A worksheet that
// cannot be read comes with the reason and no rows. A file that is no such
// workbook, or is protected by a password, fails with ValueError.
std::vector<Sheet> read_xls(const QByteArray& bytes);

}  // namespace zel::sheet_import
