#include "zel/pipeline/settle.h"

namespace zel::pipeline {

bool contradicts(const QSet<QString>& read, const QSet<QString>& known) {
  return !known.isEmpty() && !read.intersects(known);
}

Settling settle(const Session& reading, const QStringList& pending, const QSet<QString>& known) {
  Settling out;
  if (!reading.recon || reading.preview_only || !reading.tally_marks) {
    out.read = false;
    out.why_not = reading.problems.value(0, QStringLiteral("Tally did not answer"));
    return out;
  }
  // Tally shows the bank ledger moving without any voucher Korvane could read.
  if (reading.meta.read_blind) {
    out.why_not = reading.problems.value(0, QStringLiteral("Tally shows the bank ledger moving, but none of its vouchers could be read"));
    return out;
  }
  if (contradicts(*reading.tally_marks, known)) {
    out.why_not = QStringLiteral("Tally's reading shows none of the ") + QString::number(known.size()) +
                  QStringLiteral(" voucher(s) Korvane knows are in it (posted and read back, or reported created by "
                                 "Tally), so it was not believed");
    return out;
  }
  for (const QString& key : pending) (reading.tally_marks->contains(key) ? out.in_tally : out.not_taken) << key;
  return out;
}

}  // namespace zel::pipeline
