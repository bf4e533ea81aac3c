#pragma once
// Values each deployment of the program sets at build time (CMake cache
// entries KORVANE_FIRST_START_PASSWORD, KORVANE_RESET_PUBLIC_KEY_HEX and
// KORVANE_SUPPORT_CONTACT). The repository holds no value for any of them.

#include <QString>

namespace app::login {

// The shared password of the first account until its user chooses one; empty
// when the deployment sets none (the first start then asks for a password).
QString first_start_password();

// The support server's Ed25519 public key (64 hex digits) that signs reset
// codes; empty leaves reset codes refused.
QString reset_public_key_hex();

// How users reach support by telephone or messaging; may be empty.
QString support_contact();

}  // namespace app::login
