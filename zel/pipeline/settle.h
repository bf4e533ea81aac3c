#pragma once
#include <QDate>
#include <QHash>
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
//
// One rule judges every reading (the check before posting, the read-back, the
// reading that settles lines left unconfirmed): it is believed only when it
// shows every voucher of its period that Korvane knows is in Tally. A reading
// that leaves out some of them may leave out any other as well, and taken for
// Tally's books it would let lines be posted twice.
namespace zel::pipeline {

// Line keys with the dates of their lines.
using DatedKeys = QHash<QString, QDate>;

// Lines a posting sent to Tally in one request whose answer never came.
struct SentBatch {
  DatedKeys lines;
  QString when;  // "25-12-2024 10:41", when they were sent

  bool operator==(const SentBatch&) const = default;
};

// What Korvane knows of Tally's books when it judges a reading of them.
struct Knowledge {
  QSet<QString> in_tally;             // line keys whose vouchers Tally is known to hold
  std::vector<ReadVoucher> vouchers;  // vouchers without a marker that a reading showed
  bool maybe = false;                 // vouchers were sent that Tally never answered for: it may hold them
  // What the postings of this computer (any user's, from any data folder)
  // recorded they sent: the lines Tally took, known to be in it when a
  // reading's period holds their dates, and the batches it never answered
  // for: a reading that shows none of a batch's lines of its period cannot
  // tell whether Tally took them (it may show Tally's books as they were
  // before), and one that shows some of them shows their batch arrived.
  DatedKeys recorded;
  std::vector<SentBatch> unanswered;
};

// What the session knows: the markers and vouchers its analysis read, those
// the caller knows of, the vouchers Tally acknowledged or showed in its run,
// and whether a batch of its run went unanswered.
Knowledge knowledge_of(const Session& s);

// Adds the markers and vouchers `reading` showed to `known`.
void learn(Knowledge& known, const TallyReading& reading);

// What the bank ledger's entries of one reading of `from` to `to` show;
// entries dated outside the period are left out.
TallyReading reading_of(const std::vector<std::shared_ptr<models::BookEntry>>& entries, const QDate& from,
                        const QDate& to);

// What a reading does not show of what Korvane knows is in Tally in its period.
struct Lacking {
  QStringList lines;                  // known line keys whose marker it does not show, in statement order
  std::vector<ReadVoucher> vouchers;  // vouchers read before that it does not show
  qsizetype known = 0;                // how many vouchers of its period Korvane knows of
  // It shows no entry at all while nothing is known and Tally may hold
  // vouchers it never answered for: a well-formed empty list (or vouchers
  // without their ledger lines) is what a Tally restarting or without its
  // company loaded answers.
  bool nothing = false;
  // The lines of its period of each unanswered batch that it shows none of.
  std::vector<SentBatch> unshown;

  bool empty() const { return lines.isEmpty() && vouchers.empty() && !nothing && unshown.empty(); }
};

// `statement` orders the lines.
Lacking lacking(const TallyReading& reading, const Knowledge& known, const models::Statement& statement);

// Why a reading that lacks `what` is no word on what Tally holds (which
// vouchers it lacks, the lines named by `statement`'s date and amount); empty
// when it lacks nothing.
QString doubt_text(const Lacking& what, const models::Statement& statement);

// Why `reading` is no word on what Tally holds, or an empty text when it can
// be believed (see `lacking`).
QString unbelievable(const TallyReading& reading, const Knowledge& known, const models::Statement& statement);

struct Settling {
  QStringList in_tally;   // the reading shows their marker: Tally holds them
  QStringList not_taken;  // the reading is believed and shows no marker of theirs
  // Why nothing was settled, when nothing was; empty otherwise.
  QString why_not;
  bool read = true;  // false: Tally was not read at all (why_not says why)
  Lacking lacking;   // what a reading that was not believed lacks
};

// Settles `pending` (line keys of vouchers Tally may hold) against the session
// `reading`, a fresh analysis. Nothing is settled when the analysis did not
// read Tally, could not read its vouchers, or its reading is not believed
// against `known`.
Settling settle(const Session& reading, const QStringList& pending, const Knowledge& known);

}  // namespace zel::pipeline
