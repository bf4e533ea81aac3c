#include "zel/books/line_marks.h"

#include "zel/tally/imports.h"

namespace zel::line_marks {

namespace {

const QString MARK_START = QStringLiteral("[ZEL:");

}  // namespace

Owners owners(const models::Statement& st) {
  Owners out;
  const models::LineKeys keys = models::line_keys(st);
  for (const auto& t : st.txns) {
    if (!t || out.keys_of.contains(t.get())) continue;
    const QString key = keys.value(t.get());
    out.line_of.insert(key, t.get());
    out.keys_of.insert(t.get(), {key});
  }
  const models::LineKeys first = models::first_reading_keys(st);
  for (auto it = first.begin(); it != first.end(); ++it) {
    if (out.line_of.contains(*it)) continue;
    out.line_of.insert(*it, it.key());
    out.keys_of[it.key()].append(*it);
  }
  return out;
}

namespace {

bool same_money(const models::StatementTxn& t, const models::BookEntry& e) {
  return e.direction == t.direction() && e.amount == t.amount();
}

// The voucher has the line's direction and amount, as the line reads now or
// as it read when it was posted before a correction.
bool fits(const models::StatementTxn& t, const models::BookEntry& e) {
  if (same_money(t, e)) return true;
  const std::optional<models::StatementTxn> first = models::first_reading(t);
  return first && same_money(*first, e);
}

}  // namespace

MarkReading read_marks(const Owners& owners, const models::BookEntry& e) {
  MarkReading out;
  const QSet<QString> keys = tally::marked_keys(e.narration);
  if (keys.isEmpty()) return out;
  bool names_a_line = false;
  for (const QString& key : keys) {
    const auto owner = owners.line_of.constFind(key);
    if (owner == owners.line_of.constEnd()) continue;
    names_a_line = true;
    if (fits(**owner, e)) out.lines.insert(*owner);
  }
  out.made_here = !names_a_line || !out.lines.isEmpty();
  return out;
}

bool read_otherwise(const models::StatementTxn& t, const models::BookEntry& e) {
  if (!t.balance || e.date != t.date || e.direction != t.direction() || e.amount != t.amount()) return false;
  for (const QString& key : tally::marked_keys(e.narration)) {
    // The marker ends the narration it was posted with, after a blank that
    // reading an empty narration back trims away.
    const QString mark = MARK_START + key + u']';
    if (!e.narration.endsWith(mark)) continue;
    QString narration = e.narration.chopped(mark.size());
    if (narration.endsWith(u' ')) narration.chop(1);
    models::StatementTxn as_posted;
    as_posted.date = t.date;
    as_posted.debit = t.debit;
    as_posted.credit = t.credit;
    as_posted.balance = t.balance;
    as_posted.narration = narration;
    if (as_posted.key() == key) return true;
  }
  return false;
}

}  // namespace zel::line_marks
