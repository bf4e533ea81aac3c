// What the register judges of one row: its display status, its progress, its
// editability, its bill need and the notes that explain it.
#include "app/rows/rows.h"

#include "app/theme/theme.h"
#include "zel/books/reconcile.h"
#include "zel/config/config.h"

namespace app::rows {

namespace rc = zel::reconcile;
using zel::models::Match;

namespace {

const QString SUSPENSE = QStringLiteral("Suspense A/c");
const QString MIDDLE_DOT = QStringLiteral(" \u00b7 ");

bool is_gap(const Match& m) { return m.txn->origin == u"gap"; }

// Strips blanks and middle dots at both ends, so empty parts leave no separators.
QString strip_separators(const QString& text) {
  const auto junk = [](QChar c) { return c == u' ' || c == u'\u00b7'; };
  qsizetype from = 0;
  qsizetype to = text.size();
  while (from < to && junk(text[from])) ++from;
  while (to > from && junk(text[to - 1])) --to;
  return text.mid(from, to - from);
}

}  // namespace

// progress_counts() takes its keys and their order from here. A key that progress() returned but
// this table lacked would be appended after these by the count map.
const std::vector<std::pair<QString, QString>> Rows::PROGRESS = {
    {QStringLiteral("missing"), QStringLiteral("Missing lines")},
    {QStringLiteral("unmapped"), QStringLiteral("Unmapped")},
    {QStringLiteral("mapped"), QStringLiteral("Mapped, not posted")},
    {QStringLiteral("posted"), QStringLiteral("Posted by Korvane")},
    {QStringLiteral("intally"), QStringLiteral("Already in Tally")},
};

Rows::Rows(QObject* parent) : QAbstractTableModel(parent) {}

// The span is a view into the session's match list, so take it again after anything that replaces
// or resizes that list.
std::span<Match> Rows::matches() const {
  if (!session || !session->recon) return {};
  return session->recon->matches;
}

// The session and the settings drawn from it change between the begin and end of the reset, so
// attached views do not read a mixture of old and new state.
void Rows::load(std::shared_ptr<zel::pipeline::Session> s) {
  beginResetModel();
  session = std::move(s);
  zel::config::Map section = zel::config::Map::object();
  // If the section is absent or not an object, the empty one stays and both ledgers fall back to
  // the default name. Equal names for money in and out become a single set member.
  if (session && session->cfg.contains("new_vouchers") && session->cfg["new_vouchers"].is_object())
    section = session->cfg["new_vouchers"];
  const auto ledger_or_default = [&](const char* key) {
    return section.contains(key) ? zel::config::text_of(section[key]) : SUSPENSE;
  };
  suspense = {ledger_or_default("default_ledger_in"), ledger_or_default("default_ledger_out")};
  bills_on = false;
  if (session && session->cfg.contains("bills") && session->cfg["bills"].is_object()) {
    const auto& bills = session->cfg["bills"];
    bills_on = bills.contains("enabled") && zel::config::truth(bills["enabled"]);
  }
  billwise = session ? session->billwise : std::nullopt;
  // These keys are looked up by line address, so those of the previous session must go.
  keys_.clear();
  keyed_lines_.clear();
  endResetModel();
}

// Looks the line up by its address. A miss with a session present rebuilds the keys for the whole
// statement and keeps its lines alive beside them; the iterator is then fetched again, because the
// old one belonged to the replaced table.
QString Rows::line_key(const Match& m) const {
  auto it = keys_.constFind(m.txn.get());
  if (it == keys_.constEnd() && session) {
    keys_ = zel::models::line_keys(session->statement);
    keyed_lines_ = session->statement.txns;
    it = keys_.constFind(m.txn.get());
  }
  return it == keys_.constEnd() ? m.txn->key() : *it;
}

bool Rows::has_real_ledger(const Match& m) const { return !m.ledger.isEmpty() && !suspense.contains(m.ledger); }

// The line key is a hash: skip working it out while nothing is posted.
bool Rows::is_posted_line(const Match& m) const { return !posted_keys.empty() && posted_keys.contains(line_key(m)); }

// The first test that holds wins, so the order is the rule. A matching result outranks a posted
// mark, and a posted mark outranks the post flag. A new voucher with post off is "skipped"
// whatever its ledger; with post on and a suspense ledger it is "needs", and with a real ledger
// "ready".
QString Rows::status(const Match& m) const {
  if (is_gap(m)) return QStringLiteral("missing");
  if (m.status == rc::ALREADY_RECONCILED) return QStringLiteral("reconciled");
  if (m.status == rc::MATCHED) return QStringLiteral("matched");
  if (m.status == rc::PROBABLE) return QStringLiteral("probable");
  if (m.status == rc::REVIEW) return QStringLiteral("review");
  if (is_posted_line(m)) return QStringLiteral("posted");
  if (!unconfirmed.isEmpty() && unconfirmed.contains(line_key(m))) return QStringLiteral("unconfirmed");
  if (!m.post) return QStringLiteral("skipped");
  if (!has_real_ledger(m)) return QStringLiteral("needs");
  return QStringLiteral("ready");
}

// A matched entry alone is enough to count as in the books, whatever the status. It counts as
// "posted" if its narration holds the marker, even when posted_keys does not know the line, and as
// "intally" if neither sign is there.
QString Rows::progress(const Match& m) const {
  if (is_gap(m)) return QStringLiteral("missing");
  const bool in_tally = m.entry || m.status == rc::MATCHED || m.status == rc::ALREADY_RECONCILED || m.status == rc::PROBABLE;
  if (in_tally) {
    const bool marked = m.entry && m.entry->narration.contains(MARKER);
    return marked || is_posted_line(m) ? QStringLiteral("posted") : QStringLiteral("intally");
  }
  if (is_posted_line(m)) return QStringLiteral("posted");
  return has_real_ledger(m) ? QStringLiteral("mapped") : QStringLiteral("unmapped");
}

Counts Rows::progress_counts() const {
  Counts out;
  // Setting zeros first fixes the key order and keeps keys without lines in the result.
  for (const auto& [key, label] : PROGRESS) out[key] = 0;
  for (const auto& m : matches())
    if (!deleted.contains(m.txn->idx)) ++out[progress(m)];
  return out;
}

Done done_of(const Counts& progress) {
  Done out;
  // With 1 missing, 4 unmapped, 5 mapped, 7 posted and 3 intally, this gives 10 done of 20 lines.
  for (const auto& [key, count] : progress) {
    out.lines += count;
    if (key == u"posted" || key == u"intally") out.done += count;
  }
  return out;
}

Done Rows::done() const { return done_of(progress_counts()); }

int Rows::settled() const {
  int n = 0;
  for (const auto& m : matches()) {
    if (deleted.contains(m.txn->idx)) continue;
    const QString p = progress(m);
    // A gap is left out even with post off, because its details still have to be added.
    if (p == u"posted" || p == u"intally" || (!m.post && !is_gap(m))) ++n;
  }
  return n;
}

bool Rows::editable(int row) const {
  const auto rows = matches();
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return false;
  const Match& m = rows[static_cast<std::size_t>(row)];
  // Three things must hold: a status open to edits, a line that is not a gap, and no posted mark,
  // so a line already sent keeps the ledger it was posted with.
  return is_editable_status(m.status) && !is_gap(m) && !is_posted_line(m);
}

// Applies only to deposits that would become new vouchers. While the bill-wise parties have not
// been read the answer is no, and one allocated bill item is enough to end the need.
bool Rows::needs_bill(const Match& m) const {
  return bills_on && !m.entry && m.txn->direction() == u"in" && m.status == rc::NEW_VOUCHER && !m.ledger.isEmpty() &&
         billwise && billwise->contains(m.ledger) && !(m.alloc && !m.alloc->items.empty()) && !is_posted_line(m);
}

QString Rows::bill_note(const Match& m) const {
  // The party must equal the current ledger, or a bill of another party would be shown beside it.
  if (m.alloc && !m.alloc->items.empty() && m.alloc->party == m.ledger) return QStringLiteral("Bill ") + m.alloc->label();
  return needs_bill(m) ? QStringLiteral("choose bill (B)") : QString();
}

// The unconfirmed warning comes first, even for a line with a matched entry. Next come posted
// lines without an entry, posted lines with one, other matched entries, and last the reason or the
// line's own note.
QString Rows::note(const Match& m) const {
  if (!unconfirmed.isEmpty() && unconfirmed.contains(line_key(m)))
    return QStringLiteral("Not confirmed - will be checked with Tally. It was sent when Tally stopped answering, so "
                          "Tally may hold it; it is not posted again until Tally has been read.");
  const QString* stored = posted_keys.empty() ? nullptr : posted_keys.find(line_key(m));
  if (!m.entry && stored)
    return (QStringLiteral("Posted by Korvane ") + *stored).trimmed() +
           QStringLiteral(" \u00b7 Tally confirmed it - not yet seen when reading Tally back");
  if (m.entry && progress(m) == u"posted") {
    QString text = QStringLiteral("Posted by Korvane");
    if (stored && !stored->isEmpty()) text += u' ' + *stored;
    return (text + MIDDLE_DOT + m.entry->vch_type + u' ' + m.entry->vch_no).trimmed();
  }
  // With type "Receipt", number "12", date 5 April and no reason, the joined text ends in a loose
  // separator, which is stripped to leave "Receipt 12 · 05-04".
  if (m.entry)
    return strip_separators(m.entry->vch_type + u' ' + m.entry->vch_no + MIDDLE_DOT +
                            m.entry->date.toString(QStringLiteral("dd-MM")) + MIDDLE_DOT + m.reason);
  return m.reason.isEmpty() ? m.txn->note.get() : m.reason;
}

}  // namespace app::rows
