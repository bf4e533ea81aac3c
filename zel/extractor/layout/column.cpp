/*
 * Holds the field-name sets that tell amount columns from others, and prints a column for
 * diagnostics.
 */
#include "zel/extractor/layout/column.h"

#include <ostream>

namespace zel::extractor {

namespace {

std::set<QString> set_of(std::initializer_list<const char*> names) {
  std::set<QString> out;
  for (const char* n : names) out.insert(QString::fromLatin1(n));
  return out;
}

}  // namespace

// Every name in the two amount sets below is also listed here.
const std::set<QString> FIELDS = set_of({"date", "value_date", "narration", "ref", "debit", "credit",
                                         "amount", "drcr", "balance", "branch", "serial", "principal",
                                         "interest", "emi", "outstanding", "gross", "fee", "gst",
                                         "refund", "net"});
// The cuts treat only these as right-aligned; a schedule amount is cut like text. Iteration runs
// in sorted order, "amount" first, not as listed.
const std::set<QString> NUMERIC = set_of({"debit", "credit", "balance", "amount"});
const std::set<QString> SCHED_NUM =
    set_of({"principal", "interest", "emi", "outstanding", "gross", "fee", "gst", "refund", "net"});

// Open edges print as -1e+09 and 1e+09 at the stream's default precision.
std::ostream& operator<<(std::ostream& out, const Column& col) {
  return out << "Column(name=" << col.name.toStdString() << ", x0=" << col.x0 << ", x1=" << col.x1
             << ", label=" << col.label.toStdString() << ", left=" << col.left << ", right=" << col.right
             << ")";
}

}  // namespace zel::extractor
