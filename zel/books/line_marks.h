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

// What a voucher's marks say of it, for the lines of one statement.
struct MarkReading {
  // Korvane made it, as far as its marks can be read. A mark damaged in Tally
  // (its bracket or a digit lost, a blank or another character put in, its
  // key in lower case) names no line, and a voucher whose marks name lines of
  // the statement it fits none of (copied in Tally, mark and all, and given
  // another amount; marks swapped) is not theirs: either is a voucher like
  // any other, a possible duplicate of the lines of its date and amount.
  bool made_here = false;
  // The lines whose marks it carries and whose direction and amount it has,
  // as read now or as first read.
  QSet<const models::StatementTxn*> lines;
};
MarkReading read_marks(const Owners& owners, const models::BookEntry& e);

// Whether a marked voucher was posted for the bank line `t` as another
// reading of it gave its narration: same date, direction and amount, and its
// mark is the key of `t` with the voucher's narration in place of its own, so
// the line it was posted for had the very balance of `t` too. Never true for
// a line without a balance, whose key says nothing of its account.
bool read_otherwise(const models::StatementTxn& t, const models::BookEntry& e);

}  // namespace zel::line_marks
