// The whole workbook in sheet order, then one save.
#include "zel/report/sheets.h"

namespace zel::report {

Workbook build_report(const ReportInput& input) {
  const models::Statement& st = input.statement;
  Workbook wb;
  write_summary(wb, input);
  write_statement_sheet(wb, input);
  if (input.recon) {
    write_matched_sheet(wb, *input.recon);
    write_new_vouchers_sheet(wb, *input.recon);
    write_uncleared_sheet(wb, *input.recon);
  }
  if (!st.schedule.empty()) write_schedule_sheet(wb, st);
  const bool checked = !st.quality.is_null() && !st.quality.empty();
  if (!st.txns.empty() && (checked || !st.issues.empty())) write_validation_sheet(wb, st);
  return wb;
}

void write_report(const QString& path, const ReportInput& input) { save(build_report(input), path); }

}  // namespace zel::report
