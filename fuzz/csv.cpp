// Separated text: the dialect sniffer and the record splitter on the text
// directly, then the whole statement reader on the bytes saved as a .csv.
#include "fuzz/fuzz_input.h"
#include "zel/errors.h"
#include "zel/sheet_import/csv_reader.h"
#include "zel/sheet_import/read_sheet.h"

namespace si = zel::sheet_import;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = fuzz::text(data, size);
  const auto dialect = si::sniff(text.left(5000), QStringLiteral(",;\t|"));
  si::split_records(text, dialect.value_or(si::Dialect{}));
  si::Dialect odd;
  odd.quotechar = u'\'';
  odd.doublequote = false;
  odd.skipinitialspace = true;
  si::split_records(text, odd);
  try {
    si::read_sheet(fuzz::write_scratch(QStringLiteral("statement.csv"), fuzz::bytes(data, size)));
  } catch (const zel::Error&) {
    // A clear refusal is fine; only a crash or another exception is not.
  }
  return 0;
}
