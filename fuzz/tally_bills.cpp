// The party-bills reply and its amounts.
#include "fuzz/fuzz_input.h"
#include "zel/tally/bill_rows.h"
#include "zel/tally/party_bills.h"
#include "zel/tally/xmltext.h"

// A parsed bill must carry a name, an overdue count of zero or more and, if dated, a valid date; a
// row that breaks this traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString reply = zel::tally::sanitize(fuzz::text(data, size));
  for (const auto& row : zel::tally::parse_bill_rows(reply)) {
    if (row.name.isEmpty() || row.overdue < 0) __builtin_trap();
    if (row.date && !row.date->isValid()) __builtin_trap();
  }
  // Short prefixes reach the amount and string helpers directly.
  zel::tally::bill_amount(reply.left(80));
  zel::tally::tdl_str(reply.left(80));
  return 0;
}
