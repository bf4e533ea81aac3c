#pragma once
#include <QString>

// Values fixed for one installation of the program: set when a deployment is
// built (CMake cache entries, see app/CMakeLists.txt), never read from the
// user's settings. The repository holds no value for any secret among them;
// each may be empty.
namespace app::main::deployment {

// The support server's base URL (diagnostics upload, password resets).
QString support_server();
// The support server's Ed25519 public key that signs reset codes, 64 hex digits.
QString public_key_hex();
// The text that names this installation to the support server.
QString installation_id();
// An e-mail address the sign-in offers on its e-mail button.
QString contact_hint();
// The first account's password until its user chooses one; empty makes the
// first start ask the user to choose a password.
QString first_start_password();
// Who delivers the product and how its support is reached.
QString company();
QString support_email();
QString support_phone();

// Whether a testing-only Tally address (another computer) may be used at all:
// only in a developer build, decided when the program is compiled.
constexpr bool TALLY_TESTING_BUILD =
#ifdef KORVANE_DELIVERED
    false;
#else
    true;
#endif

}  // namespace app::main::deployment
