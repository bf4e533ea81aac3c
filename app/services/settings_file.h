#pragma once
#include <QString>
#include <nlohmann/json.hpp>

// The window's settings file ("app_settings.json"): one JSON object that keeps
// everything the user chose between runs. Members keep their order and members
// the program does not know survive every save.
namespace app::services {

using Settings = nlohmann::ordered_json;

struct LoadedSettings {
  Settings map = Settings::object();
  // The file held a Tally address ("url", kept by older versions) that is not
  // on this computer.
  bool legacy_remote = false;
  // Where an unreadable file was moved before anything could overwrite it
  // (empty when the file was read or did not exist).
  QString set_aside;
  // The unreadable file's place was taken by the copy kept at the last save
  // ("<file>.last-saved").
  bool restored = false;
};

// Reads the settings. A missing file gives empty settings. A file that cannot
// be read as a JSON object is set aside ("<file>.unreadable-<time>") so the
// next save cannot destroy the clients and mappings it may still hold, and the
// settings as last saved are read from their copy when it reads. A
// leading byte-order mark is accepted. An old "url" member is dropped (and the
// file rewritten without it).
LoadedSettings load_settings_file(const QString& path);

// The settings as the file holds them: indented one space, every character
// outside ASCII as a \u escape, line feeds, no final line end.
QByteArray settings_bytes(const Settings& map);

// Writes the settings whole, atomically, and then its copy for a damaged file.
// OSError when the settings cannot be written.
void save_settings_file(const QString& path, const Settings& map);

// Reads one text setting straight from the file before the window exists
// (the theme, the diagnostics level): `fallback` for a missing or unreadable
// file, a missing key or a value that is not text.
QString peek_setting(const QString& path, const char* key, const QString& fallback);

}  // namespace app::services
