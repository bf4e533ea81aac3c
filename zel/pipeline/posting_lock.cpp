#include "zel/pipeline/posting_lock.h"

#include <QDir>

#include "zel/pipeline/config_entries.h"
#include "zel/system/file_names.h"

namespace zel::pipeline {

namespace {

QString company_of(const Session& s) { return entry_text(entry(s.cfg, "tally"), "company").trimmed(); }

}  // namespace

QString posting_lock_path(const QString& folder, const QString& company) {
  // The readable part is for a person looking into the folder.
  QString readable = file_names::readable_part(company, 60);
  if (readable.isEmpty()) readable = QStringLiteral("current");
  return QDir(folder).filePath(QStringLiteral("posting-") + readable + u'-' + file_names::name_hash(company) +
                               QStringLiteral(".lock"));
}

QString lock_company(const Session& s, std::optional<FileLock>& held, const Progress& progress) {
  const QString folder = entry_text(s.cfg, POSTING_LOCKS);
  if (folder.isEmpty()) return QString();
  const QString company = company_of(s);
  const QString name = company.isEmpty() ? QStringLiteral("Tally's current company") : company;
  FileLock& lock = held.emplace(posting_lock_path(folder, company));
  if (lock.take(std::chrono::milliseconds(0))) return QString();
  if (lock.busy()) {
    progress(QStringLiteral("  waiting for another posting to %1 to finish \u2026").arg(name));
    if (lock.take(POSTING_WAIT)) return QString();
  }
  const QString why = lock.why_not();
  const bool busy = lock.busy();
  held.reset();
  if (!busy)
    return QStringLiteral("Korvane cannot make sure that no other posting to %1 runs at the same time: %2.")
        .arg(name, why);
  return QStringLiteral("another posting to %1 is still running: %2. Post again when it has finished; the lines it "
                        "posted are then held back.")
      .arg(name, why);
}

}  // namespace zel::pipeline
