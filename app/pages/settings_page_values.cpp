/*
 * Turns the loosely typed JSON of the settings into plain values the settings page can show. Each
 * lookup goes through one helper that marks a missing key with a null pointer, and numbers are
 * then converted and clamped to an int. The host, port, report folder and scan resolution readers
 * build on these basic ones and add their own defaults. Nothing here changes the settings.
 */
#include "app/pages/settings_page_values.h"

#include <QComboBox>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "app/pages/settings_page.h"
#include "zel/config/config.h"

namespace app::pages {

namespace {

// The pointer leads into `s` itself, so it must not be kept across a change of the settings.
const services::Settings* find(const services::Settings& s, const char* key) {
  const auto it = s.find(key);
  return it == s.end() ? nullptr : &*it;
}

// Accepts 15, 15.0 and " 15 "; gives nothing for 15.5, "15.5", an empty text or true.
std::optional<long long> whole(const services::Settings& value) {
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // Below 1e15 a double holds whole numbers exactly and the cast fits a long long.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return static_cast<long long>(d);
    return std::nullopt;
  }
  if (value.is_string()) {
    bool ok = false;
    const long long n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}

// 3000000000 becomes 2147483647 here, where a bare cast would give an unrelated number.
int clamp_int(long long n) { return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX)); }

}  // namespace

int stored_whole(const services::Settings& s, const char* key, int fallback) {
  const services::Settings* value = find(s, key);
  if (!value) return fallback;
  const std::optional<long long> n = whole(*value);
  return n ? clamp_int(*n) : fallback;
}

QString stored_text(const services::Settings& s, const char* key, const QString& fallback) {
  const services::Settings* value = find(s, key);
  return value ? zel::config::text_of(*value) : fallback;
}

bool stored_flag(const services::Settings& s, const char* key) {
  const services::Settings* value = find(s, key);
  return value && zel::config::truth(*value);
}

QString stored_host(const services::Settings& s) {
  const QString host = stored_text(s, "tally_host", {});
  return host.isEmpty() ? QStringLiteral("localhost") : host;
}

int stored_port(const services::Settings& s) {
  const int port = stored_whole(s, "tally_port", 9000);
  // A stored 0 is a readable number, so stored_whole passes it on and it needs its own check.
  return port == 0 ? 9000 : port;
}

QString stored_output(const services::Settings& s, const QString& default_output) {
  return find(s, "output_dir") ? stored_text(s, "output_dir", {}) : default_output;
}

QString output_folder(const QString& text, const QString& default_output) {
  const QString folder = text.trimmed();
  return folder.isEmpty() ? default_output : folder;
}

void select_dpi(QComboBox* box, const services::Settings& s) {
  // A stored resolution that is not among the choices gives index -1, and the default is looked up
  // instead.
  const int index = box->findData(stored_whole(s, "dpi", SettingsPage::DEFAULT_DPI));
  box->setCurrentIndex(index >= 0 ? index : box->findData(SettingsPage::DEFAULT_DPI));
}

}  // namespace app::pages
