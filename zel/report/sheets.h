#pragma once
#include <QStringList>

#include "zel/report/report.h"
#include "zel/report/sheet_model.h"

// The sheet writers of write_report, in workbook order.
namespace zel::report {

// The warnings the Summary shows: the statement's, then each problem not
// among them.
QStringList shown_warnings(const ReportInput& input);

void write_summary(Workbook& wb, const ReportInput& input);
void write_statement_sheet(Workbook& wb, const ReportInput& input);
void write_matched_sheet(Workbook& wb, const reconcile::ReconResult& res);
void write_new_vouchers_sheet(Workbook& wb, const reconcile::ReconResult& res);
void write_uncleared_sheet(Workbook& wb, const reconcile::ReconResult& res);
void write_schedule_sheet(Workbook& wb, const models::Statement& st);
void write_validation_sheet(Workbook& wb, const models::Statement& st);

// The sheets of the workbook without saving it.
Workbook build_report(const ReportInput& input);

// Text form of the first-read values kept on a corrected line:
// {'date': '05-04-2024', 'debit': '0', ...}.
QString orig_text(const nlohmann::ordered_json& orig);

}  // namespace zel::report
