#include "zel/pipeline/config_entries.h"

#include "zel/errors.h"
#include "zel/tally/endpoint.h"

namespace zel::pipeline {

const config::Map& entry(const config::Map& m, const char* key) {
  static const config::Map none;
  if (!m.is_object()) return none;
  const auto it = m.find(key);
  return it == m.end() ? none : *it;
}

QString entry_text(const config::Map& m, const char* key) { return config::text_of(entry(m, key)); }

int entry_int(const config::Map& m, const char* key, int fallback) {
  const config::Map& v = entry(m, key);
  if (v.is_null()) return fallback;
  if (v.is_number_integer()) return v.get<int>();
  if (v.is_number_float()) return static_cast<int>(v.get<double>());
  bool ok = false;
  const int n = config::text_of(v).trimmed().toInt(&ok);
  if (!ok) throw ValueError(QStringLiteral("invalid literal for int() with base 10: '%1'").arg(config::text_of(v)));
  return n;
}

int reply_limit_mb(const config::Map& cfg) {
  const int mb = entry_int(entry(cfg, "tally"), "max_reply_mb", endpoint::DEFAULT_REPLY_MB);
  return mb > 0 ? mb : endpoint::DEFAULT_REPLY_MB;
}

}  // namespace zel::pipeline
