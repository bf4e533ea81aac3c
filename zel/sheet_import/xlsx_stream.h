#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <utility>
#include <vector>

#include "zel/sheet_import/sheet_rows.h"

namespace zel::sheet_import {

// Why a workbook, or one of its parts, could not be read.
inline const QString NOT_A_WORKBOOK =
    QStringLiteral("The file is not an Excel workbook (.xlsx) - it may be damaged or in another format.");

// What a worksheet's cells are read with, from the workbook's other parts.
struct CellLookups {
  const QStringList& shared_strings;
  const std::vector<bool>& date_styles;  // per cell format index
  bool date1904 = false;
};

// Puts up to `room` more bytes of the part at `to` and says how many; 0 once
// the part is all given. A part that cannot be given whole fails.
using NextBytes = std::function<qint64(char* to, qint64 room)>;

// The rows of a worksheet part (xl/worksheets/sheetN.xml) as XlsxWorkbook::rows
// gives them, its XML read as it is inflated: a row is made as its element
// ends, so neither the part's text nor a tree of it is ever held whole. A part
// that is not well-formed to its end, or that carries a document type (whose
// entities could expand without bound), fails with ValueError.
Grid read_sheet_part(const NextBytes& next_bytes, const CellLookups& lookups);

// The texts of a shared strings part (xl/sharedStrings.xml) in their order,
// read as it is inflated into shared blocks of text rather than a tree and an
// allocation a text; fails as read_sheet_part does.
QStringList read_shared_strings(const NextBytes& next_bytes);

// Column number (A = 1) and row number of a cell reference such as "AB12";
// {0, 0} beyond the last column or row a sheet can have.
std::pair<int, int> cell_position(QStringView ref);

// Excel writes characters that XML cannot hold as _xHHHH_.
QString unescape_ooxml(QString text);

// Element and attribute names without their namespace prefix: some writers
// put every element of the workbook under a prefix such as "x:".
QStringView local_name(QStringView name);

}  // namespace zel::sheet_import
