/*
 * Turns a batch into a small JSON file and back. Saving first asks whether work remains and either
 * rewrites the file or deletes it; loading accepts a file only if every entry is well formed, and
 * otherwise moves it out of the way. No state is held between calls.
 */
#include "app/opening/batch_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "zel/errors.h"
#include "zel/system/file_io.h"

namespace app::opening {

namespace {

using Json = nlohmann::ordered_json;

// A state missing from this list makes parse reject the whole file, so a new one must be added
// here.
const QStringList STATES = {QStringLiteral("waiting"), QStringLiteral("opened"), QStringLiteral("partly"),
                            QStringLiteral("done"), QStringLiteral("failed")};

std::optional<SavedBatch> parse(const QByteArray& bytes) {
  // With exceptions turned off, malformed text comes back as a discarded value, tested next.
  const Json doc = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  const auto files = doc.find("files");
  if (files == doc.end() || !files->is_array()) return std::nullopt;
  SavedBatch batch;
  for (const Json& entry : *files) {
    const auto path = entry.find("path");
    const auto state = entry.find("state");
    if (!entry.is_object() || path == entry.end() || state == entry.end() || !path->is_string() || !state->is_string())
      return std::nullopt;
    const QString file = QString::fromStdString(path->get<std::string>());
    const QString st = QString::fromStdString(state->get<std::string>());
    if (file.isEmpty() || !STATES.contains(st)) return std::nullopt;
    // The first entry for a path wins: "waiting" then "done" for one file leaves it waiting.
    if (batch.files.contains(file)) continue;
    batch.files << file;
    batch.states[file] = st;
  }
  // Written by later versions only; a batch kept without it goes on as before.
  if (const auto open = doc.find("open"); open != doc.end() && open->is_string()) {
    const QString file = QString::fromStdString(open->get<std::string>());
    if (batch.files.contains(file)) batch.open = file;
  }
  return batch;
}

}  // namespace

QString batch_path(const QString& data_dir) { return QDir(data_dir).filePath(QStringLiteral("batch.json")); }

bool unfinished(const SavedBatch& batch) {
  if (batch.files.size() < 2) return false;
  for (const QString& f : batch.files) {
    const auto st = batch.states.find(f);
    // A file without a state counts as waiting, as keep writes it. "failed" counts as finished, so
    // one done and one failed file leave nothing to take up.
    if (st == batch.states.end() || st->second == u"waiting" || st->second == u"opened" || st->second == u"partly")
      return true;
  }
  return false;
}

void keep(const QString& path, const SavedBatch& batch) {
  if (!unfinished(batch)) {
    // An absent file is already the wanted result, so only a failed removal throws.
    if (QFileInfo::exists(path) && !QFile::remove(path))
      throw zel::OSError(QStringLiteral("Cannot remove %1").arg(QDir::toNativeSeparators(path)));
    return;
  }
  Json files = Json::array();
  for (const QString& f : batch.files) {
    const auto st = batch.states.find(f);
    files.push_back(Json{{"path", f.toStdString()},
                         {"state", st == batch.states.end() ? std::string("waiting") : st->second.toStdString()}});
  }
  Json kept{{"files", files}};
  // parse ignores an open file outside the list, so none is written.
  if (batch.files.contains(batch.open)) kept["open"] = batch.open.toStdString();
  zel::file_io::write_atomic(path, QByteArray::fromStdString(kept.dump(1)));
}

std::optional<SavedBatch> read_kept(const QString& path) {
  if (!QFileInfo::exists(path)) return std::nullopt;
  std::optional<SavedBatch> batch;
  try {
    batch = parse(zel::file_io::read_bytes(path));
  } catch (const zel::OSError&) {
  }
  // Reached both when reading failed and when the content was rejected.
  if (!batch) zel::file_io::set_aside(path, QStringLiteral("unreadable"));
  return batch;
}

}  // namespace app::opening
