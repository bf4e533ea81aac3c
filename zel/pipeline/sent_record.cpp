/*
 * Keeps a JSON record, beside each posting lock, of the last known state of every statement line
 * sent to Tally. All changes go through `write`, which reads a record, alters the given lines and
 * writes it back under a file lock. `sending` marks a batch before it leaves, `answered` then
 * settles the lines Tally replied about, and `let_go` withdraws lines. `add_known` goes the other
 * way: it merges the records of all users, keeps the newest entry per line and hands those still
 * taken or unanswered to the caller's `Knowledge`.
 */
#include "zel/pipeline/sent_record.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <map>
#include <nlohmann/json.hpp>

#include "zel/errors.h"
#include "zel/pipeline/config_entries.h"
#include "zel/system/file_io.h"
#include "zel/system/file_lock.h"
#include "zel/tally/daybook.h"

namespace zel::pipeline::sent_record {

namespace {

using Json = nlohmann::ordered_json;

// Lock paths must end in this text, because record names are made by cutting off exactly its
// length.
const QString LOCK_END = QStringLiteral(".lock");
const QString SENT = QStringLiteral("sent");
const QString TAKEN = QStringLiteral("taken");
// Matches neither state that `add_known` looks for, so a newest entry with this state hides older
// ones and adds nothing itself.
const QString LET_GO = QStringLiteral("let go");

// A change of a record takes milliseconds.
constexpr std::chrono::milliseconds RECORD_WAIT{10000};

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

QString text_of(const Json& record, const char* name) {
  const auto it = record.find(name);
  return it != record.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The record of this user beside the lock file `lock`.
QString own_record(const QString& lock) {
  // For user 1000, "books.lock" becomes "books.sent-1000.json".
  return lock.chopped(LOCK_END.size()) + QStringLiteral(".sent-") + QString::number(file_io::this_user()) +
         QStringLiteral(".json");
}

// The lines a record file holds; none when it cannot be read as one.
Json lines_in(const QByteArray& bytes) {
  // Parsing without exceptions turns damaged or empty bytes into a discarded value, which the next
  // check treats as a record with no lines.
  Json doc = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("lines") || !doc["lines"].is_object())
    return Json::object();
  return std::move(doc["lines"]);
}

// Sets each line of `keys` (lines of `s`) to `state` in this user's record
// beside each lock of `locks`; `batch` names the request they went in.
void write(const Session& s, const QStringList& locks, const QStringList& keys, const QString& state,
           const QString& batch = {}) {
  // `answered` relies on this: an empty list neither takes a lock nor touches a file.
  if (keys.isEmpty()) return;
  QHash<QString, QDate> dates;
  const models::LineKeys line_keys = models::line_keys(s.statement);
  // Must name lines the same way as the caller's `keys`. A key not found here is written with an
  // empty date, and `add_known` skips such entries.
  for (const auto& t : s.statement.txns) dates.insert(line_keys.value(t.get(), t->key()), t->date);
  // One time for all keys and locks, so the copies of a line in several records agree.
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (const QString& lock : locks) {
    const QString file = own_record(lock);
    // Another window of this user may change the same record at once.
    FileLock guard(file + LOCK_END);
    // Taken before the record is read and held until it is written, or a change made in between
    // would be lost.
    if (!guard.take(RECORD_WAIT))
      throw OSError(QStringLiteral("The record of what postings sent to Tally, %1, could not be changed: %2")
                        .arg(QDir::toNativeSeparators(file), guard.why_not()));
    Json lines = Json::object();
    if (const auto held = file_io::read_shared(file)) {
      if (held->owner != file_io::this_user())
        throw OSError(QStringLiteral("Cannot write %1: it belongs to another user").arg(QDir::toNativeSeparators(file)));
      lines = lines_in(held->bytes);
    }
    for (const QString& key : keys) {
      // Built anew, so the old entry is replaced whole: once a line is answered or let go, its
      // batch name is gone.
      Json line = Json::object();
      line["state"] = utf8(state);
      line["ledger"] = utf8(s.bank_ledger());
      line["date"] = utf8(dates.value(key).toString(Qt::ISODate));
      line["at"] = now;
      if (!batch.isEmpty()) line["batch"] = utf8(batch);
      lines[utf8(key)] = std::move(line);
    }
    Json doc = Json::object();
    doc["company"] = utf8(entry_text(entry(s.cfg, "tally"), "company"));
    doc["lines"] = std::move(lines);
    file_io::write_shared(file, QByteArray::fromStdString(doc.dump(0)));
  }
}

QStringList paths_of(const PostingLocks& held) {
  QStringList out;
  for (const FileLock& lock : held) out << lock.path();
  return out;
}

QString tally_url(const Session& s) {
  // The connected client's address wins over the configured one.
  return s.client ? s.client->url() : entry_text(entry(s.cfg, "tally"), "url");
}

// The record files of the books `s` reads, every user's, as their names begin.
QStringList record_files(const Session& s, const QString& folder) {
  const QString company = entry_text(entry(s.cfg, "tally"), "company").trimmed();
  // With a company the whole file name up to the user id is fixed; without one, the prefix admits
  // the records of all companies of this Tally.
  const QString start =
      company.isEmpty() ? posting_lock_prefix(tally_url(s))
                        : QFileInfo(posting_lock_path(folder, tally_url(s), company)).fileName().chopped(LOCK_END.size()) +
                              QStringLiteral(".sent-");
  // The end anchor keeps out the guard files, whose names go on with ".lock" after ".json".
  static const QRegularExpression record(QStringLiteral("\\.sent-([0-9]+)\\.json$"));
  QStringList out;
  const QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    const QRegularExpressionMatch m = record.match(name);
    if (!m.hasMatch() || !name.startsWith(start)) continue;
    // A record counts only as its named owner's own word.
    const auto held = file_io::read_shared(dir.filePath(name));
    if (held && QString::number(held->owner) == m.captured(1)) out << dir.filePath(name);
  }
  return out;
}

// Process id and time tell apart batches of different runs, and the counter those made within the
// same millisecond, as in "4100-1735103460000-2".
QString batch_name() {
  static std::atomic<unsigned> count{0};
  return QStringLiteral("%1-%2-%3")
      .arg(QCoreApplication::applicationPid())
      .arg(QDateTime::currentMSecsSinceEpoch())
      .arg(++count);
}

}  // namespace

