#include "zel/pipeline/settle.h"

#include "zel/tally/imports.h"

namespace zel::pipeline {

Knowledge knowledge_of(const Session& s) {
  Knowledge known{s.known_in_tally, !s.unanswered.empty()};
  if (s.tally_read) known.in_tally.unite(s.tally_read->marks);
  for (const std::set<QString>* keys : {&s.acknowledged, &s.confirmed})
    for (const QString& key : *keys) known.in_tally.insert(key);
  return known;
}

TallyReading reading_of(const std::vector<std::shared_ptr<models::BookEntry>>& entries) {
  TallyReading reading;
  reading.entries = static_cast<qsizetype>(entries.size());
  for (const auto& e : entries) reading.marks.unite(tally::marked_keys(e->narration));
  return reading;
}

QString unbelievable(const TallyReading& reading, const Knowledge& known) {
  if (!known.in_tally.isEmpty() && !reading.marks.intersects(known.in_tally))
    return QStringLiteral("Tally's reading shows none of the ") + QString::number(known.in_tally.size()) +
           QStringLiteral(" voucher(s) Korvane knows are in it (read from it before, posted and read back, or "
                          "reported created by Tally), so it was not believed");
  if (known.in_tally.isEmpty() && known.maybe && reading.entries == 0)
    return QStringLiteral("Tally's reading shows no voucher of the bank ledger at all, although Tally may hold the "
                          "vouchers sent when it stopped answering, so it was not believed");
  return QString();
}

Settling settle(const Session& reading, const QStringList& pending, const QSet<QString>& known) {
  Settling out;
  if (!reading.recon || reading.preview_only || !reading.tally_read) {
    out.read = false;
    out.why_not = reading.problems.value(0, QStringLiteral("Tally did not answer"));
    return out;
  }
  // Tally shows the bank ledger moving without any voucher Korvane could read.
  if (reading.meta.read_blind) {
    out.why_not = reading.problems.value(0, QStringLiteral("Tally shows the bank ledger moving, but none of its vouchers could be read"));
    return out;
  }
  // The lines to settle are the ones Tally may hold.
  out.why_not = unbelievable(*reading.tally_read, {known, !pending.isEmpty()});
  if (!out.why_not.isEmpty()) return out;
  for (const QString& key : pending) (reading.tally_read->marks.contains(key) ? out.in_tally : out.not_taken) << key;
  return out;
}

}  // namespace zel::pipeline
