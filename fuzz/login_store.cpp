// The sign-in store as found on disk (cut short, edited by hand): loaded, its
// wait and account state read, and a wrong password tried where the store's
// own iteration count keeps that quick. A password was set on this computer
// before in this data folder (the marker names it), so a damaged store
// becomes the locked store rather than a new first-start account, whose
// password hashing would take the whole run.
#include <QDir>
#include <QFileInfo>

#include "app/login/users.h"
#include "fuzz/fuzz_input.h"

namespace {

// Every account names an iteration count small enough to try a password on.
bool quick_to_try(const nlohmann::ordered_json& data) {
  const auto users = data.find("users");
  if (users == data.end() || !users->is_object()) return true;
  for (const auto& record : *users) {
    if (!record.is_object()) continue;
    const auto iter = record.find("iter");
    if (iter == record.end() || !iter->is_number_integer() || iter->get<long long>() > 64) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString folder = fuzz::fresh_scratch_dir();
  qputenv("KORVANE_MIRROR_DIR", folder.toUtf8());
  fuzz::write_scratch(QStringLiteral(".korvane_login"), QFileInfo(folder).canonicalFilePath().toUtf8());
  fuzz::write_scratch(QStringLiteral("users.json"), fuzz::bytes(data, size));
  try {
    app::login::Users users(folder, QStringLiteral("fuzz-machine"), {}, {}, {}, QStringLiteral("First-start-1"));
    users.wait_seconds(1.7e9);
    users.locked();
    users.chooses_first_password();
    users.must_change(app::login::DEFAULT_USER);
    if (quick_to_try(users.data())) users.login(app::login::DEFAULT_USER, QStringLiteral("not the password"), 1.7e9);
  } catch (const zel::Error&) {
  }
  return 0;
}
