#include "app/workspace/workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "app/installation/paths.h"
#include "zel/errors.h"
#include "zel/system/file_io.h"

namespace app::workspace {

namespace {

constexpr int ID_BASE_LENGTH = 30;

QString text_member(const Json& entry, const char* key) {
  if (!entry.is_object()) return {};
  const auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QString clients_folder() { return QDir(paths::data_dir()).filePath(QStringLiteral("clients")); }

}  // namespace

Json& clients(Json& settings) {
  if (!settings.is_object()) settings = Json::object();
  auto it = settings.find("clients");
  if (it == settings.end() || !it->is_object()) settings["clients"] = Json::object();
  return settings["clients"];
}

bool valid_id(const QString& id) {
  // 30 characters of base, "-" and a counter.
  static const QRegularExpression pattern(QStringLiteral("^[a-z0-9-]{1,40}$"));
  return pattern.match(id).hasMatch();
}

QString current_id(Json& settings) {
  Json& map = clients(settings);
  const QString id = text_member(settings, "client");
  if (!valid_id(id)) return {};
  const auto it = map.find(id.toStdString());
  return it != map.end() && it->is_object() ? id : QString();
}

Json* current_entry(Json& settings) {
  const QString id = current_id(settings);
  return id.isEmpty() ? nullptr : &clients(settings)[id.toStdString()];
}

std::optional<ClientEntry> current(Json& settings) {
  const QString id = current_id(settings);
  if (id.isEmpty()) return std::nullopt;
  const Json& entry = clients(settings)[id.toStdString()];
  return ClientEntry{id, display_name(id, entry), text_member(entry, "company"), text_member(entry, "folder"),
                     text_member(entry, "bank_ledger")};
}

QString display_name(const QString& id, const Json& entry, bool empty_is_missing) {
  if (!entry.is_object() || !entry.contains("name")) return id;
  const QString name = text_member(entry, "name");
  return name.isEmpty() && empty_is_missing ? id : name;
}

QString rules_path(const QString& client_id) {
  if (!valid_id(client_id)) throw zel::ValueError(QStringLiteral("not a client id: ") + client_id);
  const QString folder = QDir(clients_folder()).filePath(client_id);
  if (!zel::file_io::make_private_path(folder))
    throw zel::OSError(QStringLiteral("could not create the folder ") + folder);
  return QDir(folder).filePath(QStringLiteral("learned_rules.yaml"));
}

QString new_id(const QString& name, const QStringList& existing) {
  static const QRegularExpression runs(QStringLiteral("[^a-z0-9]+"));
  QString base = name.toLower().replace(runs, QStringLiteral("-"));
  while (base.startsWith(u'-')) base.remove(0, 1);
  while (base.endsWith(u'-')) base.chop(1);
  base = base.left(ID_BASE_LENGTH);
  if (base.isEmpty()) base = QStringLiteral("client");
  if (!existing.contains(base)) return base;
  for (int n = 2;; ++n) {
    const QString id = base + u'-' + QString::number(n);
    if (!existing.contains(id)) return id;
  }
}

QStringList taken_ids(Json& settings) {
  QStringList ids;
  for (const auto& [id, entry] : clients(settings).items()) ids << QString::fromStdString(id);
  try {
    ids << QDir(clients_folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  } catch (const std::exception&) {
    // No data folder: no rules folder can be in the way.
  }
  return ids;
}

bool supported(const QString& path) {
  const QString name = path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot <= 0) return false;
  return SUPPORTED.contains(name.mid(dot).toLower());
}

}  // namespace app::workspace
