#include "app/workspace/workspace.h"

#include <QDir>
#include <QRegularExpression>

#include "app/paths.h"
#include "zel/errors.h"

namespace app::workspace {

namespace {

QString text_member(const nlohmann::ordered_json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The id becomes a folder name: a hand-edited settings file must not be able
// to point it outside the clients folder.
bool plain_id(const QString& id) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  return pattern.match(id).hasMatch();
}

}  // namespace

std::optional<ClientEntry> current(nlohmann::ordered_json& settings) {
  if (!settings.contains("clients") || !settings["clients"].is_object())
    settings["clients"] = nlohmann::ordered_json::object();
  const QString id = text_member(settings, "client");
  if (id.isEmpty() || !plain_id(id)) return std::nullopt;
  const auto& clients = settings["clients"];
  const auto it = clients.find(id.toStdString());
  if (it == clients.end() || !it->is_object()) return std::nullopt;
  return ClientEntry{id, text_member(*it, "name"), text_member(*it, "company"), text_member(*it, "folder"),
                     text_member(*it, "bank_ledger")};
}

QString rules_path(const QString& client_id) {
  if (!plain_id(client_id)) throw zel::ValueError(QStringLiteral("not a client id: ") + client_id);
  const QString folder = QDir(paths::data_dir()).filePath(QStringLiteral("clients/") + client_id);
  if (!QDir().mkpath(folder)) throw zel::OSError(QStringLiteral("could not create the folder ") + folder);
  return QDir(folder).filePath(QStringLiteral("learned_rules.yaml"));
}

}  // namespace app::workspace
