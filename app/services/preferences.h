#pragma once
#include <QString>
#include <QStringList>

#include "app/services/settings_file.h"
#include "zel/config/config.h"

// The user's settings and the run configuration built from them, read once at
// start. Whoever changes `settings` saves them, which builds the run
// configuration again so the core sees the change.
namespace app::services {

class Preferences {
 public:
  // Reads the settings file and builds the run configuration.
  Preferences();

  // Writes the settings and builds the run configuration again.
  void save();
  // A fresh run configuration from the files and `settings`.
  zel::config::Map build_cfg();

  // Where reports go when the user chose no folder.
  const QString& default_output() const { return _default_output; }
  // The layered configuration file the run configuration starts from.
  const QString& cfg_path() const { return _cfg_path; }
  // Where an unreadable settings file was moved at start (empty: nothing moved).
  const QString& set_aside() const { return _set_aside; }
  // The set-aside file's place was taken by the last saved copy.
  bool restored() const { return _restored; }
  // What of the configuration files the last run configuration could not
  // use (empty: all of it), in the user's words.
  const QStringList& config_problems() const { return _config_problems; }

  Settings settings;
  zel::config::Map cfg;
  // The settings file still named a Tally address on another computer.
  bool legacy_remote = false;

 private:
  QString _default_output;
  QString _cfg_path;
  QString _set_aside;
  bool _restored = false;
  QStringList _config_problems;
};

}  // namespace app::services
