/*
 * Decides whether a reading of Tally can be believed and, if so, which pending lines it shows.
 * `reading_of` reduces book entries to markers and unmarked vouchers, while `knowledge_of` gathers
 * what Tally is expected to hold. `lacking` compares the two, and `doubt_text` words the result,
 * where an empty text means no doubt. `settle` sorts lines only after that test, since a missing
 * marker means nothing in a reading that is itself incomplete.
 */
#include "zel/pipeline/settle.h"

#include <algorithm>

#include "zel/pipeline/sent_record.h"
#include "zel/pipeline/texts.h"
#include "zel/tally/imports.h"

namespace zel::pipeline {

namespace {

// How many of a list a message names before it says how many more there are.
constexpr qsizetype NAMED = 3;

// Tally names a voucher by its GUID, or else by its master id.
QString identity(const ReadVoucher& v) {
  // The "#" keeps the two kinds of id apart: master id 12 without a GUID gives "#12".
  return v.guid.isEmpty() ? QStringLiteral("#") + v.master_id : v.guid;
}

// Adds to `into` the vouchers of `more` it does not hold yet.
void add_vouchers(std::vector<ReadVoucher>& into, const std::vector<ReadVoucher>& more) {
  if (more.empty()) return;
  QSet<QString> held;
  for (const ReadVoucher& v : into) held.insert(identity(v));
  for (const ReadVoucher& v : more)
    if (!held.contains(identity(v))) {
      // Also guards against a voucher that occurs twice within `more`.
      held.insert(identity(v));
      into.push_back(v);
    }
}

bool within(const TallyReading& reading, const QDate& d) {
  // Both ends belong to the period, and an invalid date leaves that end open.
  return (!reading.from.isValid() || d >= reading.from) && (!reading.to.isValid() || d <= reading.to);
}

// "a, b, c and 4 more"
QString named(const QStringList& items) {
  QString out = items.mid(0, NAMED).join(QStringLiteral(", "));
  if (items.size() > NAMED) out += QStringLiteral(" and ") + QString::number(items.size() - NAMED) + QStringLiteral(" more");
  return out;
}

// "50 line(s) sent to Tally on 25-12-2024 10:41 that it never answered for"
QString unshown_text(const std::vector<SentBatch>& batches) {
  if (batches.empty()) return QString();
  qsizetype n = 0;
  QStringList when;
  for (const SentBatch& batch : batches) {
    n += batch.lines.size();
    // Batches whose time reads the same to the minute are named once, but their lines all count.
    if (!when.contains(batch.when)) when << batch.when;
  }
  return QString::number(n) + QStringLiteral(" line(s) sent to Tally on ") + named(when) +
         QStringLiteral(" that it never answered for");
}

}  // namespace

void learn(Knowledge& known, const TallyReading& reading) {
  known.in_tally.unite(reading.marks);
  add_vouchers(known.vouchers, reading.vouchers);
}

Knowledge knowledge_of(const Session& s) {
  // The keys in `s.unanswered` are not put among those in Tally, as it may not hold them; only the
  // fact that there are some is passed on.
  Knowledge known{s.known_in_tally, s.known_vouchers, !s.unanswered.empty()};
  if (s.tally_read) learn(known, *s.tally_read);
  // Acknowledged keys count as expected even before a read-back confirms them, so a reading
  // without them raises doubt.
  for (const std::set<QString>* keys : {&s.acknowledged, &s.confirmed})
    for (const QString& key : *keys) known.in_tally.insert(key);
  sent_record::add_known(s, known);
  return known;
}

TallyReading reading_of(const std::vector<std::shared_ptr<models::BookEntry>>& entries, const QDate& from,
                        const QDate& to) {
  TallyReading reading;
  reading.from = from;
  reading.to = to;
  QSet<QString> seen;
  for (const auto& e : entries) {
    if (!within(reading, e->date)) continue;
    // Counted before the filters below, so entries without marker or id still show that the
    // reading was not empty.
    ++reading.entries;
    const QSet<QString> marks = tally::marked_keys(e->narration);
    reading.marks.unite(marks);
    // A marked voucher is known by its marker; one Tally names by neither
    // GUID nor master id cannot be told from another.
    if (!marks.isEmpty() || (e->guid.isEmpty() && e->master_id.isEmpty())) continue;
    ReadVoucher v{e->guid, e->master_id, e->date,
                  QString(e->vch_type + u' ' + e->vch_no).simplified() + QStringLiteral(" dated ") + day(e->date) +
                      QStringLiteral(" for ") + amount_text(e->amount)};
    // Entries with the same identity give one voucher, labelled with the type, number, date and
    // amount of the first.
    if (seen.contains(identity(v))) continue;
    seen.insert(identity(v));
    reading.vouchers.push_back(std::move(v));
  }
  return reading;
}

Lacking lacking(const TallyReading& reading, const Knowledge& known, const models::Statement& statement) {
  Lacking out;
  // Kept apart so that a known voucher can be matched by either id; `identity` would compare the
  // GUID alone when there is one.
  QSet<QString> guids, master_ids;
  for (const ReadVoucher& v : reading.vouchers) {
    if (!v.guid.isEmpty()) guids.insert(v.guid);
    if (!v.master_id.isEmpty()) master_ids.insert(v.master_id);
  }
  for (const ReadVoucher& v : known.vouchers) {
    // A voucher dated outside the period read cannot be expected in it.
    if (!within(reading, v.date)) continue;
    ++out.known;
    const bool shown = (!v.guid.isEmpty() && guids.contains(v.guid)) ||
                       (!v.master_id.isEmpty() && master_ids.contains(v.master_id));
    if (!shown) out.vouchers.push_back(v);
  }
  // These keys carry no dates, so they are expected whatever the period; recorded ones do and are
  // held to it. Being a set, it counts a key known from both sources once.
  QSet<QString> expected = known.in_tally;
  for (auto it = known.recorded.cbegin(); it != known.recorded.cend(); ++it)
    if (within(reading, it.value())) expected.insert(it.key());
  out.known += expected.size();
  QSet<QString> missing = expected - reading.marks;
  // The statement's own lines first, in its order; markers of other
  // statements' lines after them.
  const models::LineKeys keys = models::line_keys(statement);
  // `remove` is true only for a key still missing, so each is listed once and what remains belongs
  // to other statements.
  for (const auto& t : statement.txns)
    if (const QString key = keys.value(t.get(), t->key()); missing.remove(key)) out.lines << key;
  QStringList others(missing.begin(), missing.end());
  // A set has no fixed order; sorting keeps the message the same from one call to the next.
  std::sort(others.begin(), others.end());
  out.lines << others;
  // Covers the case where nothing definite is expected, so nothing can be missing, yet an empty
  // reading is still doubtful because vouchers may have been taken.
  out.nothing = out.known == 0 && known.maybe && reading.entries == 0;
  // Only the lines of a batch dated within the period count, and a single marker among them clears
  // the batch. Of 50 such lines, one shown means no doubt; none shown puts all 50 in `unshown`.
  for (const SentBatch& batch : known.unanswered) {
    SentBatch here{{}, batch.when};
    bool shown = false;
    for (auto it = batch.lines.cbegin(); it != batch.lines.cend(); ++it) {
      if (!within(reading, it.value())) continue;
      here.lines.insert(it.key(), it.value());
      shown = shown || reading.marks.contains(it.key());
    }
    if (!here.lines.isEmpty() && !shown) out.unshown.push_back(std::move(here));
  }
  return out;
}

// An empty result means there is nothing to doubt; `settle` and the callers of `unbelievable`
// depend on that.
QString doubt_text(const Lacking& what, const models::Statement& statement) {
  if (what.nothing)
    return QStringLiteral("Tally's reading shows no voucher of the bank ledger at all, although Tally may hold the "
                          "vouchers sent when it stopped answering, so it was not believed");
  if (what.empty()) return QString();
  const QString unshown = unshown_text(what.unshown);
  // Only unanswered batches are in question here, so the text speaks of not being able to tell
  // rather than of missing vouchers.
  if (what.lines.isEmpty() && what.vouchers.empty())
    return QStringLiteral("Tally's reading shows none of the ") + unshown +
           QStringLiteral(", so it cannot tell whether Tally took them, and it was not believed");
  QStringList parts;
  if (!what.lines.isEmpty()) {
    QHash<QString, const models::StatementTxn*> by_key;
    const models::LineKeys keys = models::line_keys(statement);
    for (const auto& t : statement.txns) by_key.insert(keys.value(t.get(), t->key()), t.get());
    QStringList lines;
    for (const QString& key : what.lines) {
      // Null for a marker that belongs to no line of this statement; the key is then shown in
      // place of date and amount.
      const models::StatementTxn* t = by_key.value(key);
      lines << (t ? day(t->date) + QStringLiteral(" for ") + amount_text(t->amount())
                  : QStringLiteral("another statement's line (marker ") + key + u')');
    }
    parts << QStringLiteral("the vouchers of ") + QString::number(what.lines.size()) +
                 QStringLiteral(" line(s) that Korvane posted or Tally reported created: ") + named(lines);
  }
  if (!what.vouchers.empty()) {
    QStringList vouchers;
    for (const ReadVoucher& v : what.vouchers) vouchers << v.label;
    parts << QString::number(what.vouchers.size()) + QStringLiteral(" voucher(s) read from Tally before: ") +
                 named(vouchers);
  }
  // With 12 known, 12 missing reads "shows none of the 12" and 2 missing reads "lacks 2 of the
  // 12". Unanswered lines are in neither number and are told separately.
  const qsizetype n = what.lines.size() + static_cast<qsizetype>(what.vouchers.size());
  return (n == what.known ? QStringLiteral("Tally's reading shows none of the ")
                          : QStringLiteral("Tally's reading lacks ") + QString::number(n) + QStringLiteral(" of the ")) +
         QString::number(what.known) + QStringLiteral(" voucher(s) Korvane knows are in it (missing ") +
         parts.join(QStringLiteral("; ")) + u')' +
         (unshown.isEmpty() ? QString() : QStringLiteral(" and none of the ") + unshown) +
         QStringLiteral(", so it was not believed");
}

QString unbelievable(const TallyReading& reading, const Knowledge& known, const models::Statement& statement) {
  return doubt_text(lacking(reading, known, statement), statement);
}

Settling settle(const Session& reading, const QStringList& pending, const Knowledge& known) {
  Settling out;
  if (!reading.recon || reading.preview_only || !reading.tally_read) {
    // Tells the caller that there was no usable reading at all, as opposed to one that was read
    // but doubted. The first problem noted, if there is one, serves as the reason.
    out.read = false;
    out.why_not = reading.problems.value(0, QStringLiteral("Tally did not answer"));
    return out;
  }
  // Tally shows the bank ledger moving without any voucher Korvane could read.
  if (reading.meta.read_blind) {
    out.why_not = reading.problems.value(0, QStringLiteral("Tally shows the bank ledger moving, but none of its vouchers could be read"));
    return out;
  }
  out.lacking = lacking(*reading.tally_read, known, reading.statement);
  out.why_not = doubt_text(out.lacking, reading.statement);
  // On doubt both lists stay empty, so no pending line is reported as not taken on the strength of
  // a partial reading.
  if (!out.why_not.isEmpty()) return out;
  // The reading is believed from here on, so a missing marker counts as not taken. If one line of
  // an unanswered batch of 50 is shown and all are pending, that one goes to `in_tally` and 49 to
  // `not_taken`.
  for (const QString& key : pending) (reading.tally_read->marks.contains(key) ? out.in_tally : out.not_taken) << key;
  return out;
}

}  // namespace zel::pipeline
