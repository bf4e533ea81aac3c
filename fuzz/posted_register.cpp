// The posting register as found on disk (cut short by a crash, edited by
// hand): read, a posting entered, read again. Whatever the file held, the
// bytes of a damaged one are kept whole and every record the reader recovered
// is still in the register after the posting.
#include <QFile>
#include <cstdlib>

#include "app/posted_register/posted_register.h"
#include "fuzz/fuzz_input.h"

namespace pr = app::posted_register;

namespace {

const QString COMPANY = QStringLiteral("Acme Traders");
const QString BANK = QStringLiteral("HDFC Bank");

QByteArray file_bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString home = fuzz::fresh_scratch_dir();
  qputenv("KORVANE_HOME", home.toUtf8());
  const QByteArray input = fuzz::bytes(data, size);
  const QString file = pr::path(COMPANY, BANK);
  {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    f.write(input);
  }
  const pr::Loaded loaded = pr::load(COMPANY, BANK);
  pr::damage_text(loaded);
  if (loaded.damaged && (loaded.set_aside.isEmpty() || file_bytes(loaded.set_aside) != input)) std::abort();

  zel::models::StatementTxn line;
  line.date = QDate(2024, 6, 5);
  line.narration = QStringLiteral("NEFT ACME");
  line.credit = zel::Decimal(9000);
  try {
    pr::add(COMPANY, BANK, {line}, {QStringLiteral("fuzz-key")}, QStringLiteral("june.pdf"));
  } catch (const std::exception&) {
    return 0;
  }
  const pr::Loaded after = pr::load(COMPANY, BANK);
  if (after.damaged || !after.entries.contains("fuzz-key")) std::abort();
  for (const auto& [key, value] : loaded.entries.items())
    if (key != "fuzz-key" && !after.entries.contains(key)) std::abort();
  return 0;
}
