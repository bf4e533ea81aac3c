#pragma once
#include <QString>

#include "zel/sheet_import/sheet_rows.h"

namespace zel::sheet_import {

// The first worksheet of a legacy Excel (.xls) workbook over its used range;
// date cells as date-times in the workbook's own date system, numbers as
// floating numbers, formulas as their last results.
Grid read_xls(const QString& path);

}  // namespace zel::sheet_import
