#pragma once
// The sign-in store of this computer ("users.json" in the data folder):
// accounts with salted PBKDF2 hashes, a growing wait after wrong attempts, a
// lock when the file is lost after a password was chosen, and the password
// reset by a code from the support server or a signed offline code.
// One thread at a time: the window's, or a job's while the window waits for it.

#include <QByteArray>
#include <QString>
#include <optional>
#include <nlohmann/json.hpp>

#include "app/installation/deployment.h"
#include "zel/errors.h"

namespace app::login {

#ifdef KORVANE_FUZZ_BUILD
// A fuzz build tries thousands of stores a second: the first-start account and
// the hashing an unknown name costs stay quick there.
inline constexpr int ITER = 64;
#else
inline constexpr int ITER = 600000;
#endif
inline const QString DEFAULT_USER = QStringLiteral("admin");
inline constexpr int MIN_LEN = 8;
// A record asking for more iterations than this is treated as broken, so a
// hand-edited count cannot hang the sign-in.
inline constexpr long long MAX_ITER = 10'000'000;

// The store file could not be written (or a damaged one could not be set
// aside). The change may already be made in memory.
class StoreWriteError : public zel::OSError {
 public:
  using OSError::OSError;
};

// (success, message) of an operation; the message is for the user as it is.
struct Result {
  bool ok = false;
  QString message;
  // What of the operation the store could not keep (a full disk, a folder
  // that cannot be written), in the user's words; empty when all was kept.
  QString not_kept;
};

// send_email_code's result: the server's reply object on success.
struct EmailResult {
  bool ok = false;
  QString message;
  nlohmann::ordered_json reply = nlohmann::ordered_json::object();
};

class Users {
 public:
  // Loads the store from `folder`, writing a first-start or locked store when
  // the file is missing or damaged (a damaged file is set aside first).
  // StoreWriteError when that write fails. The host values may stay empty.
  explicit Users(const QString& folder, QString machine = {}, QString pub_hex = {}, QString server = {},
                 QString email_hint = {}, QString temp_password = deployment::first_start_password());

  // The sign-in test with its wait and count; `now` in seconds since the
  // epoch, 0 for the current time. The store is written only where the
  // attempt changed it; a count that cannot be saved is said in `not_kept`
  // and keeps nobody out (the right password still signs in).
  Result login(const QString& user, const QString& pw, double now = 0);
  // Whole seconds until sign-in is allowed again; 0 when there is no wait.
  int wait_seconds(double now = 0) const;
  bool must_change(const QString& user) const;
  // Why `new_password` may not be chosen (too short, no letters and digits,
  // the temporary one); none when it may.
  std::optional<QString> password_problem(const QString& new_password) const;
  // Sets a password without testing the old one (callers do that first).
  Result set_password(const QString& user, const QString& new_password);
  bool locked() const;
  // No first-start password is set for this deployment and the first account
  // still waits for its first own password: the user chooses one at once.
  bool chooses_first_password() const;

  // Password reset (reset.cpp).
  // The installation identifier and the pending one-time nonce, "machine-NONCE".
  QString request_code();
  EmailResult send_email_code();
  Result apply_reset(const QString& code, const QString& user = DEFAULT_USER);
  // `sig` is the support server's signature over this installation and nonce.
  bool verify(const QByteArray& sig) const;

  const QString& file() const { return file_; }
  const QString& machine() const { return machine_; }
  const QString& pub_hex() const { return pub_hex_; }
  const QString& server() const { return server_; }
  const QString& email_hint() const { return email_hint_; }
  const nlohmann::ordered_json& data() const { return data_; }

 private:
  nlohmann::ordered_json load();
  nlohmann::ordered_json first_start_store() const;
  void save();
  // Replaces the account's record by a new hash of `pw`.
  void put_account(const QString& name, const QString& pw, bool must_change);
  bool password_matches(const nlohmann::ordered_json& record, const QString& pw) const;
  long long fails() const;
  QString nonce_member() const;
  QString folder() const;

  QString file_;
  QString machine_;
  QString pub_hex_;
  QString server_;
  QString email_hint_;
  QString temp_password_;
  nlohmann::ordered_json data_;
};

// PBKDF2-HMAC-SHA256 of the UTF-8 password, 32 bytes, as lower-case hex.
QString hash(const QString& pw, const QByteArray& salt, int iterations = ITER);
// 8 Base32 characters from 5 random bytes.
QString nonce();
// Account names are compared trimmed and in lower case.
QString account_name(const QString& user);

// The password-set marker outside the store: "$KORVANE_MIRROR_DIR/.korvane_login"
// or "~/.config/.korvane_login", one line per data folder in which a password
// was chosen. It names folders so that a new, empty data folder starts as a
// first start while a folder whose store was lost stays locked; a marker
// from before it named folders names none. This platform has no registry half.
QString marker_file();
bool marker(const QString& data_folder);
void set_marker(const QString& data_folder);

// The user's text for a refused request: the server's "error" text, or
// `fallback` (with the status when the body is no JSON object).
QString http_error(long status, const std::string& body, const QString& fallback);
// "Korvane/" and the program's version.
QString user_agent();

}  // namespace app::login
