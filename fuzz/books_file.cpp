// The bank ledger's book entries read from a file exported from TallyPrime:
// a Day Book as XML, or the ledger's report as CSV or Excel. The first byte
// picks the kind of file.
#include "fuzz/fuzz_input.h"
#include "zel/books/books_file.h"
#include "zel/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const names[] = {"daybook.xml", "ledger.csv", "ledger.xlsx", "ledger.txt"};
  const QString name = QString::fromLatin1(names[data[0] % 4]);
  fuzz::fresh_scratch_dir();
  const QString path = fuzz::write_scratch(name, fuzz::bytes(data + 1, size - 1));
  try {
    for (const auto& entry : zel::books_file::load_books(path, QStringLiteral("HDFC Bank")))
      if (!entry) __builtin_trap();
  } catch (const zel::Error&) {
    // A clear refusal is fine; only a crash or another exception is not.
  }
  return 0;
}
