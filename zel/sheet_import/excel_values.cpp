/*
 * Tells date formats from plain number formats, turns serial numbers into dates or times, and
 * squares off a grid of rows.
 */
#include "zel/sheet_import/excel_values.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace zel::sheet_import {

// Only the first section, before any semicolon, is judged. Quoted text and brackets go first, so
// the "d" of "[Red]0.00" is not taken for a day, while elapsed-time brackets such as "[h]" or
// "[mm]" stay and count.
bool is_date_format(QString code) {
  static const QRegularExpression strip(QStringLiteral(R"(".*?"|\[(?!hh?\]|mm?\]|ss?\])[^\]]*\])"));
  static const QRegularExpression date_code(QStringLiteral(R"((?<!\\)[dmhysDMHYS])"));
  code = code.section(u';', 0, 0);
  code.remove(strip);
  return date_code.match(code).hasMatch();
}

bool is_builtin_date_format(int id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47); }

// The 1900 system counts a 29 February 1900 that never was, so serials below
// 60 are a day early.
Cell from_serial(double value, bool date1904) {
  const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
  double day = std::floor(value);
  const double fraction = value - day;
  qint64 ms = static_cast<qint64>(std::nearbyint(fraction * 86400.0 * 1000.0));
  // Rounding can reach a full day, as 0.999999999999 does; it is carried into the day, since a
  // time of day cannot hold 24:00.
  if (ms >= 86400LL * 1000) {
    day += 1;
    ms -= 86400LL * 1000;
  }
  if (value >= 0 && value < 1 && day == 0) return QTime(0, 0).addMSecs(static_cast<int>(ms));
  // Serial 1 becomes 1899-12-30 plus 2 days, 1 January 1900.
  if (!date1904 && value > 0 && value < 60) day += 1;
  if (std::abs(day) > 3'000'000) return QString::number(value);  // beyond any calendar date
  return QDateTime(epoch.addDays(static_cast<qint64>(day)), QTime(0, 0).addMSecs(static_cast<int>(ms)), Qt::UTC);
}

void pad_to_used_range(Grid& grid, int width, int height) {
  int data_width = 0;
  for (const Row& cells : grid) data_width = std::max(data_width, static_cast<int>(cells.size()));
  const int data_height = static_cast<int>(grid.size());
  width = std::max(width, data_width);
  height = std::max(height, data_height);
  if (static_cast<qint64>(width) * height > MAX_PADDED_CELLS) {
    width = data_width;
    height = data_height;
  }
  if (static_cast<qint64>(width) * height > MAX_PADDED_CELLS) return;
  // Both sizes are at least the data's own here, so resizing only adds empty cells.
  grid.resize(height);
  for (Row& cells : grid) cells.resize(width);
}

}  // namespace zel::sheet_import
