/*
 * Loads the settings once and rebuilds the run configuration from them at start and after every
 * save.
 */
#include "app/services/preferences.h"

#include "app/installation/paths.h"
#include "app/services/run_config.h"

namespace app::services {

Preferences::Preferences() : _default_output(paths::default_output()) {
  LoadedSettings loaded = load_settings_file(paths::settings_path());
  settings = std::move(loaded.map);
  legacy_remote = loaded.legacy_remote;
  _set_aside = loaded.set_aside;
  _restored = loaded.restored;
  _cfg_path = paths::config_path();
  // Comes last, since build_cfg() reads the settings, the default output folder and the
  // configuration path filled in above.
  cfg = build_cfg();
}

void Preferences::save() {
  save_settings_file(paths::settings_path(), settings);
  cfg = build_cfg();
}

zel::config::Map Preferences::build_cfg() {
  return build_run_config(settings, _cfg_path, _default_output, &_config_problems);
}

}  // namespace app::services
