#pragma once
#include <QRegularExpression>
#include <QString>
#include <vector>

// The transaction mode of a statement line (UPI, NEFT, cheque ...), named
// from its narration, for the register's Mode column and its search box.
namespace app::rows {

struct Mode {
  QString label;
  QRegularExpression pattern;
};

// The modes in the order they are tried: where several patterns fit a
// narration, the earlier row wins (bank charges on a UPI line are charges).
const std::vector<Mode>& MODES();

// The label of the first mode whose pattern is found anywhere in the
// upper-cased narration; "" when none fits.
QString txn_mode(const QString& narration);

}  // namespace app::rows
