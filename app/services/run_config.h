#pragma once
#include <QString>

#include "app/services/settings_file.h"
#include "zel/config/config.h"

// The configuration the window works with and hands to the core: the layered
// configuration files with the current client's learned rules and the user's
// settings copied in. Window thread only.
namespace app::services {

// A new map on every call (the files are read again); nothing in it is shared
// with another map. `settings` gains an empty "clients" map when it has none.
// What of the configuration files could not be used is left out (their
// settings below stand) and told in `problems` when given.
zel::config::Map build_run_config(Settings& settings, const QString& cfg_path, const QString& default_output,
                                  QStringList* problems = nullptr);

// Where a client's reports go when the client has a statements folder.
QString client_reports_folder(const QString& client_folder);

}  // namespace app::services
