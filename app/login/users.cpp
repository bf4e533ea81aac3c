/*
 * Keeps the sign-in accounts in one JSON document, data_, which is loaded when a Users object is
 * made and written back whole by save(). login and set_password change data_ in memory first and
 * save afterwards, so a failed write leaves the change in force for this run. Passwords are held
 * as salted PBKDF2 hashes, while wrong attempts are counted for the whole store and not per
 * account. A second file, the marker, lists the data folders where a password was chosen; load()
 * asks it whether a missing store means a first start or a lock.
 */
#include "app/login/users.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/login/base32.h"
#include "app/rows/counted.h"
#include "app/services/clock.h"
#include "zel/pycompat/pyjson.h"
#include "zel/system/file_io.h"

namespace app::login {

namespace {

using json = nlohmann::ordered_json;

constexpr int WAIT_FROM = 5;  // the wrong attempt that starts the first wait
constexpr double FIRST_WAIT_S = 30;
constexpr int MAX_DOUBLINGS = 6;

QByteArray random_bytes(int n) {
  QByteArray out(n, '\0');
  // RAND_bytes reports success only with 1; any other result ends in the exception, so the
  // zero-filled buffer is never handed out as a salt.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), n) != 1)
    throw zel::RuntimeError(QStringLiteral("The secure random source failed."));
  return out;
}

bool is_hex(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Passing a resolved time through again changes nothing, so login can fix one instant and hand it
// to wait_seconds.
double wall_now(double now) {
  return now != 0 ? now : double(app::services::app_clock().now().toMSecsSinceEpoch()) / 1000.0;
}

// A number member, or 0 when it is absent or not a number.
double number_or_zero(const json& data, const char* key) {
  const auto it = data.find(key);
  return it != data.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Only a JSON boolean counts: a missing member, 1 or "true" in quotes reads as false.
bool is_true(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// The one shape the store accepts as it is: every account a record, and at
// least one account or the lock.
bool usable(const json& data) {
  if (!data.is_object()) return false;
  const auto users = data.find("users");
  const bool has_accounts = users != data.end() && users->is_object() && !users->empty();
  if (has_accounts && !std::all_of(users->begin(), users->end(), [](const json& r) { return r.is_object(); }))
    return false;
  return has_accounts || is_true(data, "locked");
}

// Holds no account, so no password signs in. The "locked" member is what makes usable() accept
// this empty store at the next start.
json locked_store() {
  return json{{"users", json::object()}, {"locked", true}, {"fails", 0}, {"locked_until", 0}};
}

}  // namespace

QString hash(const QString& pw, const QByteArray& salt, int iterations) {
  const QByteArray bytes = pw.toUtf8();
  unsigned char key[32];
  if (PKCS5_PBKDF2_HMAC(bytes.constData(), int(bytes.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                        int(salt.size()), iterations, EVP_sha256(), sizeof key, key) != 1)
    throw zel::RuntimeError(QStringLiteral("Password hashing failed."));
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(key), sizeof key).toHex());
}

QString nonce() { return QString::fromLatin1(base32::encode(random_bytes(5))); }

QString account_name(const QString& user) { return user.trimmed().toLower(); }

QString marker_file() {
  const QString mirror = qEnvironmentVariable("KORVANE_MIRROR_DIR");
  const QString folder = !mirror.isEmpty() ? mirror : QDir::homePath() + QStringLiteral("/.config");
  return QDir(folder).filePath(QStringLiteral(".korvane_login"));
}

namespace {

// A data folder as the marker names it: the same folder reached by another
// path is the same line.
QString folder_line(const QString& data_folder) {
  const QFileInfo info(data_folder);
  const QString canonical = info.canonicalFilePath();
  // canonicalFilePath is empty for a folder that does not exist, so the absolute path stands in.
  return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QStringList marked_folders() {
  QFile file(marker_file());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace

bool marker(const QString& data_folder) { return marked_folders().contains(folder_line(data_folder)); }

void set_marker(const QString& data_folder) {
  const QString path = marker_file();
  QStringList folders = marked_folders();
  const QString line = folder_line(data_folder);
  if (folders.contains(line)) return;
  folders << line;
  QDir().mkpath(QFileInfo(path).absolutePath());
  try {
    zel::file_io::write_atomic(path, folders.join(u'\n').toUtf8());
  } catch (const zel::Error&) {
    // A missing marker only weakens the lock after a lost store; sign-in goes on.
  }
}

Users::Users(const QString& folder, QString machine, QString pub_hex, QString server, QString email_hint,
             QString temp_password)
    : file_(QDir(folder).filePath(QStringLiteral("users.json"))),
      machine_(std::move(machine)),
      pub_hex_(std::move(pub_hex)),
      server_(std::move(server)),
      email_hint_(std::move(email_hint)),
      temp_password_(std::move(temp_password)) {
  data_ = load();
}

json Users::load() {
  // exists() follows links, so a link whose target is gone needs the second test. It then counts
  // as an unreadable file and is set aside.
  const bool exists = QFileInfo::exists(file_) || QFileInfo(file_).isSymLink();
  if (exists) {
    json read;
    try {
      const QByteArray bytes = zel::file_io::read_bytes(file_);
      // A file with a byte order mark is not parsed, and a parse error is swallowed below. Both
      // leave `read` null, which usable() refuses.
      if (!bytes.startsWith("\xEF\xBB\xBF")) read = json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const std::exception&) {
    }
    if (usable(read)) {
      // An account without a true must_change counts as one whose password was chosen, so the
      // folder is marked again in case its line was lost or the store was moved here.
      const json& users = read.contains("users") && read["users"].is_object() ? read["users"] : json::object();
      if (std::any_of(users.begin(), users.end(), [](const json& r) { return !is_true(r, "must_change"); }))
        set_marker(folder());  // a folder the marker already lists is left as it is
      return read;
    }
    // Never write over what we could not read: it may still be worth something to support.
    try {
      zel::file_io::set_aside(file_, QStringLiteral("unreadable"));
    } catch (const zel::Error& e) {
      throw StoreWriteError(e.message());
    }
  }
  // data_ is filled before save() because save() writes data_. If that fails, the exception leaves
  // through the constructor.
  data_ = marker(folder()) ? locked_store() : first_start_store();
  save();
  return data_;
}

json Users::first_start_store() const {
  const QByteArray salt = random_bytes(16);
  // Without a first-start password the account opens to nobody until its user
  // chooses one (chooses_first_password).
  const QString pw = !temp_password_.isEmpty() ? temp_password_ : nonce() + nonce();
  // must_change starts as true, so load() does not take this account as proof of a chosen password
  // and leaves the folder unmarked.
  json record{{"salt", salt.toHex().toStdString()},
              {"hash", hash(pw, salt).toStdString()},
              {"iter", ITER},
              {"must_change", true}};
  return json{{"users", json{{DEFAULT_USER.toStdString(), record}}}, {"fails", 0}, {"locked_until", 0}};
}

void Users::save() {
  const QString folder = QFileInfo(file_).absolutePath();
  if (!zel::file_io::make_private_path(folder)) throw StoreWriteError(QStringLiteral("Cannot create the folder %1").arg(folder));
  try {
    zel::file_io::write_atomic(file_, QByteArray::fromStdString(zel::pyjson::dumps(data_)));
  } catch (const zel::Error& e) {
    throw StoreWriteError(e.message());
  }
}

// Reads a missing, non-integer or negative count as 0 and caps it at the int maximum, so adding 1
// in login cannot overflow.
long long Users::fails() const {
  const auto it = data_.find("fails");
  if (it == data_.end() || !it->is_number_integer()) return 0;
  return std::clamp<long long>(it->get<long long>(), 0, std::numeric_limits<int>::max());
}

int Users::wait_seconds(double now) const {
  // Adding 0.999 before truncating rounds up: 29.2 seconds left become trunc(30.199) = 30, and 0.4
  // seconds become 1.
  const double left = std::trunc(number_or_zero(data_, "locked_until") - wall_now(now) + 0.999);
  if (!(left > 0)) return 0;
  return left >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(left);
}

bool Users::password_matches(const json& record, const QString& pw) const {
  if (!record.is_object() || record.empty()) return false;
  const auto salt = record.find("salt");
  const auto stored = record.find("hash");
  if (salt == record.end() || stored == record.end() || !salt->is_string() || !stored->is_string()) return false;
  const std::string salt_hex = salt->get<std::string>();
  const std::string hash_hex = stored->get<std::string>();
  // hash() returns lower-case digits and the comparison below works on text, so a stored hash in
  // upper case passes this test but does not match.
  if (salt_hex.size() % 2 || !is_hex(salt_hex) || hash_hex.size() != 64 || !is_hex(hash_hex)) return false;
  long long iterations = ITER;
  if (const auto it = record.find("iter"); it != record.end()) {
    if (!it->is_number_integer()) return false;
    iterations = it->get<long long>();
    // The range is tested before the count is narrowed to int, which MAX_ITER fits.
    if (iterations <= 0 || iterations > MAX_ITER) return false;
  }
  const QByteArray mine = hash(pw, QByteArray::fromHex(QByteArray::fromStdString(salt_hex)), int(iterations)).toLatin1();
  // Takes the same time wherever the first difference lies. Both sides are known to hold the 64
  // characters read here.
  return CRYPTO_memcmp(mine.constData(), hash_hex.data(), 64) == 0;
}

Result Users::login(const QString& user, const QString& pw, double now) {
  now = wall_now(now);
  // The wait is tested before the password, so an attempt during a wait is refused even with the
  // right password and adds nothing to the count.
  if (const int wait = wait_seconds(now); wait > 0)
    return {false, QStringLiteral("Too many wrong attempts. Try again in %1.").arg(rows::counted(wait, u"second"))};
  const std::string name = account_name(user).toStdString();
  const json* users = data_.contains("users") && data_["users"].is_object() ? &data_["users"] : nullptr;
  const bool known = users && users->contains(name);
  // An unknown name costs the hashing a known one does, so the time taken
  // does not tell which names have accounts.
  if (!known) hash(pw, QByteArray(16, '\0'), ITER);
  // `known` has to come first: [] on a const JSON object must not be asked for a missing key.
  const bool right = known && password_matches((*users)[name], pw);
  const json before = data_;
  if (right) {
    data_["fails"] = 0;
    data_["locked_until"] = 0;
  } else {
    const long long count = fails() + 1;
    data_["fails"] = count;
    // Attempts 1 to 4 set no wait. The 5th sets 30 * 2^0 = 30 seconds, the 6th 60, the 11th 30 *
    // 2^6 = 1920, and later ones stay at 1920. The count survives the end of a wait, so the next
    // wrong attempt starts another at once.
    if (count >= WAIT_FROM)
      data_["locked_until"] = now + FIRST_WAIT_S * std::pow(2.0, double(std::min<long long>(count - WAIT_FROM, MAX_DOUBLINGS)));
  }
  Result result{right, right ? QString() : QStringLiteral("User name or password is not correct.")};
  // A sign-in that changes nothing writes nothing: a full disk or a folder
  // that cannot be written never keeps the right password out.
  if (data_ != before) {
    try {
      save();
    } catch (const StoreWriteError& e) {
      // The count still holds in this run; only a new start forgets it.
      result.not_kept =
          (right ? QStringLiteral("Korvane could not save its sign-in file, so the wrong attempts before this sign-in "
                                  "still count at the next start: %1")
                 : QStringLiteral("Korvane could not save its sign-in file, so this wrong attempt counts only until "
                                  "Korvane is closed: %1"))
              .arg(e.message());
    }
  }
  return result;
}

bool Users::must_change(const QString& user) const {
  const auto users = data_.find("users");
  if (users == data_.end() || !users->is_object()) return false;
  const auto record = users->find(account_name(user).toStdString());
  return record != users->end() && record->is_object() && is_true(*record, "must_change");
}

bool Users::locked() const { return is_true(data_, "locked"); }

// A store that is locked or holds a pending reset nonce answers false, even while the account
// still has must_change set.
bool Users::chooses_first_password() const {
  return temp_password_.isEmpty() && !locked() && nonce_member().isEmpty() && must_change(DEFAULT_USER);
}

// Changes memory only; the caller saves. Each call draws a new salt, so the same password set
// twice gives different hashes.
void Users::put_account(const QString& name, const QString& pw, bool must_change) {
  const QByteArray salt = random_bytes(16);
  if (!data_.contains("users") || !data_["users"].is_object()) data_["users"] = json::object();
  data_["users"][account_name(name).toStdString()] = json{{"salt", salt.toHex().toStdString()},
                                                          {"hash", hash(pw, salt).toStdString()},
                                                          {"iter", ITER},
                                                          {"must_change", must_change}};
}

std::optional<QString> Users::password_problem(const QString& new_password) const {
  // Characters, not UTF-16 units: a letter outside the basic plane counts once.
  const QList<uint> chars = new_password.toUcs4();
  const auto all = [&](auto test) { return std::all_of(chars.begin(), chars.end(), test); };
  // "12345678" and "abcdefgh" are long enough but refused; "abcd1234" passes.
  if (chars.size() < MIN_LEN || all([](uint c) { return QChar::isDigit(c); }) ||
      all([](uint c) { return QChar::isLetter(c); }))
    return QStringLiteral("Use at least %1 characters with letters and numbers.").arg(MIN_LEN);
  if (!temp_password_.isEmpty() && new_password == temp_password_)
    return QStringLiteral("Choose a password different from the temporary one.");
  return std::nullopt;
}

Result Users::set_password(const QString& user, const QString& new_password) {
  if (const auto problem = password_problem(new_password)) return {false, *problem};
  put_account(user, new_password, false);
  // The new password ends the lock and uses up the pending nonce in the same save. The attempt
  // count and a running wait stay as they are.
  data_.erase("locked");
  data_.erase("reset_nonce");
  save();
  // Marked only after save() has succeeded: a marker for a password that was not stored would turn
  // a later missing store into a lock.
  set_marker(folder());
  return {true, QStringLiteral("Password changed.")};
}

QString Users::folder() const { return QFileInfo(file_).absolutePath(); }

QString Users::nonce_member() const {
  const auto it = data_.find("reset_nonce");
  return it != data_.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

}  // namespace app::login
