#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

#include "zel/statement/models.h"

// Which statement line a voucher that carries Korvane's mark belongs to. The
// mark names the key its line had when the voucher was posted: it belongs to
// the line of that key, or to the same line corrected since, and to no other
// line, however well date and amount agree: it stands for a line of its own,
// of this statement or of another put on the same bank ledger.
namespace zel::line_marks {

// Whether Korvane made the voucher: its narration holds "[ZEL:", the start
// of the marker (a marker with a malformed key names no line, but its
// voucher is still Korvane's).
bool marked(const models::BookEntry& e);

// The keys a voucher posted for a line of one statement may carry.
struct Owners {
  // Each key to its line: every line's key, and a corrected line's key as
  // first read unless another line has that key as its own.
  QHash<QString, const models::StatementTxn*> line_of;
  // Each line's keys, its line key first.
  QHash<const models::StatementTxn*, QStringList> keys_of;
};

// The owners of the keys of `st`, numbered for twins as models::line_keys does.
Owners owners(const models::Statement& st);

// Whether a marked voucher was posted for the bank line `t` as another
// reading of it gave its narration: same date, direction and amount, and its
// mark is the key of `t` with the voucher's narration in place of its own, so
// the line it was posted for had the very balance of `t` too. Never true for
// a line without a balance, whose key says nothing of its account.
bool read_otherwise(const models::StatementTxn& t, const models::BookEntry& e);

}  // namespace zel::line_marks
