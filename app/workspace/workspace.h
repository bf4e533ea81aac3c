#pragma once
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Client workspaces: each client the user works for has an entry in the
// settings and a folder of its own in the data folder.
namespace app::workspace {

// One client of the settings' "clients" map, as far as the run-time
// configuration reads it.
struct ClientEntry {
  QString id;
  QString name;
  QString company;
  QString folder;  // the client's statements folder; empty when none was given
  QString bank_ledger;
};

// The client named by the setting "client", or none. Adds an empty "clients"
// map to the settings when they have none.
std::optional<ClientEntry> current(nlohmann::ordered_json& settings);

// data folder / "clients" / `client_id` / "learned_rules.yaml"; the client's
// folder is created when missing. ValueError for an id that is not a plain
// folder name (ids are made of letters, digits and hyphens).
QString rules_path(const QString& client_id);

}  // namespace app::workspace
