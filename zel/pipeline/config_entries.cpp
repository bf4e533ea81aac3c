/*
 * Looks settings up through one helper that answers with a null map instead of failing, so lookups
 * nest and a missing section reads like a missing key. The number readers build on it, falling
 * back only for a null entry and throwing on one they cannot convert.
 */
#include "zel/pipeline/config_entries.h"

#include <cmath>
#include <limits>

#include "zel/errors.h"
#include "zel/tally/endpoint.h"

namespace zel::pipeline {

const config::Map& entry(const config::Map& m, const char* key) {
  // Static because callers get a reference to it, which must outlive this call.
  static const config::Map none;
  if (!m.is_object()) return none;
  const auto it = m.find(key);
  return it == m.end() ? none : *it;
}

QString entry_text(const config::Map& m, const char* key) { return config::text_of(entry(m, key)); }

int entry_int(const config::Map& cfg, const char* section, const char* key, int fallback) {
  const config::Map& v = entry(entry(cfg, section), key);
  if (v.is_null()) return fallback;
  bool ok = false;
  long long n = 0;
  if (v.is_number_integer()) {
    n = v.get<long long>();
    ok = true;
  } else if (v.is_number_float() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) < 9e18) {
    // Casting NaN, infinity or a value outside long long is undefined, hence the checks before;
    // 9e18 lies just under the limit of about 9.22e18.
    n = static_cast<long long>(v.get<double>());
    ok = true;
  } else if (v.is_string()) {
    // Text such as " 15 " gives 15; an empty or non-numeric one leaves ok false and so throws
    // rather than taking the fallback.
    n = config::text_of(v).trimmed().toLongLong(&ok);
  }
  if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
    throw ValueError(config::setting_text(section, key, v, QStringLiteral("a whole number")));
  return static_cast<int>(n);
}

int reply_limit_mb(const config::Map& cfg) {
  const int mb = entry_int(cfg, "tally", "max_reply_mb", endpoint::DEFAULT_REPLY_MB);
  return mb > 0 ? mb : endpoint::DEFAULT_REPLY_MB;
}

}  // namespace zel::pipeline
