// Day Book and voucher replies: sanitising, then the bank ledger's book
// entries and the voucher summary. The first line names the bank ledger.
#include "fuzz/fuzz_input.h"
#include "zel/tally/daybook.h"
#include "zel/tally/voucher_summary.h"
#include "zel/tally/xmltext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString input = fuzz::text(data, size);
  const qsizetype line_end = input.indexOf(u'\n');
  const QString ledger = line_end < 0 ? QString() : input.left(line_end);
  const QString reply = line_end < 0 ? input : input.mid(line_end + 1);
  zel::tally::sanitize(reply);
  for (const auto& entry : zel::tally::parse_bank_entries(reply, ledger))
    if (!entry) __builtin_trap();
  zel::tally::describe_vouchers(reply);
  zel::tally::amt(reply.left(64));
  return 0;
}
