#pragma once
#include <QString>

#include "zel/pipeline/session.h"

namespace zel::pipeline {

// Takes the decisions typed into the "New Vouchers" sheet of an edited
// reconciliation workbook back into the session's unmatched rows: ledger,
// voucher type, post flag, group; an approved "REVIEW" row becomes a new
// voucher. Rows are found by line key, else by (date, withdrawal, deposit).
// The workbook is read before any row changes; reader failures reach the caller.
void apply_report_edits(Session& s, const QString& path);

}  // namespace zel::pipeline
