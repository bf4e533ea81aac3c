#pragma once
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "zel/pipeline/session.h"

// Deciding, from a reading of Tally, what became of vouchers Tally may or may
// not hold: sent when it stopped answering, or acknowledged without a
// read-back that showed them. Only a line's marker proves that Tally took it;
// a voucher of the same date and amount may be anyone's.
namespace zel::pipeline {

// What Korvane knows of Tally's books when it judges a reading of them.
struct Knowledge {
  QSet<QString> in_tally;  // line keys whose vouchers Tally is known to hold
  bool maybe = false;      // vouchers were sent that Tally never answered for: it may hold them
};

// What the session knows: the markers its analysis read, the vouchers Tally
// acknowledged or showed in its run, those the caller knows of, and whether a
// batch of its run went unanswered.
Knowledge knowledge_of(const Session& s);

// What the bank ledger's entries of one reading show.
TallyReading reading_of(const std::vector<std::shared_ptr<models::BookEntry>>& entries);

// Why `reading` is no word on what Tally holds, or an empty text when it can
// be believed. It cannot when it shows none of the vouchers known to be in
// Tally, nor, while Tally may hold vouchers it never answered for, when it
// shows no entry at all: a well-formed empty list (or vouchers without their
// ledger lines) is what a Tally restarting or without its company loaded answers.
QString unbelievable(const TallyReading& reading, const Knowledge& known);

struct Settling {
  QStringList in_tally;   // the reading shows their marker: Tally holds them
  QStringList not_taken;  // the reading is believed and shows no marker of theirs
  // Why nothing was settled, when nothing was; empty otherwise.
  QString why_not;
  bool read = true;  // false: Tally was not read at all (why_not says why)
};

// Settles `pending` (line keys of vouchers Tally may hold) against the session
// `reading`, a fresh analysis. Nothing is settled when the analysis did not
// read Tally, could not read its vouchers, or its reading is not believed
// against `known` (line keys known to be in Tally).
Settling settle(const Session& reading, const QStringList& pending, const QSet<QString>& known);

}  // namespace zel::pipeline
