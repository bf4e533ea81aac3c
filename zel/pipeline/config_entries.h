#pragma once
#include <QString>

#include "zel/config/config.h"

// Reading single entries of the configuration map without inserting them.
namespace zel::pipeline {

// The entry `key` of the map `m`; null when `m` is no map or has no such entry.
const config::Map& entry(const config::Map& m, const char* key);
// The entry as text; empty for a missing or null entry.
QString entry_text(const config::Map& m, const char* key);
// The entry `key` of the section `section` of `cfg` as a whole number;
// `fallback` when missing. ValueError naming the setting, its value and what
// it takes when it is no whole number.
int entry_int(const config::Map& cfg, const char* section, const char* key, int fallback);

// The largest reply taken from Tally, in MB ('tally' 'max_reply_mb'): the
// default when missing or below 1, which would stop every reply. ValueError
// when it is no number.
int reply_limit_mb(const config::Map& cfg);

}  // namespace zel::pipeline
