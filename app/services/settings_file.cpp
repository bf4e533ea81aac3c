#include "app/services/settings_file.h"

#include <QFileInfo>

#include "zel/pycompat/pyjson.h"
#include "zel/system/file_io.h"
#include "zel/tally/endpoint.h"

namespace app::services {

namespace {

const QByteArray BOM("\xEF\xBB\xBF");

// The parsed object, or none for a file that is not a readable JSON object.
std::optional<Settings> parse(QByteArray bytes) {
  if (bytes.startsWith(BOM)) bytes.remove(0, BOM.size());
  Settings doc = Settings::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  return doc;
}

bool is_empty_value(const Settings& v) {
  if (v.is_null()) return true;
  if (v.is_boolean()) return !v.get<bool>();
  if (v.is_number()) return v.get<double>() == 0;
  if (v.is_string()) return v.get_ref<const std::string&>().empty();
  if (v.is_array() || v.is_object()) return v.empty();
  return false;
}

QString as_text(const Settings& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  return QString::fromStdString(v.dump());
}

// The copy of the settings as last saved, beside the file.
QString last_saved_path(const QString& path) { return path + QStringLiteral(".last-saved"); }

}  // namespace

LoadedSettings load_settings_file(const QString& path) {
  LoadedSettings loaded;
  if (!QFileInfo::exists(path)) return loaded;
  std::optional<Settings> doc;
  try {
    doc = parse(zel::file_io::read_bytes(path));
  } catch (const std::exception&) {
  }
  if (!doc) {
    try {
      loaded.set_aside = zel::file_io::set_aside(path, QStringLiteral("unreadable"));
    } catch (const std::exception&) {
      // Left where it is: the first save will then fail loudly rather than
      // overwrite it.
    }
    // The clients, mappings and recent statements come back as last saved.
    try {
      if (std::optional<Settings> saved = parse(zel::file_io::read_bytes(last_saved_path(path)))) {
        loaded.map = std::move(*saved);
        loaded.restored = true;
      }
    } catch (const std::exception&) {
      // No copy either: default settings.
    }
    return loaded;
  }
  loaded.map = std::move(*doc);
  const auto url = loaded.map.find("url");
  if (url == loaded.map.end()) return loaded;
  const Settings value = *url;
  loaded.map.erase("url");
  if (is_empty_value(value)) return loaded;
  loaded.legacy_remote = !zel::endpoint::is_local(as_text(value));
  try {
    save_settings_file(path, loaded.map);
  } catch (const std::exception&) {
    // The next save drops it.
  }
  return loaded;
}

QByteArray settings_bytes(const Settings& map) {
  return QByteArray::fromStdString(zel::pyjson::dumps(map, {.indent = 1, .ensure_ascii = true}));
}

void save_settings_file(const QString& path, const Settings& map) {
  const QByteArray bytes = settings_bytes(map);
  zel::file_io::write_atomic(path, bytes);
  try {
    zel::file_io::write_atomic(last_saved_path(path), bytes);
  } catch (const std::exception&) {
    // The settings themselves are saved; only the copy for a damaged file is older.
  }
}

QString peek_setting(const QString& path, const char* key, const QString& fallback) {
  try {
    const std::optional<Settings> doc = parse(zel::file_io::read_bytes(path));
    if (!doc) return fallback;
    const auto it = doc->find(key);
    if (it == doc->end() || !it->is_string()) return fallback;
    return QString::fromStdString(it->get<std::string>());
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace app::services
