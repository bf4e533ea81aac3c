#pragma once
#include <QString>

// Values fixed for one installation of the program: set when a deployment is
// built (CMake cache entries, see app/CMakeLists.txt), never read from the
// user's settings. The repository holds no value for any secret among them;
// each may be empty.
namespace app::deployment {

// The support server's base URL (diagnostics upload, password resets).
QString support_server();
// The support server's Ed25519 public key that signs reset codes, 64 hex digits.
QString public_key_hex();
// The text that names this installation to the support server.
QString installation_id();
// What names this computer in a password reset: the installation's text when
// the build sets one, else the stand-in drawn from the platform's machine id
// (empty only when the platform has none).
QString machine_id();
// The stand-in for a platform machine id: a digest of it under this program's
// own key, 16 hex digits, so the id itself (which the platform asks not to
// be passed on) never leaves the computer. Empty for an empty id.
QString machine_stand_in(const QByteArray& platform_id);
// An e-mail address the sign-in offers on its e-mail button.
QString contact_hint();
// The first account's password until its user chooses one; empty makes the
// first start ask the user to choose a password.
QString first_start_password();
// Who delivers the product and how its support is reached.
QString company();
QString support_email();
QString support_phone();
// How support is reached: the telephone / WhatsApp number, else the e-mail
// address (empty when the build sets neither).
QString support_contact();
// How to reach support in a sentence's words: "help@x.in or WhatsApp
// +91...", one of them, or empty when this build names neither.
QString support_reach();

// Whether a testing-only Tally address (another computer) may be used at all:
// only in a developer build, decided when the program is compiled.
constexpr bool TALLY_TESTING_BUILD =
#ifdef KORVANE_DELIVERED
    false;
#else
    true;
#endif

}  // namespace app::deployment
