#pragma once

namespace app::features {

// Whether the testing-only Tally address can be set: never in the delivered
// build; in a development run unless KORVANE_RELEASE is exactly "1". Read once.
bool tally_address_setting();

// The rule behind the flag, for a given build kind and environment value.
bool tally_address_setting_for(bool built, const char* release_env);

}  // namespace app::features
