// The settings file as found on disk (cut short, edited by hand, from an
// older version): read, its recent list shown and a statement noted in it,
// then written back; a text setting peeked as before the window exists.
#include <cstdlib>

#include "app/services/settings_file.h"
#include "app/workspace/workspace.h"
#include "fuzz/fuzz_input.h"
#include "zel/errors.h"

namespace ws = app::workspace;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::fresh_scratch_dir();
  const QString path = fuzz::write_scratch(QStringLiteral("app_settings.json"), fuzz::bytes(data, size));
  app::services::peek_setting(path, "theme", QStringLiteral("light"));
  try {
    app::services::LoadedSettings loaded = app::services::load_settings_file(path);
    for (const auto& record : ws::history(loaded.map)) ws::state(record);
    ws::note_recent(loaded.map, fuzz::scratch_path(QStringLiteral("June 2024.pdf")), QDateTime::currentDateTime(),
                    40, 12, {{QStringLiteral("bank"), "HDFC ••1234"}});
    const auto after = ws::history(loaded.map);
    if (after.empty()) std::abort();  // the statement just noted is listed
    ws::forget(loaded.map, QString(), fuzz::scratch_path(QStringLiteral("June 2024.pdf")));
    app::services::save_settings_file(path, loaded.map);
    app::services::load_settings_file(path);
  } catch (const zel::Error&) {
  }
  return 0;
}
