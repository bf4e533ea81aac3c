#pragma once
// Statement lines from the row records of one reading.
#include <memory>
#include <vector>

#include "zel/extractor/lines/rows.h"
#include "zel/statement/models.h"

namespace zel::extractor {

// Groups the rows into lines (a "new" row opens one, later rows add wrapped
// narration and cells it left empty, `lead` rows go in front of the next line),
// reads amounts, sides, balances and value dates, notes doubtful readings,
// takes an opening-balance row as the statement's opening balance when it has
// none, and replaces st.txns with the numbered lines. The rows are not changed.
void _build_txns(models::Statement& st, const std::vector<std::shared_ptr<RowRecord>>& rows);

// On scanned lines, a transaction date outside its neighbours' dates is
// replaced by the line's value date when that one lies between them.
void _fix_ocr_dates_by_value_date(std::vector<std::shared_ptr<models::StatementTxn>>& txns);

}  // namespace zel::extractor
