#include "zel/pipeline/posting_lock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <algorithm>

#include "zel/pipeline/config_entries.h"
#include "zel/system/file_names.h"
#include "zel/tally/client.h"
#include "zel/tally/endpoint.h"

namespace zel::pipeline {

namespace {

// How often a posting to Tally's current company asks again which companies
// Tally has open while it lists none (as while it loads one).
constexpr std::chrono::milliseconds LIST_AGAIN{250};

QString company_of(const Session& s) { return entry_text(entry(s.cfg, "tally"), "company").trimmed(); }

QString shown_name(const Session& s) {
  const QString named = company_of(s);
  return named.isEmpty() ? QStringLiteral("Tally's current company") : named;
}

// Which Tally the address reaches: its port, and its host when that is not
// this computer (a developer's testing address).
QString tally_place(const QString& url, QString& port) {
  const auto parts = endpoint::split_url(url);
  port = parts && parts->has_port && !parts->port_text.isEmpty() ? parts->port_text : QStringLiteral("80");
  const QString host = !parts || endpoint::is_local(url) ? QString() : parts->hostname;
  return host + u':' + QString::number(port.toInt());
}

// The companies Tally lists, as their locks name them, sorted so that every
// posting taking several takes them in one order. While Tally lists none
// (a company still loading) it is asked again until `deadline`: the
// current company is one of those it will list.
QStringList listed_companies(const Session& s, const QDeadlineTimer& deadline, const Progress& progress) {
  bool told = false;
  for (;;) {
    QStringList open;
    for (const QString& name : s.client->list_companies())
      if (const QString key = company_lock_name(name); !key.isEmpty()) open.append(key);
    if (!open.isEmpty() || deadline.hasExpired()) {
      open.sort();
      open.removeDuplicates();
      return open;
    }
    if (!told) progress(QStringLiteral("  waiting for Tally to list its open companies \u2026"));
    told = true;
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(LIST_AGAIN.count(), deadline.remainingTime())));
  }
}

// Why the posting cannot go ahead, from the lock it could not take.
QString refusal(const FileLock& lock, const QString& name) {
  const QString why = lock.why_not();
  const QString unsure = QStringLiteral("Korvane cannot make sure that no other posting to %1 runs at the same time: %2.")
                             .arg(name, why);
  switch (lock.trouble()) {
    case FileLock::Trouble::Busy:
      return QStringLiteral("another posting to %1 is still running: %2. Post again when it has finished; the lines it "
                            "posted are then held back.")
          .arg(name, why);
    case FileLock::Trouble::FolderNotWritable:
      return unsure + QStringLiteral(" Make that folder writable for you, or name another lock folder with "
                                     "KORVANE_LOCKS, and post again.");
    case FileLock::Trouble::FolderNotSafe:
      return unsure + QStringLiteral(" Have the folder made the system's (root's) or yours, with the sticky bit "
                                     "when other users may write in it, or name another lock folder with "
                                     "KORVANE_LOCKS, and post again.");
    default:
      return unsure + QStringLiteral(" Post again once the lock file can be used, or name another lock folder with "
                                     "KORVANE_LOCKS.");
  }
}

}  // namespace

QString company_lock_name(const QString& company) { return company.simplified().toCaseFolded(); }

QString posting_lock_path(const QString& folder, const QString& tally_url, const QString& company) {
  QString port;
  const QString place = tally_place(tally_url, port);
  const QString name = company_lock_name(company);
  // The readable part is for a person looking into the folder.
  QString readable = file_names::readable_part(name, 60);
  if (readable.isEmpty()) readable = QStringLiteral("current");
  return QDir(folder).filePath(posting_lock_prefix(tally_url) + readable + u'-' +
                               file_names::name_hash(place + u'\n' + name) + QStringLiteral(".lock"));
}

QString posting_lock_prefix(const QString& tally_url) {
  QString port;
  tally_place(tally_url, port);
  return QStringLiteral("posting-") + port + u'-';
}

QString lock_company(const Session& s, PostingLocks& held, const Progress& progress) {
  const QString folder = entry_text(s.cfg, POSTING_LOCKS);
  if (folder.isEmpty()) return QString();
  const QString named = company_of(s);
  const QString name = shown_name(s);
  const QDeadlineTimer deadline(POSTING_WAIT);
  const QStringList companies = named.isEmpty() ? listed_companies(s, deadline, progress) : QStringList{named};
  if (companies.isEmpty())
    return QStringLiteral("Tally lists no open company, so Korvane cannot tell which company the lines would go to (a "
                          "company may still be loading). Open the company in Tally, or choose it in Korvane's "
                          "Company box, and post again.");
  bool told = false;
  for (const QString& company : companies) {
    FileLock& lock = held.emplace_back(posting_lock_path(folder, s.client->url(), company), true);
    if (lock.take(std::chrono::milliseconds(0))) continue;
    if (lock.busy()) {
      if (!told) progress(QStringLiteral("  waiting for another posting to %1 to finish \u2026").arg(name));
      told = true;
      if (lock.take(std::chrono::milliseconds(deadline.remainingTime()))) continue;
    }
    const QString why = refusal(lock, name);
    held.clear();
    return why;
  }
  return QString();
}

QString lost_lock(const Session& s, const PostingLocks& held) {
  for (const FileLock& lock : held)
    if (!lock.still_held())
      return QStringLiteral("the lock file %1 was removed or replaced while this posting held it, so another posting "
                            "to %2 may have started since")
          .arg(QDir::toNativeSeparators(lock.path()), shown_name(s));
  return QString();
}

}  // namespace zel::pipeline
