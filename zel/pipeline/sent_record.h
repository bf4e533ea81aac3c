#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "zel/pipeline/posting_lock.h"
#include "zel/pipeline/session.h"
#include "zel/pipeline/settle.h"

// What every posting on this computer sent to Tally, kept beside the posting
// locks, where every user's Korvane and every data folder meets it. A posting
// writes a batch's lines down, synced to the disk, before the batch leaves,
// and what Tally answered once it answers; a reading of Tally is then judged
// against it as well (see Knowledge): a posting killed half way, or one of
// another data folder or user, cannot leave lines in Tally that another
// posting's reading rule knows nothing of.
//
// Each user keeps a file of their own per company of the Tally on this
// computer ("<lock file>.sent-<user id>.json", readable by all, written by
// its owner alone, in the sticky lock folder that no other user may empty);
// a file that is not its named owner's is passed over. Per line the latest
// word of any user's file counts: sent, taken by Tally, or let go by a user
// who found it missing from Tally.
namespace zel::pipeline::sent_record {

// Writes down that the lines of `keys` (lines of `s`, as models::line_keys
// names them) go to Tally now, in one batch, into the record of each company
// `held` locks. OSError when the record cannot be written: the batch must
// not leave then.
void sending(const Session& s, const PostingLocks& held, const QStringList& keys);

// Tally answered the batch: it counted the lines of `taken` created, and
// refused every line of `refused` (none of them is in Tally). Lines of the
// batch in neither stay as sent: Tally may hold them or not. OSError when the
// record cannot be written.
void answered(const Session& s, const PostingLocks& held, const QStringList& taken, const QStringList& refused);

// The user found the lines of `keys` missing from Tally: what was recorded
// of them no longer counts. `s` names the books. OSError when the record
// cannot be written.
void let_go(const Session& s, const QStringList& keys);

// Adds what the record holds of the books `s` reads (its Tally, company and
// bank ledger) to `known`. Nothing when no lock folder is configured; a
// session naming no company reads the records of every company of its Tally.
void add_known(const Session& s, Knowledge& known);

}  // namespace zel::pipeline::sent_record
