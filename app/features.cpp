/*
 * Decides from the build kind and one environment variable, keeping the answer for the whole run.
 */
#include "app/features.h"

#include <cstdlib>
#include <cstring>

#include "zel/system/version.h"

namespace app::features {

bool tally_address_setting_for(bool built, const char* release_env) {
  if (built) return false;
  // Unset, "0" and "true" all leave the setting available.
  return !(release_env && std::strcmp(release_env, "1") == 0);
}

bool tally_address_setting() {
  static const bool value = [] {
    const bool built = zel::version::is_built();
    return tally_address_setting_for(built, built ? nullptr : std::getenv("KORVANE_RELEASE"));
  }();
  return value;
}

}  // namespace app::features
