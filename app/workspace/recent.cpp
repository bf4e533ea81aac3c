#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "app/workspace/workspace.h"

// The statements remembered per client (and without one): one record per
// file, newest first, and the file identity that makes two spellings of one
// path one statement.
namespace app::workspace {

namespace {

// Kept when the setting is missing or not a count.
constexpr int FINISHED_KEPT = 30;
const QString OPENED_FORMAT = QStringLiteral("dd-MM-yyyy HH:mm");

QString text_member(const Json& record, const char* key) {
  if (!record.is_object()) return {};
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// A count as the program writes it; anything else (hand-edited) counts as 0.
long long count_member(const Json& record, const char* key) {
  if (!record.is_object()) return 0;
  const auto it = record.find(key);
  return it != record.end() && it->is_number_integer() ? it->get<long long>() : 0;
}

QString key_of(const Json& record) { return same_file(text_member(record, "path")); }

Json list_of(const Json& holder) {
  if (!holder.is_object()) return Json::array();
  const auto it = holder.find("recent");
  return it != holder.end() && it->is_array() ? *it : Json::array();
}

Json without(const Json& records, const QString& key) {
  Json kept = Json::array();
  for (const Json& record : records)
    if (key_of(record) != key) kept.push_back(record);
  return kept;
}

// Records with an unreadable time sort as the oldest.
QDateTime opened_at(const Json& record) {
  static const QDateTime never(QDate(2000, 1, 1), QTime(0, 0));
  const QDateTime at = QDateTime::fromString(text_member(record, "opened"), OPENED_FORMAT);
  return at.isValid() ? at : never;
}

// Every record that is not finished, and the newest `kept` finished ones.
Json without_old_finished(const Json& records, int kept) {
  Json out = Json::array();
  int finished_seen = 0;
  for (const Json& record : records)
    if (!finished(record) || finished_seen++ < kept) out.push_back(record);
  return out;
}

}  // namespace

bool finished(const Json& record) {
  const long long lines = count_member(record, "lines");
  // Lines kept out of posting on purpose finish a statement as lines in Tally
  // do, as the batch counts them; a record kept before they were counted has done.
  const long long settled = record.is_object() && record.contains("settled") ? count_member(record, "settled")
                                                                             : count_member(record, "done");
  return lines != 0 && (settled >= lines || count_member(record, "done") >= lines);
}

int finished_kept(const Json& settings) {
  const auto it = settings.is_object() ? settings.find("finished_kept") : settings.end();
  if (!settings.is_object() || it == settings.end() || !it->is_number_integer()) return FINISHED_KEPT;
  return std::max(0, static_cast<int>(std::min<long long>(it->get<long long>(), 1000000)));
}

void keep_finished(Json& settings) {
  const int kept = finished_kept(settings);
  if (settings.is_object() && settings.contains("recent")) settings["recent"] = without_old_finished(list_of(settings), kept);
  if (!settings.is_object() || !settings.contains("clients")) return;
  for (auto& [id, entry] : clients(settings).items())
    if (entry.is_object() && entry.contains("recent")) entry["recent"] = without_old_finished(list_of(entry), kept);
}

QString normalise_path(const QString& path) {
  QString p = QString(path).replace(u'\\', u'/');
  QString prefix;
  if (p.startsWith(QStringLiteral("//")) && !p.startsWith(QStringLiteral("///"))) {
    // A network share: "//server/share" stays as it is.
    const qsizetype server_end = p.indexOf(u'/', 2);
    const qsizetype share_end = server_end < 0 ? -1 : p.indexOf(u'/', server_end + 1);
    prefix = share_end < 0 ? p : p.left(share_end);
    p = share_end < 0 ? QString() : p.mid(share_end);
  } else if (p.size() >= 2 && p[1] == u':' && p[0].isLetter()) {
    prefix = p.left(2);
    p = p.mid(2);
  }
  const bool rooted = p.startsWith(u'/');
  QStringList parts;
  for (const QString& part : p.split(u'/', Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      if (!parts.isEmpty() && parts.last() != QLatin1String("..")) parts.removeLast();
      else if (!rooted) parts << part;
      continue;
    }
    parts << part;
  }
  QString out = prefix + (rooted ? QStringLiteral("/") : QString()) + parts.join(u'/');
  if (out.isEmpty()) out = QStringLiteral(".");
  return QDir::toNativeSeparators(out);
}

QString same_file(const QString& path) {
  return normalise_path(QDir::current().absoluteFilePath(path)).toLower();
}

Json _dedupe(const Json& records) {
  Json kept = Json::array();
  if (!records.is_array()) return kept;
  QSet<QString> seen;
  for (const Json& record : records) {
    if (text_member(record, "path").isEmpty()) continue;
    const QString key = key_of(record);
    if (seen.contains(key)) continue;
    seen.insert(key);
    kept.push_back(record);
  }
  return kept;
}

void note_recent(Json& settings, const QString& path, const QDateTime& opened, int lines, int done,
    const Extras& extras) {
  const QString stored = normalise_path(path);
  const QString key = same_file(stored);
  const bool client = current_entry(settings) != nullptr;
  // The top-level list first: growing the settings map must not move the
  // client entry out from under a reference to it.
  if (client) settings["recent"] = without(list_of(settings), key);
  Json& holder = client ? *current_entry(settings) : settings;

  Json record = Json::object();
  record["path"] = stored.toStdString();
  record["opened"] = opened.toString(OPENED_FORMAT).toStdString();
  record["lines"] = lines;
  record["done"] = done;
  for (const auto& [name, value] : extras) {
    if (value.is_null() || (value.is_string() && value.get<std::string>().empty())) continue;
    record[name.toStdString()] = value;
  }
  Json list = Json::array();
  list.push_back(std::move(record));
  for (Json& old : without(_dedupe(list_of(holder)), key)) list.push_back(std::move(old));
  // A statement still being posted stays however many were opened since.
  holder["recent"] = without_old_finished(list, finished_kept(settings));
}

std::vector<Json> history(Json& settings) {
  std::vector<Json> records;
  const auto gather = [&records](const Json& list, const QString& client, const QString& cid) {
    for (const Json& record : list) {
      if (!record.is_object()) continue;
      Json copy = record;
      copy.erase("client");
      copy.erase("cid");
      copy["client"] = client.toStdString();
      copy["cid"] = cid.toStdString();
      records.push_back(std::move(copy));
    }
  };
  gather(list_of(settings), QStringLiteral("(no client)"), QString());
  for (const auto& [id, entry] : clients(settings).items()) {
    const QString cid = QString::fromStdString(id);
    gather(list_of(entry), display_name(cid, entry, true), cid);
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const Json& a, const Json& b) { return opened_at(a) > opened_at(b); });
  const Json kept = _dedupe(Json(records));
  return {kept.begin(), kept.end()};
}

std::pair<QString, QString> state(const Json& record) {
  if (!QFileInfo::exists(text_member(record, "path"))) return {QStringLiteral("File moved"), QStringLiteral("review")};
  const long long lines = count_member(record, "lines");
  const long long done = count_member(record, "done");
  if (lines != 0 && done >= lines) return {QStringLiteral("Posted"), QStringLiteral("matched")};
  if (finished(record)) return {QStringLiteral("Done"), QStringLiteral("matched")};
  const long long settled = record.contains("settled") ? count_member(record, "settled") : done;
  // The count is the lines in Tally, worded as every other "n of m done":
  // the opening note and the register's progress line say the same.
  if (settled != 0)
    return {QStringLiteral("Partial \u00B7 %1 of %2 done").arg(done).arg(lines), QStringLiteral("needs")};
  return {QStringLiteral("Not posted"), QStringLiteral("skipped")};
}

void forget(Json& settings, const QString& cid, const QString& path) {
  const QString key = same_file(path);
  if (cid.isEmpty()) {
    settings["recent"] = without(list_of(settings), key);
    return;
  }
  Json& map = clients(settings);
  const auto it = map.find(cid.toStdString());
  if (it == map.end() || !it->is_object()) return;
  (*it)["recent"] = without(list_of(*it), key);
}

}  // namespace app::workspace
