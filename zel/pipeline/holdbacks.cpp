// The two checks that hold new vouchers back just before posting: Tally has
// the voucher by now, or the chosen bills no longer fit.
#include <QHash>
#include <QSet>
#include <algorithm>
#include <list>

#include "zel/books/bills.h"
#include "zel/books/line_marks.h"
#include "zel/pipeline/guard.h"
#include "zel/pipeline/settle.h"
#include "zel/pipeline/texts.h"
#include "zel/tally/daybook.h"
#include "zel/tally/imports.h"

namespace zel::pipeline {

namespace {

using models::BookEntry;

QString failure_text(const std::exception& e) {
  if (const auto* z = dynamic_cast<const Error*>(&e)) return z->message();
  return QString::fromUtf8(e.what());
}

// Tally's GUID, else the fields that tell one voucher from another.
QString identity(const BookEntry& e) {
  if (!e.guid.isEmpty()) return e.guid;
  return QStringList{e.vch_type, e.vch_no, e.date.toString(Qt::ISODate), e.amount.to_string(), e.direction}.join(
      u'|');
}

QString duplicate_reason(const BookEntry& e, bool made_here) {
  QString reason = QStringLiteral("possible duplicate: Tally already has ") + e.vch_type + u' ' + e.vch_no +
                   QStringLiteral(" dated ") + day(e.date) + QStringLiteral(" for ") + amount_text(e.amount);
  if (made_here) reason += QStringLiteral(", posted by Korvane from another reading of the line");
  return reason.replace(QStringLiteral("  "), QStringLiteral(" "));
}

// A voucher that can stand for a line the books do not otherwise account for.
struct Candidate {
  const BookEntry* entry;
  bool made_here;  // it carries a marker, of no line of this statement
  // Made here and not in Tally when the statement was analysed: posted since,
  // perhaps from another reading of one of its lines opened meanwhile.
  bool new_since = false;
};

// Whether `c` may be the voucher of the line `t`. One Korvane posted for a
// line of another statement is no duplicate of this one: the matching, which
// read it, left it to its own line. Only a voucher posted since, or one
// posted for this very bank line read another way, may stand for it.
bool may_stand_for(const Candidate& c, const models::StatementTxn& t) {
  const BookEntry& e = *c.entry;
  if (e.direction != t.direction() || e.amount != t.amount() || std::abs(e.date.daysTo(t.date)) > 3) return false;
  return !c.made_here || c.new_since || line_marks::read_otherwise(t, e);
}

}  // namespace

HoldBacks already_in_tally(const Session& s, const std::vector<models::Match*>& rows) {
  HoldBacks held;
  if (rows.empty() || !s.client || !s.lo) return held;
  std::vector<std::shared_ptr<BookEntry>> now;
  // A copy: the check only reads the session, and which request style the
  // client remembers matters to no later call of this run.
  tally::TallyClient client = *s.client;
  try {
    now = client.fetch_bank_entries(*s.lo, *s.hi, s.bank_ledger());
  } catch (const std::exception& e) {
    throw tally::TallyError(QStringLiteral("Could not read Tally to check for duplicates before posting (") +
                            failure_text(e) + QStringLiteral(")."));
  }
  // A reading that leaves out a voucher Tally is known to hold may leave out
  // these lines' vouchers too: the check would let them be posted again.
  const TallyReading reading = reading_of(now, *s.lo, *s.hi);
  if (const Lacking missing = lacking(reading, knowledge_of(s), s.statement); !missing.empty()) {
    const QString deleted =
        missing.nothing ? QString()
                        : QStringLiteral(" Vouchers deleted in Tally on purpose are forgotten when the statement is "
                                         "opened again, and a line whose voucher was deleted can be allowed to be "
                                         "posted again (\"Not in Tally after all\").");
    throw tally::TallyError(QStringLiteral("Nothing was posted. Korvane reads Tally just before posting to find the "
                                           "lines it already holds, and ") +
                                doubt_text(missing, s.statement) + u'.' + deleted +
                                QStringLiteral(" Check in TallyPrime that the company is open and shows its vouchers "
                                               "for this period, then post again."),
                            QStringLiteral("not_believed"));
  }
  // A voucher marked for a line of this statement (by its key, or its key as
  // first read before the user corrected it) that it fits belongs to that
  // line alone.
  const line_marks::Owners owners = line_marks::owners(s.statement);
  QSet<QString> used;
  for (const models::Match& m : s.recon->matches)
    if (m.entry) used.insert(identity(*m.entry));
  const QSet<QString>& tags = reading.marks;
  std::list<Candidate> free;
  for (const auto& e : now) {
    const line_marks::MarkReading mark = line_marks::read_marks(owners, *e);
    if (used.contains(identity(*e)) || !mark.lines.isEmpty()) continue;
    // A session that did not read Tally cannot tell what came since.
    const QSet<QString> marked = tally::marked_keys(e->narration);
    const bool new_since = !s.tally_read || (!marked.isEmpty() && !s.tally_read->marks.contains(marked));
    free.push_back({e.get(), mark.made_here, new_since});
  }

  for (const models::Match* row : rows) {
    const models::StatementTxn& t = *row->txn;
    const QStringList own = owners.keys_of.value(&t, QStringList{t.key()});
    if (std::any_of(own.begin(), own.end(), [&](const QString& key) { return tags.contains(key); })) {
      held[row] = QStringLiteral("already posted by Korvane (found in Tally)");
      continue;
    }
    const auto same =
        std::find_if(free.begin(), free.end(), [&](const Candidate& c) { return may_stand_for(c, t); });
    if (same == free.end()) continue;
    held[row] = duplicate_reason(*same->entry, same->made_here);
    free.erase(same);
  }
  return held;
}

HoldBacks bills_on_hold(const Session& s, const std::vector<models::Match*>& rows) {
  HoldBacks held;
  // Per party: its bills as Tally has them now, or why they could not be read.
  QHash<QString, std::variant<std::vector<bills::Bill>, QString>> read;
  QHash<QString, std::map<QString, Decimal>> used;
  for (const models::Match* row : rows) {
    if (!row->alloc || row->alloc->items.empty()) continue;
    if (row->txn->direction() != u"in") {
      held[row] = QStringLiteral("bill allocation is only for receipts at present - choose the bills again");
      continue;
    }
    const QString& party = row->ledger;
    if (!read.contains(party)) {
      try {
        if (!s.client) throw tally::TallyError(QStringLiteral("no Tally connection"));
        read.insert(party, bills::bills_for_receipt(s.client->party_bills(party, QDate::currentDate())));
      } catch (const std::exception& e) {
        read.insert(party, failure_text(e));
      }
    }
    const auto& bills_now = read[party];
    if (const QString* failure = std::get_if<QString>(&bills_now)) {
      held[row] = QStringLiteral("could not read the bills of ") + party + QStringLiteral(" from Tally (") + *failure +
                  u')';
      continue;
    }
    std::map<QString, Decimal>& party_used = used[party];
    const QStringList faults = bills::problems(row->txn->amount(), *row->alloc, party,
                                               std::get<std::vector<bills::Bill>>(bills_now), party_used);
    if (!faults.isEmpty()) {
      held[row] = QStringLiteral("bills changed - ") + faults.join(QStringLiteral("; "));
      continue;
    }
    for (const bills::BillAlloc& item : row->alloc->items) party_used[item.name] += item.amount;
  }
  return held;
}

}  // namespace zel::pipeline