void sending(const Session& s, const PostingLocks& held, const QStringList& keys) {
  // The name is made once, so each company's record carries the same batch.
  write(s, paths_of(held), keys, SENT, batch_name());
}

void answered(const Session& s, const PostingLocks& held, const QStringList& taken, const QStringList& refused) {
  // These entries carry no batch name. Lines in neither list are not rewritten and keep their sent
  // state and batch.
  write(s, paths_of(held), taken, TAKEN);
  write(s, paths_of(held), refused, LET_GO);
}

// The caller holds no posting locks here, so the lock paths are worked out from this user's
// existing records and the configured company.
void let_go(const Session& s, const QStringList& keys) {
  const QString folder = entry_text(s.cfg, POSTING_LOCKS);
  if (folder.isEmpty() || keys.isEmpty()) return;
  // Only where a record of this user's is there can it say more than the others.
  QStringList locks;
  for (const QString& file : record_files(s, folder))
    if (file.endsWith(QStringLiteral(".sent-") + QString::number(file_io::this_user()) + QStringLiteral(".json")))
      locks << file.left(file.lastIndexOf(QStringLiteral(".sent-"))) + LOCK_END;
  const QString company = entry_text(entry(s.cfg, "tally"), "company").trimmed();
  // Added even when this user has no record yet, so that a new one can overrule another user's
  // older entry. The path may already be in the list, hence the removal of duplicates.
  if (!company.isEmpty()) locks << posting_lock_path(folder, tally_url(s), company);
  locks.removeDuplicates();
  write(s, locks, keys, LET_GO);
}

void add_known(const Session& s, Knowledge& known) {
  const QString folder = entry_text(s.cfg, POSTING_LOCKS);
  if (folder.isEmpty()) return;
  // Every user's last word on each line.
  std::map<std::string, Json> last;
  for (const QString& file : record_files(s, folder)) {
    const auto held = file_io::read_shared(file);
    if (!held) continue;
    const Json lines = lines_in(held->bytes);
    for (auto it = lines.begin(); it != lines.end(); ++it) {
      // Without a whole-number time an entry cannot be ranked against others, so it is passed
      // over.
      if (!it->is_object() || !it->contains("at") || !(*it)["at"].is_number_integer()) continue;
      const auto was = last.find(it.key());
      // If one user's entry says sent at 1000 and another's says let go at 2000, the second stays.
      // On equal times the entry read first stays.
      if (was == last.end() || was->second["at"].get<qint64>() < (*it)["at"].get<qint64>()) last[it.key()] = *it;
    }
  }
  const QString ledger = tally::norm(s.bank_ledger());
  // Batch name to position in `known.unanswered`. A position stays valid when the vector grows,
  // where a pointer might not.
  std::map<QString, std::size_t> batches;
  for (const auto& [key, line] : last) {
    // Ledger, date and state are checked only after the newest entry is chosen, so an older entry
    // cannot come back when the newest is dropped.
    if (tally::norm(text_of(line, "ledger")) != ledger) continue;
    const QDate date = QDate::fromString(text_of(line, "date"), Qt::ISODate);
    const QString state = text_of(line, "state");
    if (!date.isValid()) continue;
    if (state == TAKEN) {
      known.recorded.insert(QString::fromStdString(key), date);
    } else if (state == SENT) {
      const QString batch = text_of(line, "batch");
      auto at = batches.find(batch);
      if (at == batches.end()) {
        // Lines of a batch are written with one shared time, so the first one met can date the
        // whole batch.
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(line.at("at").get<qint64>());
        known.unanswered.push_back({{}, when.toString(QStringLiteral("dd-MM-yyyy HH:mm"))});
        at = batches.emplace(batch, known.unanswered.size() - 1).first;
      }
      known.unanswered[at->second].lines.insert(QString::fromStdString(key), date);
    }
  }
}

}  // namespace zel::pipeline::sent_record
