#include "app/workspace/recent.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <set>

#include "app/main/clock.h"
#include "app/workspace/workspace.h"

namespace app::workspace {

const QStringList SUPPORTED = {QStringLiteral(".pdf"), QStringLiteral(".xlsx"), QStringLiteral(".xlsm"),
                               QStringLiteral(".xls"), QStringLiteral(".csv"),  QStringLiteral(".txt")};

const QString OPEN_FILTER =
    QStringLiteral("Bank statements (*.pdf *.xlsx *.xls *.csv);;PDF (*.pdf);;Excel (*.xlsx *.xls);;CSV (*.csv *.txt)");

namespace {

constexpr int KEEP = 30;
const QString STAMP = QStringLiteral("dd-MM-yyyy HH:mm");

QString text_of(const Record& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

long long count_of(const Record& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return 0;
  if (it->is_number_integer()) return it->get<long long>();
  if (it->is_string() && it->get<std::string>().empty()) return 0;
  return it->get<long long>();  // anything else is a hand-edited file: the failure reaches the caller
}

std::vector<Record> list_of(const Record& holder) {
  std::vector<Record> out;
  const auto it = holder.find("recent");
  if (it == holder.end() || !it->is_array()) return out;
  for (const auto& r : *it) out.push_back(r);
  return out;
}

// The first record of each file, without records that have no path.
std::vector<Record> dedupe(const std::vector<Record>& records) {
  std::vector<Record> out;
  std::set<QString> seen;
  for (const Record& r : records) {
    const QString path = text_of(r, "path");
    if (path.isEmpty()) continue;
    if (seen.insert(same_file(path)).second) out.push_back(r);
  }
  return out;
}

QDateTime opened_of(const Record& r) {
  const QString text = text_of(r, "opened");
  const QDateTime at = QDateTime::fromString(text, STAMP);
  return at.isValid() ? at : QDateTime(QDate(2000, 1, 1), QTime(0, 0));
}

}  // namespace

bool supported(const QString& path) {
  if (path.isEmpty()) return false;
  const QString name = QFileInfo(path).fileName().toLower();
  return std::any_of(SUPPORTED.begin(), SUPPORTED.end(), [&](const QString& s) { return name.endsWith(s); });
}

QString normal_path(const QString& path) {
  if (path.isEmpty()) return path;
  return QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(path)));
}

QString same_file(const QString& path) {
  return normal_path(QDir::current().absoluteFilePath(QDir::fromNativeSeparators(path))).toLower();
}

void note_recent(nlohmann::ordered_json& settings, const QString& path, long long lines, long long done,
                 const std::vector<std::pair<QString, QString>>& extra) {
  const QString stored = normal_path(path);
  const QString key = same_file(stored);
  const auto client = current(settings);
  Record& holder = client ? settings["clients"][client->id.toStdString()] : settings;

  std::vector<Record> kept;
  for (const Record& r : dedupe(list_of(holder)))
    if (same_file(text_of(r, "path")) != key) kept.push_back(r);
  if (client) {
    Record shared = Record::array();
    for (const Record& r : list_of(settings))
      if (same_file(text_of(r, "path")) != key) shared.push_back(r);
    settings["recent"] = shared;
  }

  Record entry = Record::object();
  entry["path"] = stored.toStdString();
  entry["opened"] = main::app_clock().now().toString(STAMP).toStdString();
  entry["lines"] = lines;
  entry["done"] = done;
  for (const auto& [name, value] : extra)
    if (!value.isEmpty()) entry[name.toStdString()] = value.toStdString();

  Record list = Record::array();
  list.push_back(entry);
  for (const Record& r : kept)
    if (list.size() < KEEP) list.push_back(r);
  holder["recent"] = list;
}

std::vector<Record> history(nlohmann::ordered_json& settings) {
  std::vector<Record> all;
  for (Record r : list_of(settings)) {
    r["client"] = "(no client)";
    r["cid"] = "";
    all.push_back(std::move(r));
  }
  if (!settings.contains("clients") || !settings["clients"].is_object())
    settings["clients"] = nlohmann::ordered_json::object();
  for (const auto& [cid, client] : settings["clients"].items()) {
    if (!client.is_object()) continue;
    const QString name = text_of(client, "name");
    for (Record r : list_of(client)) {
      r["client"] = name.isEmpty() ? cid : name.toStdString();
      r["cid"] = cid;
      all.push_back(std::move(r));
    }
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const Record& a, const Record& b) { return opened_of(a) > opened_of(b); });
  return dedupe(all);
}

std::pair<QString, QString> state(const Record& record) {
  if (!QFileInfo(text_of(record, "path")).isFile()) return {QStringLiteral("File moved"), QStringLiteral("review")};
  const long long lines = count_of(record, "lines");
  const long long done = count_of(record, "done");
  if (lines != 0 && done >= lines) return {QStringLiteral("Posted"), QStringLiteral("matched")};
  if (done != 0)
    return {QStringLiteral("Partial · %1 of %2").arg(done).arg(lines), QStringLiteral("needs")};
  return {QStringLiteral("Not posted"), QStringLiteral("skipped")};
}

}  // namespace app::workspace
