#include "zel/sheet_import/xls_reader.h"

#include <freexl.h>

#include <QFile>

#include "zel/errors.h"
#include "zel/extractor/basics/extract_log.h"

namespace zel::sheet_import {
namespace {

// The reader's own code goes to the log; the user is told what it means.
QString failure_text(int code) {
  qCWarning(zel::extractor::extract_log) << "xls reader error" << code;
  switch (code) {
    case FREEXL_FILE_NOT_FOUND:
      return QStringLiteral("The file could not be found.");
    case FREEXL_INSUFFICIENT_MEMORY:
      return QStringLiteral("There is not enough memory to read this .xls file.");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
      return QStringLiteral("The file is not a legacy Excel workbook (.xls) - it may be damaged or in another format.");
    default:
      return QStringLiteral("The file could not be read as an Excel workbook (.xls) - it may be damaged or in another "
                            "format.");
  }
}

// FreeXL writes dates as "YYYY-MM-DD", date-times as "YYYY-MM-DD HH:MM:SS"
// and times as "HH:MM:SS", each already in the workbook's date system. A time
// alone is a serial below one: the day of the system's epoch.
Cell date_time(const FreeXL_CellValue& cell, bool date1904) {
  const QString text = QString::fromUtf8(cell.value.text_value);
  if (cell.type == FREEXL_CELL_DATE) return QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0), Qt::UTC);
  if (cell.type == FREEXL_CELL_DATETIME)
    return QDateTime(QDate::fromString(text.left(10), Qt::ISODate), QTime::fromString(text.mid(11), Qt::ISODate), Qt::UTC);
  const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 31);
  return QDateTime(epoch, QTime::fromString(text, Qt::ISODate), Qt::UTC);
}

struct Handle {
  const void* xls = nullptr;
  ~Handle() {
    if (xls) freexl_close(xls);
  }
};

}  // namespace

Grid read_xls(const QString& path) {
  Handle handle;
  const QByteArray native = QFile::encodeName(path);
  const int opened = freexl_open(native.constData(), &handle.xls);
  if (opened != FREEXL_OK) {
    handle.xls = nullptr;
    throw ValueError(failure_text(opened));
  }
  unsigned int datemode = FREEXL_BIFF_DATEMODE_1900;
  freexl_get_info(handle.xls, FREEXL_BIFF_DATEMODE, &datemode);
  if (const int rc = freexl_select_active_worksheet(handle.xls, 0); rc != FREEXL_OK) throw ValueError(failure_text(rc));
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (const int rc = freexl_worksheet_dimensions(handle.xls, &rows, &columns); rc != FREEXL_OK)
    throw ValueError(failure_text(rc));

  Grid grid(rows, Row(columns));
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue cell;
      if (const int rc = freexl_get_cell_value(handle.xls, r, c, &cell); rc != FREEXL_OK) throw ValueError(failure_text(rc));
      Cell& value = grid[r][c];
      switch (cell.type) {
        case FREEXL_CELL_INT:
          value = static_cast<double>(cell.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          value = cell.value.double_value;
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
          value = QString::fromUtf8(cell.value.text_value);
          break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          value = date_time(cell, datemode == FREEXL_BIFF_DATEMODE_1904);
          break;
        default:
          break;  // empty
      }
    }
  }
  return grid;
}

}  // namespace zel::sheet_import
