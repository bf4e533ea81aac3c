/*
 * Turns three build-time macros into QStrings read as UTF-8; each default applies only when the
 * build has not already defined that macro, so the functions compile either way.
 */
#include "app/login/deployment.h"

#ifndef KORVANE_FIRST_START_PASSWORD
#define KORVANE_FIRST_START_PASSWORD ""
#endif
#ifndef KORVANE_RESET_PUBLIC_KEY_HEX
#define KORVANE_RESET_PUBLIC_KEY_HEX ""
#endif
#ifndef KORVANE_SUPPORT_CONTACT
#define KORVANE_SUPPORT_CONTACT ""
#endif

namespace app::login {

QString first_start_password() { return QString::fromUtf8(KORVANE_FIRST_START_PASSWORD); }

QString reset_public_key_hex() { return QString::fromUtf8(KORVANE_RESET_PUBLIC_KEY_HEX); }

QString support_contact() { return QString::fromUtf8(KORVANE_SUPPORT_CONTACT); }

}  // namespace app::login
