#include "zel/pipeline/posting_lock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <algorithm>

#include "zel/pipeline/config_entries.h"
#include "zel/system/file_names.h"
#include "zel/tally/client.h"
#include "zel/tally/endpoint.h"

namespace zel::pipeline {

namespace {

QString company_of(const Session& s) { return entry_text(entry(s.cfg, "tally"), "company").trimmed(); }

// Which Tally the address reaches: its port, and its host when that is not
// this computer (a developer's testing address).
QString tally_place(const QString& url, QString& port) {
  const auto parts = endpoint::split_url(url);
  port = parts && parts->has_port && !parts->port_text.isEmpty() ? parts->port_text : QStringLiteral("80");
  const QString host = !parts || endpoint::is_local(url) ? QString() : parts->hostname;
  return host + u':' + QString::number(port.toInt());
}

// The companies the session's postings go to, as Tally names them, sorted
// so that every posting taking several takes them in one order.
QStringList companies_of(const Session& s) {
  const QString company = company_of(s);
  if (!company.isEmpty()) return {company};
  QStringList open = s.client->list_companies();
  for (QString& name : open) name = name.trimmed();
  open.removeAll(QString());
  if (open.isEmpty()) return {QString()};
  std::sort(open.begin(), open.end(), [](const QString& a, const QString& b) {
    return a.toCaseFolded() < b.toCaseFolded();
  });
  return open;
}

}  // namespace

QString posting_lock_path(const QString& folder, const QString& tally_url, const QString& company) {
  QString port;
  const QString place = tally_place(tally_url, port);
  // Tally takes a company's name in any case.
  const QString name = company.trimmed().toCaseFolded();
  // The readable part is for a person looking into the folder.
  QString readable = file_names::readable_part(name, 60);
  if (readable.isEmpty()) readable = QStringLiteral("current");
  return QDir(folder).filePath(QStringLiteral("posting-") + port + u'-' + readable + u'-' +
                               file_names::name_hash(place + u'\n' + name) + QStringLiteral(".lock"));
}

QString lock_company(const Session& s, PostingLocks& held, const Progress& progress) {
  const QString folder = entry_text(s.cfg, POSTING_LOCKS);
  if (folder.isEmpty()) return QString();
  const QString named = company_of(s);
  const QString name = named.isEmpty() ? QStringLiteral("Tally's current company") : named;
  const QDeadlineTimer deadline(POSTING_WAIT);
  bool told = false;
  for (const QString& company : companies_of(s)) {
    FileLock& lock = held.emplace_back(posting_lock_path(folder, s.client->url(), company), true);
    if (lock.take(std::chrono::milliseconds(0))) continue;
    if (lock.busy()) {
      if (!told) progress(QStringLiteral("  waiting for another posting to %1 to finish \u2026").arg(name));
      told = true;
      if (lock.take(std::chrono::milliseconds(deadline.remainingTime()))) continue;
    }
    const QString why = lock.why_not();
    const bool busy = lock.busy();
    held.clear();
    if (!busy)
      return QStringLiteral("Korvane cannot make sure that no other posting to %1 runs at the same time: %2.")
          .arg(name, why);
    return QStringLiteral("another posting to %1 is still running: %2. Post again when it has finished; the lines it "
                          "posted are then held back.")
        .arg(name, why);
  }
  return QString();
}

}  // namespace zel::pipeline
