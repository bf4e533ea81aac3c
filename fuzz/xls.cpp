// Legacy .xls workbooks (compound file + records) from their bytes: every
// sheet, then the whole statement reader on the bytes saved as an .xls.
#include "fuzz/fuzz_input.h"
#include "zel/errors.h"
#include "zel/sheet_import/read_sheet.h"
#include "zel/sheet_import/xls_reader.h"

namespace si = zel::sheet_import;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray raw = fuzz::bytes(data, size);
  try {
    si::read_xls(raw);
  } catch (const zel::Error&) {
  }
  try {
    si::read_sheet(fuzz::write_scratch(QStringLiteral("statement.xls"), raw));
  } catch (const zel::Error&) {
  }
  return 0;
}
