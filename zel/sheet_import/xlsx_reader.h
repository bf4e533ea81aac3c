#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "zel/sheet_import/sheet_rows.h"

namespace zel::sheet_import {

// Refuse workbooks whose parts would unpack to more than this: a real
// statement is a few megabytes, a zip bomb is gigabytes.
inline constexpr qint64 XLSX_UNPACKED_LIMIT = 256LL * 1024 * 1024;

// An .xlsx / .xlsm workbook opened read-only from its bytes: cached formula
// results stand in for formulas. The archive is closed with the object.
class XlsxWorkbook {
 public:
  explicit XlsxWorkbook(const QByteArray& bytes);
  ~XlsxWorkbook();
  XlsxWorkbook(const XlsxWorkbook&) = delete;
  XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

  QStringList sheet_names() const;
  // The last row of the sheet's recorded used range (<dimension>); 0 when it
  // records none.
  int recorded_last_row(int sheet) const;
  // Rows from row 1, column A first; a row missing from the file is a row of
  // empty cells, and a recorded used range makes every row as wide as it.
  Grid rows(int sheet) const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace zel::sheet_import
