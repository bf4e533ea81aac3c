// .xlsx workbooks (zip + XML) from their bytes: every sheet's rows, then the
// whole statement reader on the bytes saved as an .xlsx.
#include "fuzz/fuzz_input.h"
#include "zel/errors.h"
#include "zel/sheet_import/read_sheet.h"
#include "zel/sheet_import/xlsx_reader.h"

namespace si = zel::sheet_import;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray raw = fuzz::bytes(data, size);
  try {
    const si::XlsxWorkbook book(raw);
    const int sheets = static_cast<int>(book.sheet_names().size());
    for (int i = 0; i < sheets; ++i) {
      book.recorded_last_row(i);
      book.rows(i);
    }
  } catch (const zel::Error&) {
  }
  try {
    si::read_sheet(fuzz::write_scratch(QStringLiteral("statement.xlsx"), raw));
  } catch (const zel::Error&) {
  }
  return 0;
}
