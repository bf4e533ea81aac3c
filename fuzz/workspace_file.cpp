// The clients of the settings file as found on disk (edited by hand): the
// current client and every entry read, their rules folders found, the ids a
// new client must not take, and a statement noted and forgotten in the
// current client's list.
#include <cstdlib>

#include "app/services/settings_file.h"
#include "app/workspace/workspace.h"
#include "fuzz/fuzz_input.h"
#include "zel/errors.h"

namespace ws = app::workspace;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString home = fuzz::fresh_scratch_dir();
  qputenv("KORVANE_HOME", home.toUtf8());
  const QString path = fuzz::write_scratch(QStringLiteral("app_settings.json"), fuzz::bytes(data, size));
  try {
    app::services::LoadedSettings loaded = app::services::load_settings_file(path);
    ws::Json& settings = loaded.map;
    ws::current(settings);
    QStringList ids;
    for (const auto& [id, entry] : ws::clients(settings).items()) {
      const QString cid = QString::fromStdString(id);
      ws::display_name(cid, entry, true);
      if (ws::valid_id(cid)) ws::rules_path(cid);
      ids << cid;
    }
    const QString fresh = ws::new_id(QStringLiteral("Acme & Sons"), ws::taken_ids(settings));
    if (ids.contains(fresh) || !ws::valid_id(fresh)) std::abort();
    const QString statement = fuzz::scratch_path(QStringLiteral("May 2024.pdf"));
    ws::note_recent(settings, statement, QDateTime::currentDateTime(), 10, 0);
    ws::forget(settings, ws::current_id(settings), statement);
    app::services::save_settings_file(path, settings);
  } catch (const zel::Error&) {
  }
  return 0;
}
