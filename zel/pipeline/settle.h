#pragma once
#include <QSet>
#include <QString>
#include <QStringList>

#include "zel/pipeline/session.h"

// Deciding, from a reading of Tally, what became of vouchers Tally may or may
// not hold: sent when it stopped answering, or acknowledged without a
// read-back that showed them. Only a line's marker proves that Tally took it;
// a voucher of the same date and amount may be anyone's.
namespace zel::pipeline {

// Whether a reading that shows the markers `read` contradicts what is known to
// be in Tally (`known`, line keys): it shows none of them. Such a reading (an
// empty list, the wrong company) is no word on which lines Tally took.
bool contradicts(const QSet<QString>& read, const QSet<QString>& known);

struct Settling {
  QStringList in_tally;   // the reading shows their marker: Tally holds them
  QStringList not_taken;  // the reading is believed and shows no marker of theirs
  // Why nothing was settled, when nothing was; empty otherwise.
  QString why_not;
  bool read = true;  // false: Tally was not read at all (why_not says why)
};

// Settles `pending` (line keys) against the session `reading`, a fresh
// analysis. Nothing is settled when the analysis did not read Tally, could not
// read its vouchers, or its markers contradict `known`.
Settling settle(const Session& reading, const QStringList& pending, const QSet<QString>& known);

}  // namespace zel::pipeline
