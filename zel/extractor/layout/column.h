#pragma once
// One column of a statement table and the field names a column can carry.
#include <QString>
#include <iosfwd>
#include <set>

namespace zel::extractor {

// left/right stay 0 until the column cuts are set; then neighbours share their
// cut and the outer cuts lie far off the page (OPEN_LEFT, OPEN_RIGHT).
struct Column {
  QString name;      // a field of FIELDS, or "other"
  double x0 = 0;     // heading extent
  double x1 = 0;
  QString label;     // heading as printed; "(Date)"-style for a guessed column
  double left = 0.0;
  double right = 0.0;

  bool operator==(const Column&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Column& col);

inline constexpr double OPEN_LEFT = -1000000000.0;
inline constexpr double OPEN_RIGHT = 1000000000.0;

// The statement fields and every schedule amount field: what a heading can name
// and what the configuration may teach headings for. "other" is not in it.
extern const std::set<QString> FIELDS;
// Amount columns of a bank statement.
extern const std::set<QString> NUMERIC;
// Amount columns of a loan schedule or settlement statement.
extern const std::set<QString> SCHED_NUM;

}  // namespace zel::extractor
